// A listing of a game folder within its bounds: it stops gathering once the names pass the bytes
// its caller can take, or when the caller's close check says so, and holds nothing then.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "tests/support/temp_folder.h"

namespace {

class FolderListing : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"alpha", "beta", "gamma"}) WriteFileText(folder.path() / name, name);
        SetGameFolder(folder.path().string());
    }
    void TearDown() override { SetGameFolder(""); }

    TempFolder folder;
};

// The three names and a separator each take 17 bytes.
TEST_F(FolderListing, StopsOnceTheNamesPassTheBytesBound) {
    const struct {
        size_t mostBytes;
        bool listed;
    } cases[] = {{17, true}, {16, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mostBytes);
        ListingBounds bounds{c.mostBytes, {}};
        std::vector<GameFolderEntry> entries;
        EXPECT_EQ(ListGameFolder(folder.path().string(), entries, &bounds), c.listed);
        EXPECT_EQ(entries.size(), c.listed ? 3u : 0u);
        if (c.listed) {
            EXPECT_EQ(bounds.passedBytes, 0u);
        } else {
            EXPECT_GT(bounds.passedBytes, c.mostBytes);
        }
    }
}

TEST_F(FolderListing, TheCloseCheckEndsIt) {
    int asked = 0;
    ListingBounds bounds{SIZE_MAX, [&asked] { return ++asked == 2; }};
    std::vector<GameFolderEntry> entries;
    EXPECT_FALSE(ListGameFolder(folder.path().string(), entries, &bounds));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(bounds.passedBytes, 0u);
}

// Past the names a lookup keeps for later, a name in another case is still found, the smallest
// of its spellings, and a file made afterwards is seen at once.
TEST_F(FolderListing, ALookupInAHugeFolderComparesWhileReading) {
    const std::filesystem::path many = folder.path() / "Many";
    std::filesystem::create_directories(many);
    for (int i = 0; i < 20000; ++i) WriteFileText(many / ("f" + std::to_string(i)), "");
    WriteFileText(many / "Target.txt", "");
    WriteFileText(many / "TARGET.txt", "");
    EXPECT_EQ(ResolveGamePath("many/target.TXT"), folder.path().string() + "/Many/TARGET.txt");
    EXPECT_EQ(ResolveGamePath("Many/late.txt"), folder.path().string() + "/Many/late.txt");
    WriteFileText(many / "Late.txt", "");
    EXPECT_EQ(ResolveGamePath("Many/late.txt"), folder.path().string() + "/Many/Late.txt");
}

}  // namespace
