// A game's Windows bitmap font draws its characters from its strike, at any size asked: the glyphs
// of a face without outlines were asked for as outlines, and it drew nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "platform/private_fonts.h"
#include "tools/gamedata/windows_bitmap_font.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(FontBitmapFace, AWindowsBitmapFontDrawsItsStrike) {
    ASSERT_EQ(StartGraphics(80, 24), 0);
    RemovePrivateFontFiles();
    TempFolder folder;
    WriteFileText(folder.path() / "own.fnt", WindowsBitmapFont("OwnBitmap"));
    ASSERT_TRUE(AddPrivateFontFile(folder.file("own.fnt")));
    // Its one strike is 8 pixels high; 16 draws it too.
    for (int size : {8, 16}) {
        SCOPED_TRACE(size);
        const int handle = CreateFontHandle("OwnBitmap", size, 5, 0);
        ASSERT_GE(handle, 0);
        ClearDrawTarget(0);
        EXPECT_EQ(DrawString(2, 2, "AB", 0xFFFFFF, handle), 0);
        DeleteFontHandle(handle);
        const std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
        // Each character is a filled box of 8 x 8.
        const auto inked = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
        EXPECT_EQ(inked, 2 * 8 * 8);
    }
    RemovePrivateFontFiles();
    ShutdownGraphics();
}

}  // namespace
