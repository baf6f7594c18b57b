// A data folder linked out of the game: the start refuses it with its report, and no descriptor of
// the player ever resolves into the folder outside, not even to explain the refusal. Seen in the
// system calls of the real process (strace -y names the file behind every descriptor), with openat2
// present and with it refused by a sandbox's filter (EPERM, ENOSYS), where the player walks names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/startup/traced_player.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kLinkedOut =
    L"以下のゲームデータはゲームフォルダの外を指すリンクのため、開きません。起動を中止します。\r\nゲームフォルダの外にあるデータは -f でそのフォルダを指定してください。\r\n\r\n %s\r\n -> %s";

// The player on `game` under strace, which writes every look at a file into `trace`; with
// `refusal` set, started by the launcher whose filter answers openat2 with it.
PlayerOptions Traced(const fs::path& game, const fs::path& trace, const std::string& refusal) {
    PlayerOptions options;
    std::vector<std::string> launcher;
    if (!refusal.empty()) launcher = {ZANT_OPENAT2_REFUSED, refusal};
    TraceSystemCalls(options, game, trace,
                     "open,openat,openat2,stat,lstat,newfstatat,statx,access,faccessat,faccessat2,getdents64",
                     launcher);
    return options;
}

class OutsideDataLink : public testing::TestWithParam<const char*> {};

TEST_P(OutsideDataLink, IsRefusedWithoutAnyLookInside) {
    ASSERT_TRUE(fs::exists(kStrace)) << "the Debian package strace is needed";
    TempFolder root;
    const fs::path game = root.path() / "game", outside = root.path() / "documents", trace = root.path() / "trace";
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
    fs::create_directories(outside);
    fs::rename(game / "Data", outside / "Data");
    fs::create_directory_symlink(outside / "Data", game / "Data");

    const PlayerRun run = RunToTheEnd(game, Traced(game, trace, GetParam()), 1);
    const std::string message =
        Format(EnglishMessage(kLinkedOut), (game / "Data").string(), (outside / "Data").string());
    EXPECT_NE(run.standardError.find(message), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadResult(game), "");
    const std::string calls = ReadFileText(trace);
    const std::string gameSeen = fs::canonical(game).string(), outsideSeen = fs::canonical(outside).string();
    ASSERT_NE(calls.find(gameSeen), std::string::npos) << "the trace holds the player's calls:\n" << calls;
    for (const std::string& mark : {"<" + outsideSeen, "\"" + outsideSeen})
        EXPECT_EQ(calls.find(mark), std::string::npos) << "the player reached into the folder outside:\n" << calls;
}

INSTANTIATE_TEST_SUITE_P(Start, OutsideDataLink, testing::Values("", "EPERM", "ENOSYS"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.param[0] == '\0' ? std::string("WithOpenAt2") : std::string(info.param);
                         });

}  // namespace
