// Whole games whose pictures plant a fault in the decoder process (the tests' leave given in the
// player's environment): the picture gets the report of a file that cannot be read, and the game
// goes on; a close while the decoder spins is answered at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/screen/picture_commands.h"
#include "tests/support/flat_png.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "decode/decoder_protocol.h"

namespace {

namespace fs = std::filesystem;
using picture_test::kShow, picture_test::PictureCommand, picture_test::ReadPicture;

// Picture property 9: 1 while the picture shows an image, 0 when it shows nothing.
constexpr int kShownProperty = 9;

void WriteFault(const fs::path& file, const std::string& fault) { WriteFileText(file, kTestFaultPrefix + fault); }

PlayerOptions WithTestFaults() {
    PlayerOptions options;
    options.environment = {{kDecoderTestFaultsVariable, "1"}};
    return options;
}

// Pictures whose decoder crashes or takes memory without end each show nothing and are
// reported by name; the picture after them, and the game, go on.
TEST(DecoderFaultsGame, APictureWhoseDecoderFailsIsRefusedAndTheGameGoesOn) {
    TempFolder folder;
    const char* const files[] = {"crash.png", "allocate.png", "plain.png", "crash again.png"};
    std::vector<EventCommand> c;
    std::string result;
    for (int n = 1; n <= 4; ++n) {
        c.push_back(PictureCommand(kShow, n, {}, files[n - 1]));
        c.push_back(ReadPicture(n, n, kShownProperty));
        result += (n > 1 ? " \\v[" : "\\v[") + std::to_string(n) + "]";
    }
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), result)));
    const fs::path data = folder.path() / "Data";
    WriteFault(data / "crash.png", "crash");
    WriteFault(data / "allocate.png", "allocate");
    WriteFlatPng(data / "plain.png", 16, 16);
    WriteFault(data / "crash again.png", "crash");

    const PlayerRun run = RunPlayer(folder.path(), WithTestFaults());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    // The sanitizers report the planted crashes in the decoder, and nothing else.
    EXPECT_EQ(run.standardError.find("runtime error:"), std::string::npos) << run.standardError.substr(0, 4000);
    for (size_t at = run.standardError.find("ERROR: AddressSanitizer"); at != std::string::npos;
         at = run.standardError.find("ERROR: AddressSanitizer", at + 1))
        EXPECT_EQ(run.standardError.compare(at, 57, "ERROR: AddressSanitizer: SEGV on unknown address 0x000000"), 0)
            << run.standardError.substr(at, 400);
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    EXPECT_EQ(ReadResult(folder.path()), "0 0 1 0");
    const std::string errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    for (const char* file : {"crash.png", "allocate.png", "crash again.png"})
        EXPECT_NE(errors.find(file), std::string::npos) << file << "\n" << errors;
    EXPECT_EQ(errors.find("plain.png"), std::string::npos) << errors;
}

// SIGTERM while the decoder spins in a picture: the player ends the decoder and closes. The
// spinning decoder's processor time counts in the player's once the player reaps it, so a close
// that waited for the request's budget (a minute) would show as seconds here; the wall-clock guard
// only catches a hang.
TEST(DecoderFaultsGame, TheCloseIsAnsweredWhileTheDecoderSpins) {
    TempFolder folder;
    std::vector<EventCommand> c = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt"),
                                   PictureCommand(kShow, 1, {}, "spin.png"), Wait(100000)};
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), "unreached")));
    WriteFault(folder.path() / "Data" / "spin.png", "spin");

    // Closed a while after the game reached the picture, so that the decoder is spinning then.
    const double afterClose = CloseWhenBusy(folder.path(), WithTestFaults(), std::chrono::milliseconds(300));
    RecordProperty("cpuSecondsAfterClose", std::to_string(afterClose));
    EXPECT_LT(afterClose, 2.0);
}

}  // namespace
