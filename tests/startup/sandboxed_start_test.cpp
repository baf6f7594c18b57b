// Games started inside a sandbox whose filter refuses openat2 itself, as container and service
// filters do with EPERM or ENOSYS: the player plays them through its own walk of each name, and
// still refuses a link that leads out of the game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kDataLinkOut =
    L"以下のゲームデータはゲームフォルダの外を指すリンクのため、開きません。起動を中止します。\r\nゲームフォルダの外にあるデータは -f でそのフォルダを指定してください。\r\n\r\n %s\r\n -> %s";

// The player on `game`, started by the launcher that installs the filter answering `error`.
PlayerOptions InSandbox(const std::string& error, const fs::path& game) {
    PlayerOptions options;
    options.prepareChild = [error, folder = game.string()] {
        const char* const arguments[] = {ZANT_OPENAT2_REFUSED, error.c_str(), ZANT_PLAYER_PATH, folder.c_str(),
                                         nullptr};
        ::execv(arguments[0], const_cast<char* const*>(arguments));
        ::_exit(127);
    };
    return options;
}

class SandboxedStart : public testing::TestWithParam<const char*> {
protected:
    TempFolder root;
    fs::path game = root.path() / "game";
    fs::path outside = root.path() / "documents";
};

// The game starts, reads and writes its files; a file linked out of the game is still not read.
TEST_P(SandboxedStart, PlaysTheGameAndRefusesAFileLinkedOut) {
    ASSERT_TRUE(WriteGame(game.string(),
                          ResultGame({SetStringVariable(1, "written"), WriteStringToFile(1, "Data/Notes/note.txt"),
                                      ReadFileIntoString(2, "Data/Notes/note.txt"), SetStringVariable(3, "kept"),
                                      ReadFileIntoString(3, "diary.txt")},
                                     "\\s[2]|\\s[3]")));
    WriteFileText(outside / "diary.txt", "my diary");
    fs::create_symlink(outside / "diary.txt", game / "diary.txt");
    const PlayerRun run = RunToTheEnd(game, InSandbox(GetParam(), game), 0);
    EXPECT_EQ(ReadResult(game), "written|kept") << run.standardError;
    EXPECT_EQ(ReadFileText(outside / "diary.txt"), "my diary");
}

// A data folder that is a link out stops the start with its message, as without the sandbox.
TEST_P(SandboxedStart, RefusesADataFolderLinkedOut) {
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
    fs::create_directories(outside);
    fs::rename(game / "Data", outside / "Data");
    fs::create_directory_symlink(outside / "Data", game / "Data");
    const PlayerRun run = RunToTheEnd(game, InSandbox(GetParam(), game), 1);
    const std::string message =
        Format(EnglishMessage(kDataLinkOut), (game / "Data").string(), (outside / "Data").string());
    EXPECT_NE(run.standardError.find(message), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadResult(game), "");
}

INSTANTIATE_TEST_SUITE_P(OpenAt2Refused, SandboxedStart, testing::Values("EPERM", "ENOSYS"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
