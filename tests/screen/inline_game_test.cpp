// Icons and inline images in a message of the real player: the icon table comes from the game's
// icon files at start-up, and a frame saved by the game shows them where the message stands; a
// missing image is reported with the line of the message that named it.
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

bool WriteSolidPng(const std::string& path, int size, uint32_t rgb) {
    const int image = CreateImage(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) SetImagePixel(image, x, y, 0xFF000000u | rgb);
    const bool ok = SaveImagePng(image, path) == 0;
    DeleteImage(image);
    return ok;
}

bool Near(uint32_t pixel, uint32_t rgb) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF)) > 40)
            return false;
    return true;
}

// Runs the game and gives the colour of the saved screen at each point, or nothing.
std::vector<uint32_t> ShotPixels(const TempFolder& folder, const std::vector<std::pair<int, int>>& points) {
    PlayerRun run = RunPlayer(folder.path());
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    const int shot = LoadImageFile(folder.file("shot.jpg"));
    if (shot <= 0) return {};
    std::vector<uint32_t> pixels;
    for (const auto& [x, y] : points) pixels.push_back(GetImagePixel(shot, x, y) & 0xFFFFFF);
    DeleteImage(shot);
    return pixels;
}

class InlineImagesGame : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(64, 64), 0); }
    void TearDown() override { ShutdownGraphics(); }
    TempFolder folder;
};

// The message starts at (16, 304) of 640 x 480: the icon's 24 pixels come first.
constexpr std::pair<int, int> kFirstIcon{28, 316}, kSecond{52, 316}, kThird{76, 316};
constexpr uint32_t kIconRed = 0xE02020, kIconBlue = 0x2040E0;

TEST_F(InlineImagesGame, AMessageShowsTheGamesIconAndImage) {
    // Icon 1 red, icon 7 missing, an image blue: the message shows red, then blue.
    GameDescription game = ResultGame({Code(kCodeMessage, {}, 0, {"\\i[1]\\i[7]\\img[face.png]"})}, "");
    game.commonEvents.push_back(ScreenSaver(40, "shot.jpg"));
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    ASSERT_TRUE(WriteSolidPng(folder.file("Data/BasicData/icon001.png"), 24, kIconRed));
    ASSERT_TRUE(WriteSolidPng(folder.file("Data/face.png"), 24, kIconBlue));
    const std::vector<uint32_t> pixels = ShotPixels(folder, {kFirstIcon, kSecond, kThird});
    ASSERT_EQ(pixels.size(), 3u);
    EXPECT_TRUE(Near(pixels[0], kIconRed)) << std::hex << pixels[0];
    EXPECT_TRUE(Near(pixels[1], kIconBlue)) << std::hex << pixels[1];
    EXPECT_FALSE(Near(pixels[2], kIconBlue)) << "icon 7 took no room";
}

TEST_F(InlineImagesGame, AResetLoadsTheIconsAgain) {
    // The first run finds the red icon file, writes an icon list that names the blue one for
    // icon 1 and returns to the title; the run after the reset shows icon 1 blue.
    const int32_t equals = StringVariable(1);
    GameDescription game =
        ResultGame({ReadFileIntoString(1, "runs.txt"), SetStringVariable(2, "\\s[1]+"),
                    WriteStringToFile(2, "runs.txt"), Code(kCodeStringCondition, {1, equals}, 0, {"<NoFile>"}),
                    Code(kCodeCase, {1}), Indented(SetStringVariable(3, "blue0001.png"), 1),
                    Indented(WriteStringToFile(3, "Data/BasicData/EncodedIconList.xxxxx"), 1),
                    Code(kCodeReturnToTitle, {}, 1), Code(kCodeBranchEnd), Code(kCodeMessage, {}, 0, {"\\i[1]"})},
                   "");
    game.commonEvents.push_back(ScreenSaver(40, "shot.jpg"));
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    ASSERT_TRUE(WriteSolidPng(folder.file("Data/BasicData/icon001.png"), 24, kIconRed));
    ASSERT_TRUE(WriteSolidPng(folder.file("Data/BasicData/blue0001.png"), 24, kIconBlue));
    const std::vector<uint32_t> pixels = ShotPixels(folder, {kFirstIcon});
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_TRUE(Near(pixels[0], kIconBlue)) << std::hex << pixels[0];
    EXPECT_EQ(ReadFileText(folder.path() / "runs.txt"), "<NoFile>++");
}

// The message at line 1 names a missing image; the window opens after the run loop has moved
// past it, onto the chained choice when there is one. The report names line 1 all the same.
TEST(InlineImageReport, AMissingImageIsReportedWithTheLineOfTheMessage) {
    const EventCommand message = Code(kCodeMessage, {}, 0, {"a\\img[nothere.png]b"});
    struct Case {
        const char* name;
        std::vector<EventCommand> commands;
    };
    const Case cases[] = {
        {"a message alone", {SetVariable(1, 1), message}},
        {"a message with a chained choice", {SetVariable(1, 1), message, Code(kCodeChoices, {2}, 0, {"x", "y"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDescription game = ResultGame(c.commands, "done");
        std::vector<EventCommand> keys = {CalculateVariable(10, NumberVariable(10), kAdd, 1)};
        for (int frame : {30, 60, 90, 120})
            Append(keys, If(10, frame, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDecide})}));
        game.commonEvents.push_back(KeyWatcher(keys));
        TempFolder folder;
        ASSERT_TRUE(WriteGame(folder.path().string(), game));
        PlayerOptions options;
        options.tokens = {"Test_Of_Main"};
        RunToTheEnd(folder.path(), options, 0);
        EXPECT_EQ(ReadResult(folder.path()), "done");
        const std::string log = ReadFileText(folder.path() / "Game_ErrorLog.txt");
        EXPECT_NE(log.find("nothere.png"), std::string::npos) << log;
        const int points = CountOccurrences(log, "Execution point:[");
        EXPECT_GT(points, 0) << log;
        EXPECT_EQ(CountOccurrences(log, "Execution point:[Common Ev 0 Line 1 ]"), points) << log;
    }
}

}  // namespace
