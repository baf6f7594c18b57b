// Icons and inline images in a message of the real player: the icon table comes from the game's
// icon files at start-up, and a frame saved by the game shows them where the message stands.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "platform/graphics.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kSaveScreen = 17;
constexpr uint8_t kParallelAlways = 0x03;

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
        if (std::abs(static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF)) > 40) return false;
    return true;
}

TEST(InlineImagesGame, AMessageShowsTheGamesIconAndImage) {
    ASSERT_EQ(StartGraphics(64, 64), 0);
    TempFolder folder;
    // Icon 1 red, icon 7 missing, an image blue: the message shows red, then blue.
    GameDescription game = ResultGame({Code(kCodeMessage, {}, 0, {"\\i[1]\\i[7]\\img[face.png]"})}, "");
    CommonEvent watcher;
    watcher.index = 1;
    watcher.name = "watcher";
    watcher.trigger = kParallelAlways;
    watcher.commands = {CalculateVariable(10, NumberVariable(10), kAdd, 1)};
    Append(watcher.commands, If(10, 40, kEqual, 0, {MakeCommand({kCodeSystemOperation, kSaveScreen}, {"shot.jpg"})}));
    Append(watcher.commands, If(10, 41, kEqual, 0, {EndGame()}));
    game.commonEvents.push_back(watcher);
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    ASSERT_TRUE(WriteSolidPng(folder.file("Data/BasicData/icon001.png"), 24, 0xE02020));
    ASSERT_TRUE(WriteSolidPng(folder.file("Data/face.png"), 24, 0x2040E0));
    PlayerRun run = RunPlayer(folder.path());
    ASSERT_FALSE(run.timedOut) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    const int shot = LoadImageFile(folder.file("shot.jpg"));
    ASSERT_GT(shot, 0) << run.standardError;
    // The message starts at (16, 304) of 640 x 480; the icon's 24 pixels, then the image's.
    EXPECT_TRUE(Near(GetImagePixel(shot, 28, 316), 0xE02020)) << std::hex << GetImagePixel(shot, 28, 316);
    EXPECT_TRUE(Near(GetImagePixel(shot, 52, 316), 0x2040E0)) << std::hex << GetImagePixel(shot, 52, 316);
    EXPECT_FALSE(Near(GetImagePixel(shot, 76, 316), 0x2040E0)) << "icon 7 took no room";
    DeleteImage(shot);
    ShutdownGraphics();
}

}  // namespace
