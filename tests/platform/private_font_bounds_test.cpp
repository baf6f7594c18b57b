// The bounds on a game's fonts: a collection that lists one face a million times is read to the
// bound on faces, and the faces kept draw as the font itself does; past the bounds, files and faces
// are counted for the report, not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/private_fonts.h"
#include "tests/platform/font_collection.h"
#include "tests/platform/font_files.h"
#include "tests/support/temp_folder.h"

namespace {

class PrivateFontBounds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartGraphics(80, 24), 0);
        RemovePrivateFontFiles();
        font = ReadFileText(kMonospacedFont);
        ASSERT_FALSE(font.empty()) << "fonts-ipafont-gothic is needed";
        // A family only these files answer.
        ASSERT_TRUE(RenameFontFamily(font, "IPAGothic", "OwnGothic"));
    }
    void TearDown() override {
        RemovePrivateFontFiles();
        ShutdownGraphics();
    }
    // The pixels of a text drawn with the face "OwnGothic".
    std::vector<uint32_t> Drawn() {
        const int handle = CreateFontHandle("OwnGothic", 16, 5, 0);
        EXPECT_GE(handle, 0);
        ClearDrawTarget(0);
        EXPECT_EQ(DrawString(2, 2, "日本語 Aa", 0xFFFFFF, handle), 0);
        DeleteFontHandle(handle);
        return GetImagePixels(GetBackScreen());
    }
    std::string font;
    TempFolder folder;
};

TEST_F(PrivateFontBounds, AMillionFaceCollectionIsReadToTheBoundAndItsFaceDraws) {
    WriteFileText(folder.path() / "own.ttf", font);
    ASSERT_TRUE(AddPrivateFontFile(folder.file("own.ttf")));
    const std::vector<uint32_t> single = Drawn();
    ASSERT_NE(std::count(single.begin(), single.end(), single[0]), static_cast<long>(single.size()))
        << "nothing was drawn";
    RemovePrivateFontFiles();

    constexpr uint32_t kMillion = 1000000;
    WriteOneFaceCollection(folder.path() / "many.ttc", font, kMillion);
    ASSERT_TRUE(AddPrivateFontFile(folder.file("many.ttc")));
    // The faces read: the bound on faces or the one on their glyphs, whichever is met first.
    const int64_t read = std::min<int64_t>(kMaxPrivateFontFaces, kMaxPrivateFontGlyphs / FontGlyphCount(font));
    EXPECT_LT(read, kMaxPrivateFontFaces);
    EXPECT_EQ(PrivateFontsRefused().faces, kMillion - read);
    EXPECT_EQ(Drawn(), single);
    // The bounds hold for the game's fonts together: the next file's face is not read.
    EXPECT_FALSE(AddPrivateFontFile(folder.file("own.ttf")));
    EXPECT_EQ(PrivateFontsRefused().faces, kMillion - read + 1);
    EXPECT_EQ(PrivateFontsRefused().files, 0);
}

TEST_F(PrivateFontBounds, FilesPastTheBoundAreNotOpened) {
    // Files that hold no font are looked at too, and count.
    for (int i = 0; i < kMaxPrivateFontFiles; ++i) {
        const std::string name = "junk" + std::to_string(i) + ".ttf";
        WriteFileText(folder.path() / name, "no font");
        EXPECT_FALSE(AddPrivateFontFile(folder.file(name)));
    }
    WriteFileText(folder.path() / "own.ttf", font);
    EXPECT_FALSE(AddPrivateFontFile(folder.file("own.ttf")));
    EXPECT_FALSE(IsFontFaceInstalled("OwnGothic"));
    EXPECT_EQ(PrivateFontsRefused().files, 1);
    EXPECT_EQ(PrivateFontsRefused().faces, 0);
    RemovePrivateFontFiles();
    EXPECT_EQ(PrivateFontsRefused().files, 0) << "a new start counts anew";
    EXPECT_TRUE(AddPrivateFontFile(folder.file("own.ttf")));
}

}  // namespace
