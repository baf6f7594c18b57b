// Lookups in another letter case in a folder too big for a full index, which keeps only a short
// hash of each name: a name there, one missing, one the player made since the read, and one it
// removed, each answered as the folder stands, also when the same name is asked again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Enough 250-byte names to pass the full index's 12 MiB.
constexpr int kHashedFolderNames = 35000;

TEST(HashedFolderIndex, EachNameInAnotherCaseIsAnsweredAsTheFolderStands) {
    TempFolder game;
    const fs::path big = game.path() / "big";
    fs::create_directories(big);
    const std::string stem(240, 'n');
    for (int i = 0; i < kHashedFolderNames; ++i) {
        const int fd =
            ::open((big / (stem + std::to_string(i) + ".dat")).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    WriteFileText(big / "Target.txt", "there");
    SetGameFolder(game.path().string());
    const std::string folder = game.path().string() + "/big/";

    struct Step {
        const char* what;
        std::string asked, found;
    };
    const Step before[] = {
        {"a name there", "TARGET.TXT", "Target.txt"},
        {"asked again", "target.TXT", "Target.txt"},
        {"the same again", "TARGET.TXT", "Target.txt"},
        {"a name missing", "OTHER.TXT", "OTHER.TXT"},
        {"a name of the crowd", std::string(240, 'N') + "17.DAT", stem + "17.dat"},
    };
    for (const Step& step : before) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(ResolveGamePath(folder + step.asked), folder + step.found);
    }
    ASSERT_TRUE(WriteFileAtomically(folder + "Made.txt", "new"));
    EXPECT_EQ(ResolveGamePath(folder + "MADE.TXT"), folder + "Made.txt") << "made since the read";
    EXPECT_EQ(ResolveGamePath(folder + "TARGET.TXT"), folder + "Target.txt");
    ASSERT_TRUE(RemoveEntry(folder + "Target.txt", false));
    EXPECT_EQ(ResolveGamePath(folder + "TARGET.TXT"), folder + "TARGET.TXT") << "removed since it was found";
    EXPECT_EQ(ResolveGamePath(folder + "made.txt"), folder + "Made.txt");
    SetGameFolder("");
}

}  // namespace
