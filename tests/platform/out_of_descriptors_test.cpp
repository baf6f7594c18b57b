// A process out of file descriptors says so, once, when a game file cannot be opened for that
// reason: the reports of the files that follow name what their kind usually lacks. Run in a child
// process, whose descriptors are used up by copies of one: the sanitizer's own checks need
// descriptors too, so the child does as little as it can once they are gone.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_write.h"
#include "platform/folder_handle.h"
#include "tests/support/temp_folder.h"

namespace {

// Fills every free descriptor with a copy of standard input, once an open beneath `folder` has
// run: the sanitizer then knows the types it meets and needs no descriptor to check them.
void UseUpDescriptors(const std::string& folder) {
    close(OpenBeneath(folder, O_RDONLY | O_DIRECTORY));
    while (dup(0) >= 0) {}
}

TEST(OutOfDescriptors, TheFirstOpenThatFindsNoneSaysSoOnce) {
    TempFolder game;
    const std::string folder = game.path().string() + "/";
    EXPECT_EXIT(
        {
            SetGameFolderHandle(folder);
            UseUpDescriptors(folder);
            const bool first = OpenBeneath(folder + "Game.ini", O_RDONLY) < 0 && errno == EMFILE;
            const bool second = OpenBeneath(folder + "Data", O_RDONLY) < 0 && errno == EMFILE;
            _exit(first && second ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^zant-player: out of file descriptors \\(at most [0-9]+ open at once\\): files of the game cannot be "
        "opened, and the reports that follow may name other causes\n$");
}

TEST(OutOfDescriptors, AWriteThatFindsNoneSaysSo) {
    TempFolder game;
    const std::string folder = game.path().string() + "/";
    EXPECT_EXIT(
        {
            SetGameFolderHandle(folder);
            const int parent = OpenBeneath(folder, O_RDONLY | O_DIRECTORY);
            UseUpDescriptors(folder);
            close(parent);  // the folder opens again, the new file does not
            FileWriteError error;
            const bool refused = !WriteFileAtomically(folder + "Game.ini", "x", &error);
            _exit(refused ? 0 : 1);
        },
        testing::ExitedWithCode(0), "zant-player: out of file descriptors");
}

// A missing file is no shortage.
TEST(OutOfDescriptors, AMissingFileSaysNothingOfThem) {
    TempFolder game;
    const std::string folder = game.path().string() + "/";
    EXPECT_EXIT(
        {
            SetGameFolderHandle(folder);
            _exit(OpenBeneath(folder + "missing.txt", O_RDONLY) < 0 && errno == ENOENT ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

}  // namespace
