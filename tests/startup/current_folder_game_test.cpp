// The player never changes its current folder and never leans on it: started from another folder,
// the real executable finds everything of the game in the game folder and writes only there.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kShow, picture_test::PictureCommand, picture_test::ReadPicture, picture_test::WriteTwoColourPng;

// The loudest 16-bit sample of the left channel of a captured WAV file.
int LoudestLeftSample(const std::string& path) {
    const std::string bytes = ReadFileText(path);
    int loudest = 0;
    for (size_t at = 44; at + 1 < bytes.size(); at += 4) {
        const int sample =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
        loudest = std::max(loudest, std::abs(sample));
    }
    return loudest;
}

TEST(CurrentFolderGame, AGameStartedElsewhereLoadsAndSavesInItsOwnFolder) {
    TempFolder game;
    TempFolder elsewhere;
    const std::vector<EventCommand> commands = {
        // An image, a sound by file name and a text file, all named relative to the game.
        PictureCommand(kShow, 1, {}, "Picture/wide.png"), ReadPicture(1, 1, 2), ReadPicture(2, 1, 3),
        MakeCommand({kCodeSound, (2 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {"SE/tone.wav"}), Wait(10),
        ReadFileIntoString(1, "notes.txt"),
        // A save by slot and a variable written into another save.
        SetVariable(8, 808), Code(kCodeSaveLoad, {0, 3}),
        Code(kCodeWriteSaveData, {NumberVariable(8), 4, NumberVariable(8), 0})};
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\v[1]x\\v[2] \\s[1]")));
    std::filesystem::create_directories(game.path() / "Data" / "Picture");
    ASSERT_TRUE(WriteTwoColourPng(game.file("Data/Picture/wide.png"), 48, 20, 0xFF0000, 0x0000FF));
    WriteBytesToFile(game.file("Data/SE/tone.wav"), WavBytes(SineTone(500, 48000, 4800, 0.4), 48000, 1));
    WriteFileText(game.path() / "notes.txt", "read from the game folder");

    PlayerOptions options;
    options.currentFolder = elsewhere.path();
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "48x20 read from the game folder") << run.standardError;
    EXPECT_GT(LoudestLeftSample(game.file("capture.wav")), 5000) << "the sound effect was heard";
    EXPECT_TRUE(std::filesystem::is_regular_file(game.path() / "Save" / "SaveData03.sav"))
        << ListFolderTree(game.path());
    EXPECT_TRUE(std::filesystem::is_regular_file(game.path() / "Save" / "SaveData04.sav"))
        << ListFolderTree(game.path());
    EXPECT_EQ(ListFolderTree(elsewhere.path()), "") << "nothing lands in the current folder";
}

}  // namespace
