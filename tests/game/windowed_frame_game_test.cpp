// A whole game in the real player, headless and in a window of a private Xvfb: the game saves its
// screen as a JPEG file in both runs, and what the X screen shows, saved the same way, is the
// headless frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/image_files.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using picture_test::kShow, picture_test::kOpacity, picture_test::kX, picture_test::kY, picture_test::kZoom,
    picture_test::kAngle, picture_test::PictureCommand, picture_test::WriteTwoColourPng;

constexpr const char* kShot = "shot.jpg";
// The quality of the screen-save operation's JPEG files.
constexpr int kShotQuality = 95;

// A map of base tiles in sixteen colours, 20 x 15 tiles of 32 pixels.
ResultWorld TiledWorld() {
    ResultWorld world = OneMapWorld(20, 15);
    MapLayer& base = world.maps[0].first.map.layers[0];
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 15; ++y) base[static_cast<size_t>(x)][y] = (x * 3 + y) % 16;
    world.tileset.imageFiles[0] = "MapChip/base.png";
    world.tileset.tileFlags.assign(48, 0);
    world.tileset.tileTags.assign(48, 0);
    return world;
}

bool WriteBaseTiles(const fs::path& path) {
    constexpr int kTile = 32;
    std::vector<uint32_t> pixels(8 * kTile * 2 * kTile);
    for (int y = 0; y < 2 * kTile; ++y)
        for (int x = 0; x < 8 * kTile; ++x) {
            const uint32_t tile = static_cast<uint32_t>(y / kTile * 8 + x / kTile);
            const bool edge = x % kTile == 0 || y % kTile == 0;
            pixels[static_cast<size_t>(y) * 8 * kTile + x] =
                edge ? 0xFF202020u : 0xFF000000u | (tile * 15) << 16 | (240 - tile * 13) << 8 | (tile % 4) * 60;
        }
    fs::create_directories(path.parent_path());
    return WritePngFile(path.string(), pixels.data(), 8 * kTile, 2 * kTile);
}

// A tiled map under pictures turned, zoomed, added and half transparent; the game saves its screen
// once they stand and then waits to be closed.
fs::path WriteShotGame(const fs::path& folder) {
    std::vector<EventCommand> commands = {
        PictureCommand(kShow, 1, {{kX, 40}, {kY, 30}, {kZoom, 300}, {kAngle, 300}}),
        PictureCommand(kShow | 1 << 8, 2, {{kX, 120}, {kY, 60}, {kZoom, 200}}, "b.png"),
        PictureCommand(kShow, 3, {{kX, 200}, {kY, 100}, {kOpacity, 128}, {kZoom, 250}}),
        Wait(10),
        Code(kCodeSystemOperation, {kSaveScreen}, 0, {kShot}),
        Wait(60 * 60),
    };
    EXPECT_TRUE(WriteGame(folder.string(), ResultGame(commands, "", TiledWorld())));
    EXPECT_TRUE(WriteBaseTiles(folder / "Data" / "MapChip" / "base.png"));
    fs::create_directories(folder / "Data");
    EXPECT_TRUE(WriteTwoColourPng((folder / "Data" / "a.png").string(), 64, 48, 0xC04020, 0x2060C0));
    EXPECT_TRUE(WriteTwoColourPng((folder / "Data" / "b.png").string(), 32, 32, 0x208040, 0x606060));
    return folder / kShot;
}

// Runs the player until the game has saved its shot and `ready` agrees; closed like a window. A
// player that never gets there is stopped by the run's hang guard, which reports it.
PlayerRun RunUntilShot(const fs::path& game, PlayerOptions options, const std::function<bool()>& ready) {
    const fs::path shot = game / kShot;
    options.closeWhen = [&](const std::string&) { return fs::exists(shot) && ready(); };
    return RunPlayer(game, options);
}

// What the X screen shows saved as the game saves its screen; empty when the screen could not
// be read.
std::string ScreenAsShot(const std::vector<uint32_t>& shown, int width, int height, const fs::path& file) {
    if (shown.size() != static_cast<size_t>(width) * height) return std::string();
    const int image = CreateImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(image, x, y, 0xFF000000u | shown[static_cast<size_t>(y) * width + x]);
    const bool saved = SaveImageJpeg(image, file.string(), kShotQuality) == 0;
    DeleteImage(image);
    return saved ? ReadFileText(file) : std::string();
}

TEST(WindowedFrameGame, TheWindowUnderXvfbShowsTheHeadlessFrame) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder headlessGame, windowedGame, screen;
    const fs::path headlessShot = WriteShotGame(headlessGame.path());
    const fs::path windowedShot = WriteShotGame(windowedGame.path());
    RunUntilShot(headlessGame.path(), {}, [] { return true; });
    ASSERT_TRUE(fs::exists(headlessShot)) << "the headless game saved no screen";
    const int shotImage = LoadImageFile(headlessShot.string());
    int width = 0, height = 0;
    ASSERT_EQ(GetImageSize(shotImage, width, height), 0);
    DeleteImage(shotImage);

    XvfbServer server(width, height, screen.path());
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    PlayerOptions windowed;
    // The X libraries keep allocations for the life of a process: no leak check on this run.
    windowed.environment = {{"DISPLAY", server.display()},
                            {"SDL_VIDEODRIVER", "x11"},
                            {"ASAN_OPTIONS", "detect_leaks=0"}};
    // The window maps and the server draws in their own time: the screen is read until it shows
    // the headless frame (saved as the game saves it), or the game ends.
    const std::string headlessBytes = ReadFileText(headlessShot);
    std::string shown;
    RunUntilShot(windowedGame.path(), windowed, [&] {
        shown = ScreenAsShot(server.ScreenPixels(), width, height, screen.path() / "screen.jpg");
        return shown == headlessBytes;
    });
    ASSERT_TRUE(fs::exists(windowedShot)) << "the windowed game saved no screen";
    EXPECT_EQ(ReadFileText(windowedShot), headlessBytes) << "the windowed run composed another frame";
    ASSERT_FALSE(shown.empty()) << "the X screen could not be read";
    EXPECT_TRUE(shown == headlessBytes) << "the window does not show the frame";
}

// In a window the player draws with OpenGL unless "SoftModeFlag=1" asks for the software form or
// OpenGL is Mesa's software renderer (as under Xvfb), which the tests may still choose; headless
// it draws in software. Test play logs the choice, and the frame is the same either way.
TEST(WindowedFrameGame, SoftModeFlagChoosesTheDrawingFormOfTheSameFrame) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder headlessGame;
    const fs::path headlessShot = WriteShotGame(headlessGame.path());
    PlayerOptions testPlay;
    testPlay.tokens = {"Test_Of_Main"};
    RunUntilShot(headlessGame.path(), testPlay, [] { return true; });
    ASSERT_TRUE(fs::exists(headlessShot)) << "the headless game saved no screen";
    EXPECT_NE(ReadFileText(headlessGame.path() / "Log.txt").find("Drawing in software: the player runs headless\n"),
              std::string::npos);
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const struct {
        int softMode;
        const char* gpuForm;
        const char* logged;
    } cases[] = {{0, "0", "Drawing in software: OpenGL is Mesa's software renderer ("},
                 {0, "1", "Drawing with OpenGL\n"},
                 {1, "1", "Drawing in software: SoftModeFlag is 1\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.softMode) + " " + c.gpuForm);
        TempFolder game;
        const fs::path shot = WriteShotGame(game.path());
        WriteFileText(game.path() / "Game.ini", "[DEFAULT]\r\nSoftModeFlag=" + std::to_string(c.softMode) + "\r\n");
        PlayerOptions windowed = testPlay;
        windowed.environment = {{"DISPLAY", server.display()},
                                {"SDL_VIDEODRIVER", "x11"},
                                {"ASAN_OPTIONS", "detect_leaks=0"},
                                {"ZANT_GPU_FORM", c.gpuForm}};
        RunUntilShot(game.path(), windowed, [] { return true; });
        ASSERT_TRUE(fs::exists(shot)) << "the windowed game saved no screen";
        EXPECT_NE(ReadFileText(game.path() / "Log.txt").find(c.logged), std::string::npos)
            << ReadFileText(game.path() / "Log.txt");
        EXPECT_EQ(ReadFileText(shot), ReadFileText(headlessShot)) << "another frame than the headless one";
    }
}

}  // namespace
