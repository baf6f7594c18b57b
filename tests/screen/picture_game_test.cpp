// Whole games through the real player: pictures shown, moved, erased, copied and delayed by the
// picture command, their properties read at chosen frames and written to the result file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/screen/picture_commands.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kRange, picture_test::kCorners, picture_test::kShow, picture_test::kMove, picture_test::kErase,
    picture_test::kTime, picture_test::kColumns, picture_test::kRows, picture_test::kPattern, picture_test::kX,
    picture_test::kY, picture_test::kZoom, picture_test::kDelay, picture_test::kRangeEnd, picture_test::kX2,
    picture_test::PictureCommand, picture_test::ReadPicture, picture_test::PictureOperation,
    picture_test::WriteTwoColourPng;

// The change formula of an int property.
int Tween(int target, int start, int remaining, int total) { return target + (start - target) * remaining / total; }

std::vector<int> RunPictureGame(std::vector<EventCommand> commands, int reads) {
    TempFolder folder;
    std::string text;
    for (int n = 1; n <= reads; ++n) text += "\\v[" + std::to_string(n) + "] ";
    EXPECT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(commands), text)));
    std::filesystem::create_directories(folder.path() / "Data");
    EXPECT_TRUE(WriteTwoColourPng((folder.path() / "Data" / "a.png").string(), 64, 64, 0xFF0000, 0x0000FF));
    PlayerRun run = RunPlayer(folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    std::istringstream in(ReadResult(folder.path()));
    std::vector<int> values;
    for (int v; in >> v;) values.push_back(v);
    EXPECT_EQ(values.size(), static_cast<size_t>(reads)) << ReadResult(folder.path());
    values.resize(static_cast<size_t>(reads));
    return values;
}

TEST(PictureGame, ChangesOverTimeFollowTheirFormulas) {
    std::vector<EventCommand> c = {
        // 1-2: a new picture fades in from 0 at its final place; 30 of its 60 frames have passed.
        PictureCommand(kShow, 1, {{kX, 100}, {kY, 100}, {kTime, 60}}),
        Wait(30),
        ReadPicture(1, 1, 5),
        ReadPicture(2, 1, 0),
        // 3-4: a move from 100 toward 300 over 60 frames, taken over half-way by a show to 0 over 30.
        PictureCommand(kShow, 2, {{kX, 100}}),
        PictureCommand(kMove, 2, {{kX, 300}, {kTime, 60}}),
        Wait(30),
        PictureCommand(kShow, 2, {{kX, 0}, {kTime, 30}}),
        ReadPicture(3, 2, 0),
        Wait(15),
        ReadPicture(4, 2, 0),
        // 5: anchor 0 to centre (1) on a 64 x 64 cell: the change starts where the picture stands.
        PictureCommand(kShow, 3, {{kX, 100}, {kY, 100}}),
        Wait(1),
        PictureCommand(kShow | 1 << 12, 3, {{kX, 100}, {kY, 100}, {kTime, 20}}),
        ReadPicture(5, 3, 0),
        // 6: a relative show adds to the position.
        PictureCommand(kShow, 4, {{kX, 50}}),
        Wait(1),
        PictureCommand(kShow | 1 << 16, 4, {{kX, 10}}),
        ReadPicture(6, 4, 0),
        // 7-8: four corners: x is the average of the corners, 19 the bottom-right corner's x.
        PictureCommand(kShow | kCorners, 5,
                       {{kX, 10}, {kY, 0}, {kX2, 20}, {21, 0}, {22, 10}, {23, 30}, {24, 21}, {25, 30}}),
        ReadPicture(7, 5, 0),
        ReadPicture(8, 5, 19),
        // 9: a zoom kept by the keep form of the command.
        PictureCommand(kShow, 6, {{kZoom, 150}}),
        Wait(1),
        PictureCommand(kShow | 4 << 20, 6, {{kX, 5}}),
        ReadPicture(9, 6, 11),
        // 10-13: a move delayed by 3 frames: the updates of the queuing frame and the next two count
        // 3, 2, 1; the third frame's update sees 0 and runs it, so the fourth frame reads 50.
        PictureCommand(kShow, 7, {}),
        Wait(1),
        PictureCommand(kMove, 7, {{kX, 50}, {kDelay, 3}}),
        ReadPicture(10, 7, 0),
        Wait(2),
        ReadPicture(11, 7, 0),
        Wait(1),
        ReadPicture(12, 7, 0),
        Wait(1),
        ReadPicture(13, 7, 0),
        // 14-15: a fading erase keeps the picture shown until its time is over.
        PictureCommand(kShow, 8, {}),
        PictureCommand(kErase, 8, {{kTime, 10}, {kColumns, 0}}),
        ReadPicture(14, 8, 9),
        Wait(12),
        ReadPicture(15, 8, 9),
        // 16-18: copy picture 1 onto 20..21, then move 21 to 30.
        PictureOperation(15, 20, 21, 1),
        PictureOperation(16, 30, 30, 21),
        ReadPicture(16, 20, 0),
        ReadPicture(17, 21, 9),
        ReadPicture(18, 30, 9),
        // 19-20: a range shown at once, erased at once.
        PictureCommand(kShow | kRange, 40, {{kRangeEnd, 42}, {kX, 7}}),
        ReadPicture(19, 41, 0),
        PictureCommand(kErase | kRange, 40, {{kColumns, 0}, {kPattern, 42}}),
        ReadPicture(20, 42, 9),
        // 21: the mouse-over read of a picture the mouse is not on.
        ReadPicture(21, 3, 8),
    };
    std::vector<int> v = RunPictureGame(std::move(c), 21);
    // A wait of 30 resumes the event 30 frames later, before that frame's update: the updates of
    // the showing frame and of the 29 frames between have counted 30 of 60 down.
    EXPECT_EQ(v[0], Tween(255, 0, 30, 60));
    EXPECT_EQ(v[1], 100);
    // At the re-show (30 left) the running move is taken one frame further on and frozen there.
    const int frozen = static_cast<int>(300 + (100.0 - 300) * 29 / 60);
    EXPECT_EQ(v[2], frozen);
    EXPECT_EQ(v[2], 203);
    EXPECT_EQ(v[3], Tween(0, frozen, 15, 30));
    EXPECT_EQ(v[4], 132);
    EXPECT_EQ(v[5], 60);
    EXPECT_EQ(v[6], 15);
    EXPECT_EQ(v[7], 21);
    EXPECT_EQ(v[8], 150);
    EXPECT_EQ((std::vector<int>{v[9], v[10], v[11], v[12]}), (std::vector<int>{0, 0, 0, 50}));
    EXPECT_EQ(v[13], 1);
    EXPECT_EQ(v[14], 0);
    EXPECT_EQ(v[15], 100);
    EXPECT_EQ(v[16], 0);
    EXPECT_EQ(v[17], 1);
    EXPECT_EQ(v[18], 7);
    EXPECT_EQ(v[19], 0);
    EXPECT_EQ(v[20], 0);
}

}  // namespace

namespace {

// A map-fixed picture entering the four-corner form by a move takes its corners where it stands on
// the map: with the view scrolled 200 pixels, a move by +0 leaves it in place. Zoomed to 101 %,
// its 64 pixels span 64.64, and the right and bottom corners take the half pixel.
TEST(PictureGame, AMapFixedPictureMovedIntoFourCornersStaysWhereItWasOnAScrolledMap) {
    TempFolder folder;
    constexpr int32_t kScrollByPixels = 1 << 9, kInstantly = 15 << 4, kWaitForScroll = 1 << 8;
    std::vector<EventCommand> c = {
        MakeCommand({kCodeScrollScreen, kScrollByPixels | kInstantly | kWaitForScroll, 200, 0}),
        PictureCommand(kShow | picture_test::kMapFixed, 1,
                       {{kX, 10}, {kY, 20}, {kZoom, 101}, {picture_test::kZoomY, 101}}),
        ReadPicture(1, 1, 0),
        PictureCommand(kMove | kCorners | 1 << 16, 1, {}),
        ReadPicture(2, 1, 13),
        ReadPicture(3, 1, 14),
        ReadPicture(4, 1, 19),
        ReadPicture(5, 1, 20),
    };
    ASSERT_TRUE(WriteGame(folder.path().string(),
                          ResultGame(std::move(c), "\\v[1] \\v[2] \\v[3] \\v[4] \\v[5]", OneMapWorld(100, 60))));
    ASSERT_TRUE(WriteTwoColourPng((folder.path() / "Data" / "a.png").string(), 64, 64, 0xFF0000, 0x0000FF));
    RunToTheEnd(folder.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadResult(folder.path()), "10 10 20 75 85");
}

// Cut pieces of one image, saved and loaded by the game's own commands, come back under the
// image's name at the size of their rectangles. Slot 9 holds the phase: the load starts the event
// again from its top.
TEST(PictureGame, CutPicturesComeBackFromASave) {
    TempFolder folder;
    auto saveData = [](int32_t code, int32_t value, int32_t slot) {
        return MakeCommand({code, value, slot, NumberVariable(1), 0});
    };
    std::vector<EventCommand> c = {saveData(kCodeReadSaveData, NumberVariable(1), 9)};
    Append(c,
           If(1, 0, kEqual, 0,
              {saveData(kCodeWriteSaveData, 1, 9), PictureCommand(kShow, 1, {{kX, 10}}, "<CUT/X8-24/Y0-12>a.png"),
               PictureCommand(kShow, 2, {{kX, 40}, {kY, 40}}, "<CUT/X0-64/Y32-64>a.png"), Wait(1),
               MakeCommand({kCodeSaveLoad, 0, 1}), PictureCommand(kErase | kRange, 1, {{kColumns, 0}, {kPattern, 2}}),
               Wait(1), MakeCommand({kCodeSaveLoad, 1, 1}), Wait(1)}));
    Append(c, {ReadPicture(2, 1, 2), ReadPicture(3, 1, 3), ReadPicture(4, 2, 2), ReadPicture(5, 2, 3),
               ReadPicture(6, 2, 0)});
    GameDescription game = ResultGame(std::move(c), "\\pic[1] \\pic[2] \\v[2] \\v[3] \\v[4] \\v[5] \\v[6]");
    game.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    ASSERT_TRUE(WriteTwoColourPng((folder.path() / "Data" / "a.png").string(), 64, 64, 0xFF0000, 0x0000FF));
    PlayerRun run = RunPlayer(folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(ReadResult(folder.path()), "a.png a.png 16 12 64 32 40");
    EXPECT_EQ(ReadFileText(folder.path() / "Game_ErrorLog.txt"), "");
}

TEST(PictureGame, BadPicturesAreReportedAndTheGameGoesOn) {
    TempFolder folder;
    std::vector<EventCommand> c = {
        PictureCommand(kShow, 1, {}, "missing.png"),
        ReadPicture(1, 1, 9),
        PictureCommand(kShow, 2, {{kColumns, 100}, {kRows, 100}}),
        ReadPicture(2, 2, 9),
        PictureCommand(kShow, 3, {{kColumns, 0}, {kRows, 2}}),
        ReadPicture(3, 3, 3),
        PictureCommand(kShow, 4, {{kPattern, 9}}),
        ReadPicture(4, 4, 9),
        // A four-corner move refused for its pattern: the picture stays an ordinary one.
        PictureCommand(kShow, 5, {{kColumns, 2}, {kX, 30}}),
        PictureCommand(kMove | kCorners, 5,
                       {{kPattern, 3}, {kX, 0}, {kY, 0}, {kX2, 40}, {21, 0}, {22, 0}, {23, 40}, {24, 40}, {25, 40}}),
        ReadPicture(7, 5, 13),
        ReadPicture(8, 5, 0),
        PictureCommand(kShow | kRange, 10, {{kRangeEnd, 10010}, {kDelay, 5}}),
        // Over two billion numbers: warned and refused, no record made.
        PictureCommand(kShow | kRange, INT32_MIN, {{kRangeEnd, 999999}, {kDelay, 5}}),
        ReadPicture(5, -5, 9),
        ReadPicture(6, 10010, 9),
    };
    ASSERT_TRUE(WriteGame(folder.path().string(),
                          ResultGame(std::move(c), "\\v[1] \\v[2] \\v[3] \\v[4] \\v[5] \\v[6] \\v[7] \\v[8]")));
    std::filesystem::create_directories(folder.path() / "Data");
    ASSERT_TRUE(WriteTwoColourPng((folder.path() / "Data" / "a.png").string(), 64, 64, 0xFF0000, 0x0000FF));
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    RunToTheEnd(folder.path(), options, 0);
    // Missing and too finely cut: erased; cells below 1 raised; a pattern past the cells shown.
    EXPECT_EQ(ReadResult(folder.path()), "0 0 32 1 0 1 -1 30");
    const std::string errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    for (const char* text : {"missing.png not found", "Picture 2 has 10000 or more divisions",
                             "Picture 3 has a division count", "pattern number too large! >ID4 Pattern9(Max1)",
                             ">ID5 Pattern3(Max2)", "10 - 10010", "-2147483648 - 999999", "Data/missing.png not found"})
        EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
}

}  // namespace
