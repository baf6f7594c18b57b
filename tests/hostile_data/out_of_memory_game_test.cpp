// A game run in process on a machine short of memory (allocations past a limit fail): the chip
// and tileset images of the map it enters and the body of a download cannot be held. Each is
// reported or fails as the game can see, and the game goes on to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/image_files.h"
#include "interpreter/command_codes.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/flat_png.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMemoryLeft = 32u << 20;

TEST(OutOfMemoryGame, ImagesOfTheMapAndADownloadBodyAreGivenUp) {
    TempFolder folder;
    LocalHttpServer server;
    // Announced as 90 MB, within the download's cap, more than memory holds.
    HttpAnswer big;
    big.body = "start";
    big.lengthHeader = "90000000";
    server.Answer("/big.bin", big);

    ResultWorld world = OneMapWorld(4, 4);
    MapEventDef event;
    event.x = 1;
    event.pages = {EventPage()};
    event.pages[0].graphicFile = "chip.png";
    event.pageCount = 1;
    world.maps[0].first.map.events = {event};
    world.tileset.imageFiles[0] = "tiles.png";
    const std::vector<EventCommand> commands = {
        Code(kCodeDownload, {0x1 | 0x2, StringVariable(1), 0}, 0, {server.Url("/big.bin"), ""}),
        SetStringVariable(2, "\\sys[48]"),
    };
    GameDescription game = ResultGame(commands, "\\s[2]", world);
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    // Both within the bound of chips and tilesets: only memory is short.
    WriteFlatPng(folder.path() / "Data/chip.png", 4000, 4000);
    WriteFlatPng(folder.path() / "Data/tiles.png", 1024, 16000);

    InProcessGame running(folder.path(), 64, 64);
    {
        FailingAllocations shortOfMemory(kMemoryLeft);
        ASSERT_TRUE(running.Start());
        for (int frame = 0; frame < 20000 && ReadResult(folder.path()).empty(); ++frame) running.DrawnFrames(1);
    }
    EXPECT_EQ(ReadResult(folder.path()), "-1");
    const std::string log = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    EXPECT_NE(log.find("chip.png"), std::string::npos) << log;
    EXPECT_NE(log.find("tiles.png"), std::string::npos) << log;
}

}  // namespace
