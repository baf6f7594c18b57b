// Which archives the start-up keeps resident: found whatever the case of their names, as the
// file layer finds every game file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_layer.h"
#include "core/process_settings.h"
#include "data/archive_reader.h"
#include "game/game_main.h"
#include "tools/gamedata/archive_writer.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes real archives into a temporary game folder, preloads from a listing of it and compares
// the names kept in g_PreloadedArchives. Paths, archive settings and that list are global to the
// process, so they are set before each test, and the archives are closed and the list emptied
// after it. The listing has to be taken after the files are in place.
class ArchivePreload : public testing::Test {
protected:
    void SetUp() override {
        g_ExeFolder = game.path().string() + "/";
        g_DataFolderName = "Data/";
        // Joined from the two above, so it is set after them; their closing slashes let paths be
        // built by plain appending.
        g_DataPath = g_ExeFolder + g_DataFolderName;
        g_ArchiveExtension = ".zant";
        ConfigureArchiveReader("zant", kArchiveDefaultKeyPad, 0);
    }
    void TearDown() override {
        CloseAllArchives();
        g_PreloadedArchives.clear();
        SetArchivesEnabled(false);
    }
    // Writes an archive of a single member. A failed ASSERT here leaves only this helper, and the
    // calling test runs on.
    void WriteArchive(const std::string& relative, const std::string& member, const std::vector<uint8_t>& bytes) {
        fs::create_directories((game.path() / relative).parent_path());
        ASSERT_TRUE(WriteArchiveFile(game.file(relative), {{member, bytes}}, ArchiveWriteOptions()));
    }
    TempFolder game;
};

TEST_F(ArchivePreload, WholeArchiveInAnotherCaseIsKeptResident) {
    WriteArchive("data.zant", "BasicData/Game.dat", {1, 2, 3});
    PreloadArchives(ListDataFolderForStart());
    // The whole archive is kept under the name built from the data folder's, "Data.zant", though
    // the disk has "data.zant".
    ASSERT_EQ(g_PreloadedArchives, std::vector<std::string>{g_ExeFolder + "Data.zant"});
    // Resident: the file itself is no longer needed to read its members.
    fs::remove(game.path() / "data.zant");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeGameFile(g_DataPath + "BasicData/Game.dat", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ArchivePreload, ArchivesOfADataFolderInAnotherCaseAreKeptResident) {
    WriteArchive("data/BasicData.zant", "Game.dat", {4});
    WriteArchive("data/MapData.ZANT", "Field.mps", {5});
    WriteArchive("data/Picture.pak", "a.png", {6});  // another extension than the game's: never read
    PreloadArchives(ListDataFolderForStart());
    // Here the names keep the spelling on disk, folder and extension included, and the order
    // counts in the comparison.
    EXPECT_EQ(g_PreloadedArchives,
              (std::vector<std::string>{game.file("data/BasicData.zant"), game.file("data/MapData.ZANT")}));
}

TEST_F(ArchivePreload, EmptyAndMissingArchivesAreNotKept) {
    fs::create_directories(game.path() / "Data");
    WriteFileText(game.path() / "Data/Empty.zant", "");
    PreloadArchives(ListDataFolderForStart());
    EXPECT_TRUE(g_PreloadedArchives.empty());
    fs::remove_all(game.path() / "Data");
    PreloadArchives(ListDataFolderForStart());
    EXPECT_TRUE(g_PreloadedArchives.empty());
}

}  // namespace
