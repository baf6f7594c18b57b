// The walk that stands in for openat2 on older kernels, on a folder tree of links inside, links out
// and links that climb out and come back, against the kernel's own answer for the same names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_handle.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// "game" is the folder opened as the handle; "outside" lies beside it.
struct WalkTree {
    TempFolder temp;
    fs::path game = temp.path() / "game";
    fs::path outside = temp.path() / "outside";
    WalkTree() {
        fs::create_directories(game / "sub" / "deep");
        fs::create_directories(outside);
        WriteFileText(game / "a.txt", "a");
        WriteFileText(game / "sub" / "deep" / "b.txt", "b");
        WriteFileText(outside / "secret.txt", "secret");
        fs::create_directory_symlink("sub", game / "in");
        fs::create_symlink("a.txt", game / "to_a");
        fs::create_symlink("../a.txt", game / "sub" / "up");
        fs::create_directory_symlink("../outside", game / "out");
        fs::create_symlink("../outside/secret.txt", game / "to_secret");
        fs::create_directory_symlink(game / "sub", game / "absolute");
        fs::create_directory_symlink("../game/sub", game / "back");
        fs::create_symlink("loop", game / "loop");
        fs::create_symlink("made_by_link.txt", game / "dangling");
    }
    bool OutsideUntouched() const {
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(outside)) ++entries;
        return entries == 1 && ReadFileText(outside / "secret.txt") == "secret";
    }
};

struct WalkCase {
    const char* rest;
    int flags;
    const char* opens;  // what the descriptor is, as a path below "game"; null when refused
    int error;          // errno when refused
    bool walkOnly;      // a name OpenBeneath cannot be given
};

constexpr int kWalkCreate = O_CREAT | O_WRONLY;

const WalkCase kWalkCases[] = {
    {"a.txt", O_RDONLY, "a.txt", 0, false},
    {"sub/deep/b.txt", O_RDONLY, "sub/deep/b.txt", 0, false},
    {"sub//deep/./b.txt", O_RDONLY, "sub/deep/b.txt", 0, false},
    {"in/deep/b.txt", O_RDONLY, "sub/deep/b.txt", 0, false},  // a link inside is followed
    {"to_a", O_RDONLY, "a.txt", 0, false},
    {"to_a", O_PATH, "a.txt", 0, false},
    {"sub/up", O_RDONLY, "a.txt", 0, false},  // its ".." stays inside
    {"in/..", O_RDONLY | O_DIRECTORY, ".", 0, false},
    {"sub/../a.txt", O_RDONLY, "a.txt", 0, false},
    {"sub/deep/../../a.txt", O_RDONLY, "a.txt", 0, false},
    {"sub/", O_RDONLY | O_DIRECTORY, "sub", 0, false},
    {"in/", O_RDONLY | O_DIRECTORY, "sub", 0, false},
    {".", O_RDONLY | O_DIRECTORY, ".", 0, false},
    {"out/secret.txt", O_RDONLY, nullptr, EXDEV, false},
    {"to_secret", O_RDONLY, nullptr, EXDEV, false},
    {"to_secret", O_PATH, nullptr, EXDEV, false},
    {"absolute/deep/b.txt", O_RDONLY, nullptr, EXDEV, false},
    {"back/deep/b.txt", O_RDONLY, nullptr, EXDEV, false},  // climbs above, then comes back in
    {"../game/a.txt", O_RDONLY, nullptr, EXDEV, false},
    {"sub/../../game/a.txt", O_RDONLY, nullptr, EXDEV, false},
    {"/etc/hostname", O_RDONLY, nullptr, EXDEV, true},
    {"", O_RDONLY | O_DIRECTORY, nullptr, ENOENT, true},  // openat2 refuses an empty name
    {"new.txt", kWalkCreate, "new.txt", 0, false},
    {"in/new.txt", kWalkCreate, "sub/new.txt", 0, false},
    {"dangling", kWalkCreate, "made_by_link.txt", 0, false},
    {"dangling", kWalkCreate | O_EXCL, nullptr, EEXIST, false},  // O_EXCL follows no link
    {"a.txt", kWalkCreate | O_EXCL, nullptr, EEXIST, false},
    {"out/new.txt", kWalkCreate, nullptr, EXDEV, false},
    {"missing.txt", O_RDONLY, nullptr, ENOENT, false},
    {"sub/missing/b.txt", O_RDONLY, nullptr, ENOENT, false},
    {"missing/new.txt", kWalkCreate, nullptr, ENOENT, false},
    {"a.txt/x", O_RDONLY, nullptr, ENOTDIR, false},
    {"a.txt/", O_RDONLY, nullptr, ENOTDIR, false},
    {"to_a", O_RDONLY | O_NOFOLLOW, nullptr, ELOOP, false},
    {"loop/x", O_RDONLY, nullptr, ELOOP, false},
};

// What an open gave: the file it reached (by its identity) or the errno of its refusal.
struct WalkAnswer {
    bool opened = false;
    dev_t device = 0;
    ino_t inode = 0;
    int error = 0;
    bool outsideUntouched = false;
    bool operator==(const WalkAnswer&) const = default;
};

void PrintTo(const WalkAnswer& answer, std::ostream* out) {
    if (answer.opened) {
        *out << "opened inode " << answer.inode;
    } else {
        *out << "refused: " << std::strerror(answer.error);
    }
    *out << (answer.outsideUntouched ? "" : ", outside changed");
}

WalkAnswer AnswerOf(const WalkTree& tree, int fd) {
    WalkAnswer answer;
    answer.error = fd < 0 ? errno : 0;
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0) {
        answer.opened = true;
        answer.device = status.st_dev;
        answer.inode = status.st_ino;
    }
    if (fd >= 0) ::close(fd);
    answer.outsideUntouched = tree.OutsideUntouched();
    return answer;
}

WalkAnswer ExpectedAnswer(const WalkTree& tree, const WalkCase& c) {
    WalkAnswer answer;
    answer.outsideUntouched = true;
    if (c.opens == nullptr) {
        answer.error = c.error;
        return answer;
    }
    struct stat status {};
    if (::stat((tree.game / c.opens).c_str(), &status) != 0) return answer;
    answer.opened = true;
    answer.device = status.st_dev;
    answer.inode = status.st_ino;
    return answer;
}

class FolderHandleWalkTest : public testing::Test {
protected:
    void TearDown() override { SetGameFolderHandle(""); }
};

TEST_F(FolderHandleWalkTest, WalkFollowsLinksInsideRefusesWaysOutAndAgreesWithTheKernel) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.rest << "\" flags " << std::hex << c.flags);
        {
            WalkTree tree;
            const int folder = ::open(tree.game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            const WalkAnswer walked = AnswerOf(tree, OpenBeneathByWalk(folder, c.rest, c.flags, 0600));
            ::close(folder);
            EXPECT_EQ(walked, ExpectedAnswer(tree, c)) << "by the walk";
        }
        if (c.walkOnly) continue;
        // A fresh tree: a row that creates must find the same tree.
        WalkTree tree;
        SetGameFolderHandle(tree.game.string() + "/");
        const WalkAnswer kernel = AnswerOf(tree, OpenBeneath(tree.game.string() + "/" + c.rest, c.flags, 0600));
        EXPECT_EQ(kernel, ExpectedAnswer(tree, c)) << "beneath the handle";
    }
}

}  // namespace
