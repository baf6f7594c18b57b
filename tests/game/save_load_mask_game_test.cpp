// Loading a save keeps the screen mask the game drew: only a reset of the game clears it. The
// game masks part of a picture, saves, loads and saves its screen, in the real player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/database_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using picture_test::kShow, picture_test::kX, picture_test::kY, picture_test::PictureCommand,
    picture_test::WriteTwoColourPng;

constexpr const char* kMaskShot = "shot.jpg";
// The corner of the screen that holds the picture.
constexpr int kCropWidth = 96, kCropHeight = 80;

// The effect command's mask operations: the mask flag on pictures first..last, and a mask image
// drawn whole (its white square blocks drawing) at x, y.
EventCommand MaskPictures(int first, int last) { return MakeCommand({kCodeEffect, 3 | 1 << 4, 0, first, last}); }
EventCommand MaskImageAt(int x, int y, const std::string& file) {
    return MakeCommand({kCodeEffect, 3 | 6 << 4, 0, 0, 0, x, y, 0}, {file});
}

// The top-left corner of an image file, as a new image; -1 when the file does not load.
int CropOfFile(const fs::path& file) {
    const int shot = LoadImageFile(file.string());
    if (shot <= 0) return -1;
    const int crop = CreateImage(kCropWidth, kCropHeight);
    for (int y = 0; y < kCropHeight; ++y)
        for (int x = 0; x < kCropWidth; ++x) SetImagePixel(crop, x, y, GetImagePixel(shot, x, y));
    DeleteImage(shot);
    return crop;
}

class SaveLoadMaskGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(64, 64), 0); }
    void TearDown() override { ShutdownGraphics(); }
};

// The 64 x 64 picture (red left, blue right) stands at (16, 8) with its mask flag on; a 32 x 32
// mask square at (0, 0) blocks its top-left 16 x 24 pixels, before and after the load.
TEST_F(SaveLoadMaskGame, AMaskedPictureStaysClippedAfterALoad) {
    TempFolder game;
    // Save slot 9 holds the phase: the load starts the event again from its top.
    std::vector<EventCommand> commands = {ReadSaveData(NumberVariable(1), 9, NumberVariable(1))};
    Append(commands, If(1, 0, kEqual, 0,
                        {WriteSaveData(1, 9, NumberVariable(1)), PictureCommand(kShow, 1, {{kX, 16}, {kY, 8}}),
                         MaskPictures(1, 1), MaskImageAt(0, 0, "mask.png"), Wait(1), MakeCommand({kCodeSaveLoad, 0, 1}),
                         Wait(1), MakeCommand({kCodeSaveLoad, 1, 1}), Wait(1)}));
    // The load's transition has passed.
    Append(commands, {Wait(60), Code(kCodeSystemOperation, {kSaveScreen}, 0, {kMaskShot})});
    GameDescription description = ResultGame(commands, "");
    // A save needs a variable database to load.
    description.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    ASSERT_TRUE(WriteTwoColourPng((game.path() / "Data" / "a.png").string(), 64, 64, 0xE04020, 0x2040E0));
    ASSERT_TRUE(WriteTwoColourPng((game.path() / "Data" / "mask.png").string(), 32, 32, 0xFFFFFF, 0xFFFFFF));
    const PlayerRun run = RunToTheEnd(game.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), "") << run.standardError;
    const int crop = CropOfFile(game.path() / kMaskShot);
    ASSERT_NE(crop, -1) << "the game saved no screen";
    ExpectImageMatchesReference(crop, "game/reference/save_load_mask.png");
    DeleteImage(crop);
}

}  // namespace
