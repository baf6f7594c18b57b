// One generated game played from plain files and from archives of every variant and key
// scheme: the game computes and reads the same values and writes the same result file.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/archive_key.h"
#include "data/archive_probe.h"
#include "tools/gamedata/archive_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

const char* const kResultText =
    "v1=\\v[1] v2=\\v[2] v3=\\v[3] item=\\udb[0:1:0] price=\\udb[0:1:1] hero=\\cdb[0:0:0] note=\\s[2]";
const char* const kExpected = "v1=6 v2=42 v3=142 item=花の種 price=5 hero=あなた note=森の便り";

// Variables, both databases, a second common event and a text file of the data folder, so that
// every kind of file the game reads comes out of the archives.
GameDescription ComputingGame() {
    GameDescription game = ResultGame({SetVariable(1, 6), CalculateVariable(2, NumberVariable(1), kMultiply, 7),
                                       CallCommonEvent(1), ReadFileIntoString(2, "Data/Notes/letter.txt")},
                                      kResultText);
    CommonEvent addHundred;
    addHundred.index = 1;
    addHundred.name = "add a hundred";
    addHundred.commands = {CalculateVariable(3, NumberVariable(2), kAdd, 100)};
    game.commonEvents.push_back(addHundred);
    game.databases[0] = DescribeDatabase(
        {DatabaseTypeDesc{"アイテム",
                          {{"名前", true}, {"価格"}},
                          {{"薬草", {std::string("薬草"), 10}}, {"花の種", {std::string("花の種"), 5}}}}});
    game.databases[1] = DescribeDatabase(
        {DatabaseTypeDesc{"主人公", {{"名前", true}, {"レベル"}}, {{"主人公", {std::string("あなた"), 3}}}}});
    return game;
}

enum class KeyFile { None, GameFolder, DataFolder };

struct PackedCase {
    const char* name;
    bool packed;
    GameDataPacking packing;
    int probeCode;  // the variant the archives carry
    KeyFile keyFile;
    bool lowerCaseData = false;  // "data/" and "data.zant" on disk, as games made elsewhere may have
};

class PackedGame : public testing::TestWithParam<PackedCase> {};

// The key the player chooses for the case, as the archives must be encrypted with it.
// The data folder's key file counts for variant 0 only, the game folder's for the others.
std::string PlayerKeyText(const PackedCase& c, const std::string& keyFileText) {
    const std::string dataFolderKey = c.keyFile == KeyFile::DataFolder ? keyFileText : "";
    const std::string gameFolderKey = c.keyFile == KeyFile::GameFolder ? keyFileText : "";
    return ArchiveKeyForProbeCode(c.probeCode, dataFolderKey, gameFolderKey);
}

TEST_P(PackedGame, WritesTheSameResultAsPlainFiles) {
    const PackedCase& c = GetParam();
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), ComputingGame()));
    WriteFileText(game.path() / "Data/Notes/letter.txt", "森の便り");
    const std::string keyFileText = "our own key, 2nd edition";
    if (c.keyFile != KeyFile::None) {
        const std::filesystem::path at = c.keyFile == KeyFile::GameFolder ? game.path() / "List.pak"
                                                                          : game.path() / "Data/Game.data";
        std::vector<uint8_t> bytes = BuildArchiveKeyFile(keyFileText, 0, 77);
        WriteFileText(at, std::string(bytes.begin(), bytes.end()));
    }
    if (c.packed) {
        ArchiveWriteOptions options;
        options.variant = ArchiveVariantForProbeCode(c.probeCode);
        options.keyText = PlayerKeyText(c, keyFileText);
        ASSERT_TRUE(PackGameData(game.path().string(), c.packing, options));
        ASSERT_FALSE(std::filesystem::exists(game.path() / "Data/BasicData")) << "the game must be read from archives";
    }
    if (c.lowerCaseData) {
        for (const char* name : {"Data", "Data.zant"}) {
            std::error_code error;
            std::filesystem::rename(game.path() / name, game.path() / ("d" + std::string(name + 1)), error);
        }
    }
    PlayerRun run = RunPlayer(game.path());
    ASSERT_FALSE(run.timedOut) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(ReadResult(game.path()), kExpected) << run.standardError;
    EXPECT_FALSE(std::filesystem::exists(game.path() / "Game_ErrorLog.txt"))
        << ReadFileText(game.path() / "Game_ErrorLog.txt");
}

INSTANTIATE_TEST_SUITE_P(
    WholeGame, PackedGame,
    testing::Values(
        PackedCase{"PlainFiles", false, GameDataPacking::WholeFolder, 0, KeyFile::None},
        PackedCase{"WholeArchiveBuiltInKey", true, GameDataPacking::WholeFolder, kProbeVariant0, KeyFile::None},
        PackedCase{"FolderArchivesBuiltInKey", true, GameDataPacking::EachSubfolder, kProbeVariant0, KeyFile::None},
        PackedCase{"FolderArchivesInLowerCaseFolder", true, GameDataPacking::EachSubfolder, kProbeVariant300,
                   KeyFile::None, true},
        PackedCase{"LowerCaseWholeArchive", true, GameDataPacking::WholeFolder, kProbeVariant314, KeyFile::None, true},
        PackedCase{"FolderArchivesDataFolderKeyFile", true, GameDataPacking::EachSubfolder, kProbeVariant0,
                   KeyFile::DataFolder},
        PackedCase{"WholeArchiveVariant300", true, GameDataPacking::WholeFolder, kProbeVariant300, KeyFile::None},
        PackedCase{"FolderArchivesVariant314", true, GameDataPacking::EachSubfolder, kProbeVariant314, KeyFile::None},
        PackedCase{"WholeArchiveVariant1000GameFolderKeyFile", true, GameDataPacking::WholeFolder, kProbeVariant1000,
                   KeyFile::GameFolder}),
    [](const testing::TestParamInfo<PackedCase>& info) { return std::string(info.param.name); });

}  // namespace
