// A game's font reaches FreeType only in the forms read, told by its first bytes: TrueType or
// OpenType outlines, their collections, the Windows bitmap font. A bitmap font packed in gzip,
// which FreeType unpacks on its own (for every glyph it loads, when its tables lie deep), is left
// out unread and counted for the report; a file of no font form is left out without a word.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/private_fonts.h"
#include "tools/gamedata/windows_bitmap_font.h"
#include "tests/platform/font_collection.h"
#include "tests/platform/font_files.h"
#include "tests/platform/packed_font.h"
#include "tests/support/temp_folder.h"

namespace {

class PrivateFontForms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartGraphics(80, 24), 0);
        RemovePrivateFontFiles();
        outline = ReadFileText(kMonospacedFont);
        ASSERT_FALSE(outline.empty()) << "fonts-ipafont-gothic is needed";
        ASSERT_TRUE(RenameFontFamily(outline, "IPAGothic", "OwnGothic"));
    }
    void TearDown() override {
        RemovePrivateFontFiles();
        ShutdownGraphics();
    }
    std::string outline;
    TempFolder folder;
};

TEST_F(PrivateFontForms, EachFormIsReadOrLeftOut) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* family;  // the face it adds; nullptr for none
        int packed;          // counted as a compressed font left out
    };
    const std::string collection = OneFaceCollection(outline, 2);
    const Case cases[] = {
        {"own.ttf", outline, "OwnGothic", 0},
        {"own.ttc", collection, "OwnGothic", 0},
        {"own.fnt", WindowsBitmapFont("OwnBitmap"), "OwnBitmap", 0},
        // FreeType opened this one and offered its face.
        {"packed.ttf", packed_font::PackedBitmapFont(0, 4), nullptr, 1},
        {"bzip.ttf", "BZh91AY&SY" + outline, nullptr, 1},
        {"woff.ttf", "wOFF" + outline.substr(4), nullptr, 1},
        {"junk.fnt", "no font at all", nullptr, 0},
        {"short.ttf", "\x1F", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovePrivateFontFiles();
        WriteFileText(folder.path() / c.name, c.bytes);
        EXPECT_EQ(AddPrivateFontFile(folder.file(c.name)), c.family != nullptr);
        if (c.family) {
            EXPECT_TRUE(IsFontFaceInstalled(c.family));
        }
        EXPECT_EQ(PrivateFontsRefused().packed, c.packed);
        EXPECT_EQ(PrivateFontsRefused().files, 0);
    }
}

// A face whose reads pass the bound (its character map said to run on for a gigabyte, in a sparse
// file that long) is cut short and not offered; FreeType read the whole length first.
TEST_F(PrivateFontForms, AFaceReadPastTheBoundIsNotOffered) {
    constexpr uint32_t kLength = uint32_t{1} << 30;
    size_t start = 0, length = 0;
    ASSERT_TRUE(FindFontTable(outline, "cmap", start, length));
    ASSERT_TRUE(SetFontTableLength(outline, "cmap", kLength));
    WriteFileText(folder.path() / "long.ttf", outline);
    std::filesystem::resize_file(folder.path() / "long.ttf", start + kLength);
    EXPECT_FALSE(AddPrivateFontFile(folder.file("long.ttf")));
    EXPECT_FALSE(IsFontFaceInstalled("OwnGothic"));
}

}  // namespace
