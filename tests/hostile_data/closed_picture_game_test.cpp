// A picture whose decode the close stops is not reported as damaged: the game ends in order and
// its error log names no picture.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/picture_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/close_after_busy.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// After the message's first frame, inside the decode of the picture, the largest a message's image
// may be (about a second of the player's time).
constexpr std::chrono::milliseconds kCloseDelay{300};

// The game writes "busy.txt", then shows the picture in a message or as a picture; the window is
// closed kCloseDelay after "busy.txt" appears, while the picture is decoded. The log named the
// intact file "damaged or of a form not read" (in a message) or "could not be made into image
// data" (as a picture) as the game ended.
TEST(ClosedPictureGame, APictureGivenUpAtTheCloseIsNotReported) {
    const std::pair<const char*, EventCommand> shows[] = {
        {"in a message", Code(kCodeMessage, {}, 0, {"\\img[big.png]"})},
        {"as a picture", picture_test::PictureCommand(picture_test::kShow, 1, {}, "big.png")}};
    for (const auto& [where, show] : shows) {
        SCOPED_TRACE(where);
        TempFolder game;
        const GameDescription description = ResultGame({SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt"),
                                                        show, MakeCommand({kCodeWait, 100000})},
                                                       "unreached");
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        ASSERT_TRUE(WriteBytesToFile(game.file("Data/big.png"), PngWithTextBytes(16384, 4096, 0, 0)));
        PlayerOptions options;
        options.timeoutSeconds = 600;  // a guard against a hang only, far above a busy machine's need
        options.closeWhen = CloseAfterBusy(game.path() / "busy.txt", kCloseDelay);
        const PlayerRun run = RunPlayer(game.path(), options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
        EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(ReadResult(game.path()), "");
        EXPECT_NE(ReadFileText(game.path() / "Game.ini").find("Start=0"), std::string::npos);
        const std::string log = ReadFileText(game.path() / "Game_ErrorLog.txt");
        EXPECT_EQ(log.find("big.png"), std::string::npos) << log;
    }
}

}  // namespace
