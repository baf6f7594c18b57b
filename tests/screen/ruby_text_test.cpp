// Ruby over its base text: spread and centred frames, the ruby colour and its fallback, the
// reveal for old and new data, and the ruby size clamp.
#include <algorithm>
#include <cstdlib>

#include "core/core_state.h"
#include "tests/screen/inline_fixture.h"

namespace {

constexpr uint32_t kRubyColour = 0x40E0E0;

class RubyText : public InlineTextTest {
protected:
    // The text with a colour table of `colours` rows, row 13 (when there) the ruby colour.
    static TextObject Ruby(const std::string& source, size_t colours = 14) {
        TextObject t = Text(source);
        t.colorTable.resize(colours, 0x808080);
        if (colours > 13) t.colorTable[13] = kRubyColour;
        return t;
    }
    static void Draw(TextObject& t, float x, float y, double reveal) {
        t.originX = x;
        t.originY = y;
        t.Process(false, 0, 1.0, 1.0);
        t.revealPos = reveal;
        t.Process(true, 0, 1.0, 1.0);
    }
    // Pixels of text drawn in `colour` over the background: each channel between the two, and
    // clearly away from the background (small glyphs are all edge, so few reach the colour).
    static int CountPixels(uint32_t colour, int belowY = 1 << 20) {
        int n = 0;
        int w = 0, h = 0;
        GetImageSize(GetBackScreen(), w, h);
        const std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
        for (int i = 0; i < std::min(belowY, h) * w; ++i) {
            const uint32_t pixel = pixels[i];
            bool between = true, away = false;
            for (int shift : {0, 8, 16}) {
                const int p = pixel >> shift & 0xFF, c = colour >> shift & 0xFF, b = 0x20;
                between = between && p >= std::min(b, c) - 2 && p <= std::max(b, c) + 2;
                away = away || std::abs(p - b) >= 16;
            }
            n += between && away;
        }
        return n;
    }
    static void ClearScreen() {
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0x202020);
    }
};

TEST_F(RubyText, SpreadOverAWideBaseCentredOverANarrowOne) {
    StartScreen(260, 48);
    ClearScreen();
    // Two base characters under four ruby characters: spread; one under five: centred and
    // overhanging; the colour before the construct comes back after it; without "," the rest
    // of the text is base.
    TextObject t = Ruby("\\r[漢字,かんじ]と\\c[1]\\r[字,あいうえお]の\\r[ABC]");
    Draw(t, 4, 16, 1e6);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/ruby_spread_centred.png");
}

TEST_F(RubyText, RevealedPerCharacterForNewDataAndAtOnceForOld) {
    StartScreen(160, 160);
    ClearScreen();
    // New data: the base character by character, the ruby once its whole base is shown.
    for (int row = 0; row < 4; ++row) {
        TextObject t = Ruby("\\r[漢字,かんじ]あ");
        Draw(t, 4, 8 + 36 * row, std::vector<double>{1, 4, 5, 6}[row]);
    }
    g_GameInfo.Values[15] = 229;
    TextObject old = Ruby("\\r[漢字,かんじ]あ");
    Draw(old, 90, 8, 1);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/ruby_reveal.png");
    EXPECT_GE(old.revealPos, 13) << "the old reveal jumps over the construct";
}

TEST_F(RubyText, ColourRowThirteenOrBlackWhenTheTableIsShorter) {
    StartScreen(120, 48);
    for (const auto& [rows, ruby] : {std::pair<size_t, uint32_t>{14, kRubyColour}, {5, 0x000000}}) {
        ClearScreen();
        TextObject t = Ruby("\\c[2]\\r[漢字,かんじ]", rows);
        Draw(t, 4, 16, 1e6);
        // The base starts at y 16: above it is only ruby.
        EXPECT_GT(CountPixels(ruby, 16), 5) << rows << " rows";
        if (rows < 14) {
            EXPECT_EQ(CountPixels(kRubyColour, 16), 0);
        }
    }
}

TEST_F(RubyText, RubySizeGoesThroughTheFontSizeClamp) {
    StartScreen(120, 48);
    for (int size : {100000000, -5, 0}) {
        g_CoreState.systemState.textObjectValue = size;
        ClearScreen();
        TextObject t = Ruby("\\r[漢字,かんじ]");
        t.Process(false, 0, 1.0, 1.0);
        t.rubySize = size;  // as an owner might set it between passes
        t.revealPos = 1e6;
        t.Process(true, 0, 1.0, 1.0);
        for (const auto& byFace : g_FontCache.fontHandles)
            for (const auto& byEdge : byFace)
                for (const auto& list : byEdge) EXPECT_LE(list.size(), 200u) << size;
        EXPECT_GT(CountPixels(kRubyColour), 0) << size;
    }
    EXPECT_TRUE(ErrorLog().empty()) << ErrorLog();
}

}  // namespace
