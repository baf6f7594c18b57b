// The real player in a window of a private Xvfb whose server goes away mid-game: Xlib ends the
// process with exit() from inside the frame loop, and the destructors of the global game objects
// then run in an order across files that nobody chose. The player must end at once without
// touching a table that is already destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using picture_test::kShow, picture_test::kX, picture_test::kY, picture_test::kZoom, picture_test::PictureCommand,
    picture_test::WriteTwoColourPng;

constexpr const char* kDrawn = "drawn.txt";
constexpr uint8_t kParallelTrigger = 2;

// A parallel map event holds a long message open (its interpreter owns the message window), and
// the game's own event shows a picture and one of the screen captured (held by the system state),
// marks that it has drawn them, and plays on until the display goes.
fs::path WriteHeldGame(const fs::path& folder) {
    ResultWorld world = OneMapWorld(20, 15);
    EventPage talk;
    talk.startTrigger = kParallelTrigger;
    talk.commands = {Code(kCodeMessage, {}, 0, {"A message long enough to live outside its string, held open"})};
    MapEventDef speaker;
    speaker.name = "speaker";
    speaker.x = speaker.y = 2;
    speaker.pages = {talk};
    speaker.pageCount = 1;
    world.maps[0].first.map.events = {speaker};
    const std::vector<EventCommand> commands = {
        PictureCommand(kShow, 1, {{kX, 40}, {kY, 30}}),
        Wait(2),
        PictureCommand(kShow, 2, {{kX, 120}, {kY, 90}, {kZoom, 50}}, "<SCREENSHOT>"),
        Wait(10),
        SetStringVariable(1, "drawn"),
        WriteStringToFile(1, kDrawn),
        Wait(60 * 60),
    };
    EXPECT_TRUE(WriteGame(folder.string(), ResultGame(commands, "", world)));
    EXPECT_TRUE(WriteTwoColourPng((folder / "Data" / "a.png").string(), 64, 48, 0xC04020, 0x2060C0));
    return folder / kDrawn;
}

// Catches the player touching destroyed tables at that exit: the system state's screen capture
// released into the image table after the table's own destructor ran (heap-use-after-free in the
// sanitizer build), and the map event's interpreter clearing the message window in a run-time
// record that is gone. The player must also not hang on the lost display.
TEST(DisplayLostGame, ThePlayerEndsCleanlyWhenItsXServerGoesAway) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder game, screen;
    const fs::path drawn = WriteHeldGame(game.path());
    std::optional<XvfbServer> server(std::in_place, 640, 480, screen.path());
    ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";

    PlayerOptions options;
    // What the game holds at that exit is never released: no leak check on this run.
    options.environment = {{"DISPLAY", server->display()},
                           {"SDL_VIDEODRIVER", "x11"},
                           {"ASAN_OPTIONS", "detect_leaks=0"}};
    bool ended = false;
    std::string filesBefore;
    // The server is ended once the game has marked its pictures drawn and the X screen shows them.
    options.closeWhen = [&](const std::string&) {
        if (ended || !fs::exists(drawn)) return false;
        const std::vector<uint32_t> pixels = server->ScreenPixels();
        if (std::none_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; })) return false;
        filesBefore = SnapshotFolderTree(game.path());
        server.reset();
        ended = true;
        return false;
    };
    const PlayerRun run = RunPlayer(game.path(), options);
    ASSERT_TRUE(ended) << "the game never drew: " << run.standardError;
    EXPECT_FALSE(run.timedOut) << "the player did not end without its display";
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_EQ(SnapshotFolderTree(game.path()), filesBefore) << "the end wrote into the game folder";
}

}  // namespace
