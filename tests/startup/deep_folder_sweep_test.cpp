// The start's sweep of files that a killed run left half-written, on a game that ships a folder
// tree far deeper than the stack or the descriptors a walk of one call per level could hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 100000;
const char kHalfWritten[] = "note.txt.Ab12Cd.writing";

// A chain of folders "d/d/d/..." `kLevels` deep below `top`. Its paths are far longer than the
// system takes, so it is made, looked into and removed from one held descriptor to the next.
class DeepTree {
public:
    explicit DeepTree(const fs::path& top) : top_(top) {
        fs::create_directories(top_);
        int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 1; fd >= 0 && level <= kLevels; ++level) {
            const int next = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            ::close(fd);
            fd = next;
        }
        built_ = fd >= 0;
        if (fd >= 0) ::close(fd);
    }
    ~DeepTree() {
        int fd = At(kLevels);
        if (fd < 0) return;
        for (int level = kLevels; level > 0; --level) {
            ::unlinkat(fd, kHalfWritten, 0);
            const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = parent;
            if (fd < 0 || ::unlinkat(fd, "d", AT_REMOVEDIR) != 0) break;
        }
        if (fd >= 0) ::close(fd);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    bool built() const { return built_; }
    // The folder `level` steps below the top, opened; -1 when it cannot be reached.
    int At(int level) const {
        int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int step = 0; fd >= 0 && step < level; ++step) {
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        return fd;
    }
    bool PutHalfWritten(int level) const {
        return InFolder(level, [](int fd) {
            const int file = ::openat(fd, kHalfWritten, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            return file >= 0 && ::close(file) == 0;
        });
    }
    bool HasHalfWritten(int level) const {
        return InFolder(level, [](int fd) {
            struct stat info {};
            return ::fstatat(fd, kHalfWritten, &info, AT_SYMLINK_NOFOLLOW) == 0;
        });
    }

private:
    template <typename Act>
    bool InFolder(int level, Act act) const {
        const int fd = At(level);
        const bool done = fd >= 0 && act(fd);
        if (fd >= 0) ::close(fd);
        return done;
    }

    fs::path top_;
    bool built_ = false;
};

// The game starts and plays; half-written files in the folders a game makes are removed, the
// deeper folders are left alone, and the player says so.
TEST(DeepFolderSweep, LeavesFoldersPastItsDepthAloneAndSaysSo) {
    TempFolder root;
    const fs::path game = root.path() / "game";
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
    const DeepTree tree(game / "Deep");
    ASSERT_TRUE(tree.built());
    for (int level : {3, kLevels}) ASSERT_TRUE(tree.PutHalfWritten(level)) << level;

    const PlayerRun run = RunToTheEnd(game, {}, 0);
    EXPECT_EQ(ReadResult(game), "played");
    EXPECT_FALSE(tree.HasHalfWritten(3));
    EXPECT_TRUE(tree.HasHalfWritten(kLevels));
    EXPECT_NE(run.standardError.find("Folders more than 64 levels below " + game.string() +
                                     "/ were not searched for half-written files."),
              std::string::npos)
        << run.standardError;
}

}  // namespace
