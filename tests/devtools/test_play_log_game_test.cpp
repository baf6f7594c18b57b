// The test-play log "Log.txt" as the game's author reads it: the player's own lines, written
// into a file of the game's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "tools/gamedata/game_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kSilentLine = "the game plays silently";

PlayerOptions TestPlayClosedOnce(const std::filesystem::path& file, const std::string& written) {
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    options.closeWhen = [file, written](const std::string&) {
        return ReadFileText(file).find(written) != std::string::npos;
    };
    return options;
}

// With no sound card the sound library writes dozens of lines of its own; the log keeps the one
// line that tells what it means, and the library's lines only when the user asks for them.
TEST(TestPlayLog, KeepsTheSilentSoundLineAndTheLibrarysOnlyOnRequest) {
    for (const bool detail : {false, true}) {
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), IdleGame()));
        const std::filesystem::path log = game.path() / "Log.txt";
        PlayerOptions options = TestPlayClosedOnce(log, kSilentLine);
        options.timeoutSeconds = 30;
        options.timeoutAnswers = true;  // the line never comes where a sound device opened
        options.environment = {{"SDL_AUDIODRIVER", "alsa"}};
        if (detail) options.environment.push_back({"ZANT_SOUND_DETAIL", "1"});
        const PlayerRun run = RunPlayer(game.path(), options);
        const std::string text = ReadFileText(log);
        if (run.timedOut && text.find(kSilentLine) == std::string::npos)
            GTEST_SKIP() << "a sound device opened here: there is nothing to keep silent\n" << text;
        EXPECT_EQ(CountOccurrences(text, kSilentLine), 1) << text;
        EXPECT_NE(text.find("Main initialization start\n"), std::string::npos) << text;
        // The library's lines come only from ALSA itself (SDL names it in the one line).
        const bool alsaTried = text.find("(ALSA: ") != std::string::npos;
        EXPECT_EQ(text.find("\nALSA: ") != std::string::npos, detail && alsaTried) << "detail " << detail << "\n"
                                                                                   << text;
    }
}

// A "Log.txt" that is a second name of a file elsewhere is replaced by a log of the game's own;
// the other file keeps its bytes.
TEST(TestPlayLog, HardLinkedLogIsReplacedNotWrittenThrough) {
    TempFolder game, outside;
    ASSERT_TRUE(WriteGame(game.path().string(), IdleGame()));
    const std::filesystem::path elsewhere = outside.path() / "notes.txt";
    WriteFileText(elsewhere, "the user's own notes\n");
    const std::filesystem::path log = game.path() / "Log.txt";
    std::filesystem::create_hard_link(elsewhere, log);
    const PlayerRun run = RunPlayer(game.path(), TestPlayClosedOnce(game.path() / "Game.ini", "Start=0"));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(ReadFileText(elsewhere), "the user's own notes\n");
    EXPECT_EQ(std::filesystem::hard_link_count(elsewhere), 1u);
    EXPECT_EQ(std::filesystem::hard_link_count(log), 1u);
    const std::string text = ReadFileText(log);
    EXPECT_EQ(text.rfind("Main initialization start\n", 0), 0u) << text;
}

// A "Log.txt" that is a link (to a file elsewhere, or to nothing) is replaced by a log of the
// game's own; the file it led to keeps its bytes, and nothing is made where it led to nothing.
TEST(TestPlayLog, LinkedLogIsReplacedByAFreshLog) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a file");
        TempFolder game, outside;
        ASSERT_TRUE(WriteGame(game.path().string(), IdleGame()));
        const std::filesystem::path elsewhere = outside.path() / "notes.txt";
        const std::filesystem::path log = game.path() / "Log.txt";
        if (!dangling) WriteFileText(elsewhere, "the user's own notes\n");
        std::filesystem::create_symlink(elsewhere, log);
        const PlayerRun run = RunPlayer(game.path(), TestPlayClosedOnce(game.path() / "Game.ini", "Start=0"));
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(std::filesystem::exists(elsewhere), !dangling);
        if (!dangling) {
            EXPECT_EQ(ReadFileText(elsewhere), "the user's own notes\n");
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(log)));
        const std::string text = ReadFileText(log);
        EXPECT_EQ(text.rfind("Main initialization start\n", 0), 0u) << text;
    }
}

}  // namespace
