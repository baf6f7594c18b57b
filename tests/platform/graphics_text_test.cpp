#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/private_fonts.h"
#include "tests/platform/font_files.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

// Text pixels are pinned to Debian's IPA Gothic; ZANT_UPDATE_REFERENCE=1 rewrites the stored
// reference images from the current output.
namespace {
class Text : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(120, 40), 0); }
    void TearDown() override { ShutdownGraphics(); }
    uint32_t At(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }
    // The box holding every pixel that is not black; empty when none.
    void InkBox(int& x1, int& y1, int& x2, int& y2) {
        x1 = y1 = 1 << 30;
        x2 = y2 = -1;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                if (At(x, y) != 0xFF000000u)
                    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
};

TEST_F(Text, JapaneseFaceNamesResolveToIpaGothic) {
    ASSERT_TRUE(IsFontFaceInstalled("IPAGothic")) << "fonts-ipafont-gothic is needed";
    EXPECT_FALSE(IsFontFaceInstalled("No Such Face Anywhere"));
    for (const char* face : {"ＭＳ ゴシック", "Meiryo", "IPAGothic"}) {
        int font = CreateFontHandle(face, 16, 5, 0);
        ASSERT_GE(font, 0) << face;
        // IPA Gothic is monospaced: full-width characters take the size, half-width half of it.
        EXPECT_EQ(GetStringWidth("あいう", font), 48) << face;
        EXPECT_EQ(GetStringWidth("abc", font), 24) << face;
        EXPECT_EQ(GetStringWidth("", font), 0);
        DeleteFontHandle(font);
        EXPECT_EQ(GetStringWidth("abc", font), -1);
    }
    EXPECT_EQ(CreateFontHandle("ＭＳ ゴシック", 0, 5, 0), -1);
}

TEST_F(Text, DrawnGlyphsStayInTheLineBox) {
    int font = CreateFontHandle("ＭＳ ゴシック", 16, 5, 0);
    ASSERT_GE(font, 0);
    ASSERT_EQ(DrawString(10, 5, "日本語", 0xFFFFFF, font), 0);
    int x1, y1, x2, y2;
    InkBox(x1, y1, x2, y2);
    ASSERT_GE(x2, 0) << "nothing was drawn";
    EXPECT_GE(x1, 10);
    EXPECT_LT(x2, 10 + 48);
    EXPECT_GE(y1, 5);
    EXPECT_LT(y2, 5 + 16);
    // Without anti-aliasing every touched pixel has the full colour.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) EXPECT_TRUE(At(x, y) == 0xFF000000u || At(x, y) == 0xFFFFFFFFu);
}

TEST_F(Text, EdgeAndAntiAliasing) {
    int aa = CreateFontHandle("ＭＳ ゴシック", 20, 5, FontTypeAntiAliased);
    ASSERT_EQ(DrawString(0, 0, "あ", 0xFFFFFF, aa), 0);
    bool partial = false;
    for (uint32_t p : GetImagePixels(GetBackScreen())) partial |= (p & 255) > 0 && (p & 255) < 255;
    EXPECT_TRUE(partial);

    ClearDrawTarget();
    int edged = CreateFontHandle("ＭＳ ゴシック", 20, 5, FontTypeEdge, 2);
    ASSERT_EQ(DrawString(4, 4, "I", 0xFFFFFF, edged, 0xFF0000), 0);
    int white = 0, red = 0;
    for (uint32_t p : GetImagePixels(GetBackScreen())) white += p == 0xFFFFFFFFu, red += p == 0xFFFF0000u;
    EXPECT_GT(white, 0);
    EXPECT_GT(red, white) << "a 2-pixel edge surrounds the glyph";
}

TEST_F(Text, BoldAndBrokenText) {
    int thin = CreateFontHandle("ＭＳ ゴシック", 16, 5, 0);
    int bold = CreateFontHandle("ＭＳ ゴシック", 16, 9, 0);
    auto ink = [&](int font) {
        ClearDrawTarget();
        DrawString(0, 0, "木", 0xFFFFFF, font);
        int n = 0;
        for (uint32_t p : GetImagePixels(GetBackScreen())) n += p != 0xFF000000u;
        return n;
    };
    EXPECT_GT(ink(bold), ink(thin));
    // Broken UTF-8 draws replacement glyphs and never reads past the end.
    const std::string broken[] = {"\xE3\x81", "\xFF\xFE", "a\xC3", std::string("\0b", 2)};
    for (const std::string& s : broken) {
        EXPECT_EQ(DrawString(0, 0, s, 0xFFFFFF, thin), 0);
        EXPECT_GE(GetStringWidth(s, thin), 0);
    }
    // Font -1 is the default font.
    SetDefaultFont("ＭＳ ゴシック", 12, 5, 0);
    EXPECT_EQ(GetStringWidth("ab", -1), 12);
    EXPECT_EQ(GetFontSize(-1), 12);
    EXPECT_EQ(DrawString(0, 0, "x", 0xFFFFFF, 9999), -1);
}

TEST_F(Text, ScaledAndRotatedLines) {
    int font = CreateFontHandle("ＭＳ ゴシック", 16, 5, 0);
    ASSERT_TRUE(IsFontHandleValid(font));
    EXPECT_FALSE(IsFontHandleValid(-1));
    int x1, y1, x2, y2;
    ASSERT_EQ(DrawString(0, 0, "■", 0xFFFFFF, font), 0);
    InkBox(x1, y1, x2, y2);
    const int plainW = x2 - x1 + 1, plainH = y2 - y1 + 1;
    ASSERT_GT(plainW, 4);

    // Scale 2 x 1: the same glyph twice as wide, placed from the line's top left.
    ClearDrawTarget();
    ASSERT_EQ(DrawStringScaled(10, 0, 2.0, 1.0, "■", 0xFFFFFF, font), 0);
    InkBox(x1, y1, x2, y2);
    EXPECT_NEAR(x2 - x1 + 1, 2 * plainW, 1);
    EXPECT_NEAR(y2 - y1 + 1, plainH, 1);
    EXPECT_GE(x1, 10);

    // A quarter turn about the line's top left swaps width and height and puts the ink to the
    // left of the turning point.
    ClearDrawTarget();
    ASSERT_EQ(DrawStringRotated(60, 10, 0, 0, 1.0, 1.0, 3.14159265358979 / 2, "■", 0xFFFFFF, font), 0);
    InkBox(x1, y1, x2, y2);
    EXPECT_NEAR(x2 - x1 + 1, plainH, 1);
    EXPECT_NEAR(y2 - y1 + 1, plainW, 1);
    EXPECT_LE(x2, 60);
    EXPECT_GE(y1, 10);
    EXPECT_EQ(DrawStringScaled(0, 0, 0.0, 1.0, "x", 0xFFFFFF, font), 0);
}

TEST_F(Text, MatchesStoredReference) {
    int font = CreateFontHandle("ＭＳ ゴシック", 16, 5, FontTypeAntiAliased | FontTypeEdge, 1);
    ClearDrawTarget(0x203040);
    DrawString(4, 4, "ゲーム Test", 0xFFFFFF, font, 0x000000);
    SetDrawBlendMode(BlendMode::Alpha, 160);
    DrawString(4, 22, "文字 12", 0xFFD000, font, 0x800000);
    ASSERT_NO_FATAL_FAILURE(ExpectImageMatchesReference(GetBackScreen(), "platform/reference/graphics_text.png"));
}

// A text of one character is drawn through its glyph's own coverage; a line through a mask of
// all its glyphs. The two must give the same pixels: a trailing blank draws nothing but takes
// the line path.
TEST_F(Text, ALoneCharacterDrawsAsTheSameCharacterInALine) {
    struct Case {
        int type, edge;
        int x, y;  // partly outside the screen too
        BlendMode mode;
        int param;
        int bright;
    } cases[] = {
        {0, 0, 3, 3, BlendMode::None, 255, 255},
        {FontTypeAntiAliased, 0, 50, 10, BlendMode::Alpha, 160, 255},
        {FontTypeAntiAliased | FontTypeEdge, 2, -6, -5, BlendMode::Alpha, 255, 200},
        {FontTypeEdge, 3, 110, 28, BlendMode::Add, 200, 255},
        {FontTypeAntiAliased | FontTypeEdge, 1, 40, 4, BlendMode::Sub, 255, 255},
        {FontTypeAntiAliased | FontTypeEdge, 2, 70, 8, BlendMode::Mul, 180, 255},
        {FontTypeAntiAliased, 0, 20, 12, BlendMode::InvSrc, 255, 128},
    };
    for (const Case& c : cases) {
        const int font = CreateFontHandle("ＭＳ ゴシック", 20, 5, c.type, c.edge);
        ASSERT_GE(font, 0);
        std::vector<uint32_t> drawn[2];
        for (int line = 0; line < 2; ++line) {
            SetDrawBlendMode(BlendMode::None, 255);
            SetDrawBrightness(255, 255, 255);
            ClearDrawTarget(0x4080C0);
            SetDrawBlendMode(c.mode, c.param);
            SetDrawBrightness(c.bright, c.bright, c.bright);
            ASSERT_EQ(DrawString(c.x, c.y, line ? "字 " : "字", 0xF0E020, font, 0x802010), 0);
            drawn[line] = GetImagePixels(GetBackScreen());
        }
        const std::vector<uint32_t> background(drawn[0].size(), 0xFF4080C0u);
        EXPECT_NE(drawn[0], background) << "mode " << static_cast<int>(c.mode) << ": nothing was drawn";
        EXPECT_EQ(drawn[0], drawn[1]) << "mode " << static_cast<int>(c.mode) << " at " << c.x << "," << c.y;
        DeleteFontHandle(font);
    }
    SetDrawBlendMode(BlendMode::None, 255);
    SetDrawBrightness(255, 255, 255);
}

TEST_F(Text, GlyphsAreSharedByHandlesAndOutliveThem) {
    DeleteAllFontHandles();
    const size_t before = CountCachedGlyphs();
    int a = CreateFontHandle("ＭＳ ゴシック", 18, 5, FontTypeEdge, 2);
    int b = CreateFontHandle("Meiryo", 18, 5, FontTypeEdge, 2);
    EXPECT_EQ(CountFontHandles(), 2);
    ASSERT_EQ(DrawString(2, 2, "共有", 0xFFFFFF, a, 0x0000FF), 0);
    const std::vector<uint32_t> first = GetImagePixels(GetBackScreen());
    const size_t cached = CountCachedGlyphs();
    EXPECT_EQ(cached, before + 2);
    DeleteAllFontHandles();
    EXPECT_EQ(CountFontHandles(), 0);
    EXPECT_EQ(CountCachedGlyphs(), cached) << "deleting handles keeps the glyphs";
    ClearDrawTarget(0);
    int c = CreateFontHandle("", 18, 5, FontTypeEdge, 2);
    ASSERT_EQ(DrawString(2, 2, "共有", 0xFFFFFF, c, 0x0000FF), 0);
    EXPECT_EQ(CountCachedGlyphs(), cached) << "the same face and style reuse the cached glyphs";
    EXPECT_EQ(GetImagePixels(GetBackScreen()), first) << "Windows names and the empty name draw the same face";
    EXPECT_EQ(GetStringWidth("a", b), -1);
}

TEST_F(Text, CharactersAFaceLacksComeFromTheJapaneseFace) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!AddPrivateFontFile(dejavu)) GTEST_SKIP() << "DejaVu Sans is not installed";
    int latin = CreateFontHandle("DejaVu Sans", 20, 5, 0);
    ASSERT_GE(latin, 0);
    EXPECT_NE(GetStringWidth("a", latin), 10) << "Latin letters stay DejaVu's own";
    EXPECT_EQ(GetStringWidth("あ", latin), 20) << "kana come from IPA Gothic, full width";
    ASSERT_EQ(DrawString(0, 0, "あ", 0xFFFFFF, latin), 0);
    int x1, y1, x2, y2;
    InkBox(x1, y1, x2, y2);
    EXPECT_GT(x2 - x1, 10) << "a real glyph, not an empty box";
    DeleteFontHandle(latin);
    RemovePrivateFontFiles();
}

// A glyph that loads but is too large for FreeType to draw still moves the text on by its advance,
// so the characters after it keep their places.
TEST_F(Text, AGlyphTooLargeToDrawKeepsItsAdvance) {
    std::string font = ReadFileText(kMonospacedFont);
    ASSERT_FALSE(font.empty()) << "fonts-ipafont-gothic is needed";
    ASSERT_TRUE(RenameFontFamily(font, "IPAGothic", "OwnGothic"));
    // Each glyph 128 times its size: at 1024 pixels its outline reaches past what FreeType draws.
    ASSERT_TRUE(SetFontUnitsPerEm(font, 16));
    TempFolder folder;
    WriteFileText(folder.path() / "huge.ttf", font);
    ASSERT_TRUE(AddPrivateFontFile(folder.file("huge.ttf")));
    const int huge = CreateFontHandle("OwnGothic", 1024, 5, 0);
    ASSERT_GE(huge, 0);
    const int one = GetStringWidth("A", huge);
    EXPECT_GT(one, 1024) << "the glyph's advance, grown with it";
    EXPECT_EQ(GetStringWidth("AAA", huge), 3 * one);
    ClearDrawTarget(0);
    EXPECT_EQ(DrawString(0, 0, "A", 0xFFFFFF, huge), 0);
    DeleteFontHandle(huge);
    RemovePrivateFontFiles();
}
}  // namespace
