// A second process may write the game folder while a game runs: a link inside it swapped back
// and forth between a folder of the game's and a folder of the user's must never let a read,
// copy, write or save reach the user's folder, however the swaps fall between a check and a use.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kCopyFileOperation = 18;
constexpr int kRounds = 400;
constexpr int kRunCap = 25;  // runs of kRounds each
const char kOutsideRefusal[] = "Error: Files cannot be written or read outside the game folder";
const char kSecret[] = "SECRET of the user";

EventCommand AppendString(int to, int from) {
    return MakeCommand({kCodeStringOperation, StringVariable(to), 0x100 | 1, StringVariable(from)});
}

// Each round reads, copies, writes and saves through "Swap"; what was read and what the copy
// brought in are kept, so that one outside byte anywhere in the run shows in the result.
std::vector<EventCommand> RaceRounds() {
    std::vector<EventCommand> body = {
        SetStringVariable(1, ""),
        ReadFileIntoString(1, "Swap/file.txt"),
        AppendString(3, 1),
        MakeCommand({kCodeSystemOperation, kCopyFileOperation}, {"Swap/file.txt>>copied.txt"}),
        SetStringVariable(5, ""),
        ReadFileIntoString(5, "copied.txt"),
        AppendString(3, 5),
        WriteStringToFile(2, "Swap/out.txt"),
        Code(kCodeSaveLoad, {0, StringVariable(4)}),
    };
    std::vector<EventCommand> commands = {SetStringVariable(2, "written by the game"),
                                          SetStringVariable(4, "Swap/race.sav"), SetStringVariable(3, ""),
                                          MakeCommand({kCodeCountedLoop, kRounds})};
    for (EventCommand& command : body) commands.push_back(Indented(std::move(command), 1));
    commands.push_back(MakeCommand({kCodeLoopEnd}));
    return commands;
}

TEST(LinkSwapRace, NothingOutsideIsReadCreatedOrChanged) {
    TempFolder root;
    const fs::path game = root.path() / "game";
    const fs::path outside = root.path() / "documents";
    WriteFileText(outside / "file.txt", kSecret);
    WriteFileText(outside / "out.txt", "the user's own out.txt");
    const std::string untouched = SnapshotFolderTree(outside);
    ASSERT_TRUE(WriteGame(game.string(), ResultGame(RaceRounds(), "\\s[3]")));
    WriteFileText(game / "Inside" / "file.txt", "inside");
    fs::create_directory_symlink("Inside", game / "Swap");

    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const fs::path next = game / "Swap.next";
        for (int i = 0; !done.load(); ++i) {
            std::error_code error;
            fs::remove(next, error);
            fs::create_directory_symlink(i % 2 == 0 ? outside : fs::path("Inside"), next, error);
            fs::rename(next, game / "Swap", error);
            if (!error) swaps.fetch_add(1);
        }
    });
    PlayerOptions options;
    options.timeoutSeconds = 240;
    // Which rounds read inside and which met a refusal is up to how the swaps fall: runs go on
    // until both were seen, each checked for an outside byte.
    bool readInside = false, refused = false;
    int runs = 0;
    double cpuSeconds = 0;
    for (; runs < kRunCap && !(readInside && refused) && !HasFailure(); ++runs) {
        std::error_code error;
        fs::remove(game / "Game_ErrorLog.txt", error);
        fs::remove(game / "copied.txt", error);
        const PlayerRun run = RunToTheEnd(game, options, 0);
        cpuSeconds += run.cpuSeconds;
        const std::string result = ReadResult(game);
        EXPECT_EQ(result.find("SECRET"), std::string::npos) << result.substr(0, 400);
        readInside = readInside || result.find("inside") != std::string::npos;
        // The refusals met by copies, writes and saves are reported.
        std::string errors;
        if (fs::exists(game / "Game_ErrorLog.txt", error)) errors = ReadFileText(game / "Game_ErrorLog.txt");
        refused = refused || CountOccurrences(errors, kOutsideRefusal) + CountOccurrences(errors, "could not") > 0;
    }
    done.store(true);
    swapper.join();

    ASSERT_GT(swaps.load(), 10);
    EXPECT_EQ(SnapshotFolderTree(outside), untouched);
    // The cap only guards against a swapper that never lets one way happen: the first run or two
    // see both, on a busy machine too.
    EXPECT_TRUE(readInside) << "no round read through the link inside in " << runs << " runs: the run cap fired";
    EXPECT_TRUE(refused) << "no refusal reported in " << runs << " runs: the run cap fired";
    std::fprintf(stderr, "link swap race: %d runs, %d swaps, player %.2f s CPU\n", runs, swaps.load(), cpuSeconds);
}

}  // namespace
