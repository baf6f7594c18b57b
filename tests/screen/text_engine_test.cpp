// The text engine over texts written by the text-code expansion: sizes, layout, reveal units,
// waits, alignment, culling and damaged tokens.
#include <string>
#include <vector>

#include "core/core_state.h"
#include "tests/screen/text_fixture.h"

namespace {

class TextEngine : public TextTest {};

// The upper limit is 128 on the screen, so 64 at scale 2. The lower limit depends on the data
// version: size 1 becomes 4 at version 320 but 7 at 219, and 4 is halved to 2 at scale 2. With
// platform 1 the size is also adjusted: 26 becomes 25 at scale 1, and 13 at scale 2 gives 25 / 2 =
// 12.
TEST_F(TextEngine, FontSizesAreClampedByScaleAndDataVersion) {
    struct Case {
        int scale, dataVersion, platform, size, want;
    } cases[] = {
        {1, 320, 2, 200, 128}, {2, 320, 2, 200, 64}, {1, 320, 2, 1, 4},     {1, 219, 2, 1, 7},
        {2, 320, 2, 1, 2},     {2, 219, 2, 100, 64}, {1, 219, 2, 129, 128}, {1, 320, 2, 1000000000, 128},
        {1, 320, 1, 8, 7},     {1, 320, 1, 26, 25},  {2, 320, 1, 5, 6},     {2, 320, 1, 13, 12},
    };
    for (const Case& c : cases) {
        // ClampFontSize receives only the size and reads the other inputs from these globals, so
        // they must be set before the call.
        g_ScreenScale = c.scale;
        g_GameInfo.Values[15] = static_cast<int16_t>(c.dataVersion);
        g_CoreState.runtime.osPlatformId = c.platform;
        EXPECT_EQ(ClampFontSize(c.size), c.want) << c.scale << " " << c.dataVersion << " " << c.size;
    }
}

TEST_F(TextEngine, LayoutMeasuresLinesFromTheTokensTheExpansionWrites) {
    // IPA Gothic is monospaced: a full-width character is as wide as the size, ASCII half of it.
    // Line gap: option byte 11 (6) scaled by the tile-size byte (32) / 32.
    struct Case {
        const char* source;
        // One entry per line. At size 24 the second line starts at 24 + 6 = 30, or at 24 + 20 = 44
        // when \space[20] replaces the gap. Mixed sizes add up, so \f[12]ab\f[36]c is 6 + 6 + 18 =
        // 30 wide and as tall as its largest size. \bx[10] moves only the later line, giving 22. A
        // text of tokens alone yields no line at all.
        std::vector<int> widths, tops, heights;
    } cases[] = {
        {"あいう", {72}, {0}, {24}},
        {"ab\nあ", {24, 24}, {0, 30}, {24, 24}},
        {"\\f[12]ab\\f[36]c", {30}, {0}, {36}},
        {"\\f+[6]あ", {30}, {0}, {30}},
        {"\\m[40]a", {12}, {0}, {40}},
        {"\\ax[100]a", {112}, {0}, {24}},
        {"a\\mx[20]a", {44}, {0}, {24}},
        {"\\ay[50]a", {12}, {50}, {24}},
        {"\\-[4]ab", {16}, {0}, {24}},
        {"a\\space[20]\nb", {12, 12}, {0, 44}, {24, 24}},
        {"\\bx[10]a\nb", {12, 22}, {0, 30}, {24, 24}},
        {"\\E a", {26}, {0}, {24}},
        {" a", {24}, {0}, {24}},
        {"<C>a\\\\b", {36}, {0}, {24}},
        {"\\c[1]\\E\\N\\A+\\A-\\>\\<", {}, {}, {}},
    };
    for (const Case& c : cases) {
        TextObject t = LaidOut(c.source);
        EXPECT_EQ(t.lineWidths, c.widths) << c.source;
        EXPECT_EQ(t.lineTops, c.tops) << c.source;
        EXPECT_EQ(t.lineHeights, c.heights) << c.source;
    }
}

TEST_F(TextEngine, MeasureGivesTheWidestLineAndTheLowestBottom) {
    // The lines are 24, 72 and 6 wide and start at 0, 30 and 60. The switch to size 12 comes after
    // the last break, so it does not lower that line's 24.
    TextObject t = Text("ab\nあいう\n\\f[12]x");
    int w = -1, h = -1;
    t.Measure(w, h);
    EXPECT_EQ(w, 72);
    EXPECT_EQ(h, 60 + 24) << "the line keeps the height it had at its break";
    // w and h still hold 72 and 84 here, so the zeros show that Measure writes both even when
    // there is no line.
    TextObject tokens = Text("\\c[2]");
    tokens.Measure(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(TextEngine, RevealCountsCharactersByUnitsAndTokensNotAtAll) {
    struct Case {
        const char* source;
        int units;
    } cases[] = {
        {"a", 1},    {"あ", 2},          {"\xF0\xA0\x80\x8B", 2}, {"\\c[2]", 0}, {"a\\c[1]あ\\f[30]\\sp[10]b", 4},
        {"\\\\", 0}, {"a\\.\\!\\^b", 2},
    };
    for (const Case& c : cases) {
        TextObject t = Text(c.source);
        t.revealPos = 1e6;
        t.showAll = true;
        // A wait code ends the pass, so one pass would stop inside the last text. Clearing both
        // waits by hand lets the next pass go on behind them.
        for (int pass = 0; pass < 4; ++pass) {
            t.Process(true, 0, 1.0, 1.0);
            t.keyWaitActive = false;
            t.waitFrames = 0;
        }
        // revealPos is compared with bytes less the uncounted ones. A three-byte あ leaves one byte
        // uncounted and a four-byte character two, so both count 2; the bytes of a token are all
        // uncounted.
        EXPECT_EQ(static_cast<int>(t.workText.size()) - t.uncountedBytes, c.units) << c.source;
    }
}

TEST_F(TextEngine, RevealStopsAtTheRevealedUnits) {
    TextObject t = Text("あいう");
    t.Process(false, 0, 1.0, 1.0);
    // Set after the layout pass because that pass can write revealSpeed itself, as the capped text
    // below shows. Three full-width characters are 6 units, so 6 / 2 = 3 updates.
    t.revealSpeed = 60;  // 2 units per update
    int updates = 0;
    while (!t.FullyRevealed()) {
        t.AdvanceReveal();
        ++updates;
    }
    EXPECT_EQ(updates, 3);
    // A speed token at byte 0 caps the first speed at 30 units per second.
    TextObject capped = Text("\\sp[600]abc");
    capped.Process(false, 0, 1.0, 1.0);
    EXPECT_EQ(capped.revealSpeed, 30.0);
    capped.revealPos = 100;
    // The drawing pass meets the token again and applies its full speed, lifting the cap.
    capped.Process(true, 0, 1.0, 1.0);
    EXPECT_EQ(capped.revealSpeed, 600.0);
    TextObject systemSpeed = LaidOut("\\sp[0]a");
    // Changed after the layout, so the 77 below can only come from the drawing pass: a speed token
    // of 0 takes the system's speed at that moment.
    g_CoreState.systemState.stringPictureSpeed = 77;
    systemSpeed.revealPos = 100;
    systemSpeed.Process(true, 0, 1.0, 1.0);
    EXPECT_EQ(systemSpeed.revealSpeed, 77.0);
}

TEST_F(TextEngine, TimedWaitHoldsSixteenUpdatesAndKeyWaitHoldsUntilCleared) {
    TextObject t = Text("あ\\.い");
    t.Process(false, 0, 1.0, 1.0);
    t.revealPos = 100;
    t.Process(true, 0, 1.0, 1.0);
    EXPECT_EQ(t.waitFrames, 16);
    const int stop = t.waitStopPos;
    // Processing and advancing alternate as in a running game. Sixteen rounds bring waitFrames
    // from 16 to 0, and the next pass then runs to the end of the text.
    for (int i = 0; i < 16; ++i) {
        t.Process(true, 0, 1.0, 1.0);
        EXPECT_LT(t.position, stop) << "the pass stops before the wait while it runs";
        t.AdvanceReveal();
    }
    EXPECT_EQ(t.waitFrames, 0);
    t.Process(true, 0, 1.0, 1.0);
    EXPECT_EQ(t.position, static_cast<int>(t.workText.size()));
    EXPECT_EQ(t.waitFrames, 0) << "the same wait does not start again";

    TextObject k = LaidOut("あ\\!い");
    k.revealPos = 100;
    k.Process(true, 0, 1.0, 1.0);
    ASSERT_TRUE(k.keyWaitActive);
    const double before = k.revealPos;
    k.AdvanceReveal();
    EXPECT_EQ(k.revealPos, before) << "no reveal during a key wait";
    // The passes and AdvanceReveal leave this flag set; the owner of the text has to clear it once
    // a key is pressed.
    k.keyWaitActive = false;
    k.Process(true, 0, 1.0, 1.0);
    EXPECT_FALSE(k.keyWaitActive);

    TextObject c = LaidOut("あ\\!い");
    c.choiceMode = true;
    c.revealPos = 100;
    c.Process(true, 0, 1.0, 1.0);
    EXPECT_FALSE(c.keyWaitActive) << "choices never wait for a key";

    TextObject a = LaidOut("あ\\^");
    a.revealPos = 100;
    a.Process(true, 0, 1.0, 1.0);
    EXPECT_TRUE(a.autoClose);
}

TEST_F(TextEngine, ColourCodesClampToTheTableAndNoOutlineColourIsBlack) {
    // The table has five rows, 0 to 4, so 99 is held at row 4. An edge colour of -1 is kept as no
    // colour and reads as black.
    TextObject t = LaidOut("\\c[99]a\\cE[-1]\\cS[3]");
    t.revealPos = 100;
    t.Process(true, 0, 1.0, 1.0);
    EXPECT_EQ(t.colorIndex, 4);
    EXPECT_EQ(t.ColorOrBlack(t.edgeColorIndex), 0);
    EXPECT_EQ(t.ColorOrBlack(t.shadowColorIndex), 0x4080FF) << "the author's number is the table row";
    TextObject empty = LaidOut("\\c[3]a");
    // Emptied between layout and drawing, so the colour lookup has no row to clamp to and must
    // fall back to 0.
    empty.colorTable.clear();
    empty.revealPos = 100;
    empty.Process(true, 0, 1.0, 1.0);
    EXPECT_EQ(empty.ColorOrBlack(empty.colorIndex), 0);
}

TEST_F(TextEngine, GlyphsFarOffScreenAreNotDrawnButStillAdvance) {
    // The screen is 480 high, so these place 24-pixel text wholly below and wholly above it. The
    // pen must still reach 3 * 24 = 72, or later glyphs would be misplaced.
    for (float y : {2000.0f, -200.0f}) {
        ClearDrawTarget(0);
        TextObject t = LaidOut("あいう");
        t.originY = y;
        t.revealPos = 100;
        t.Process(true, 0, 1.0, 1.0);
        EXPECT_EQ(t.penX, 72);
        for (uint32_t p : GetImagePixels(GetBackScreen())) ASSERT_EQ(p, 0xFF000000u) << y;
    }
}

// A font that can no longer draw is reported for a glyph on the screen, which is then skipped;
// one far off the screen is passed over without a report.
TEST_F(TextEngine, OnlyGlyphsOnTheScreenNeedTheirFont) {
    for (const auto& [y, reported] : {std::pair{2000.0f, false}, std::pair{4.0f, true}}) {
        TextObject t = LaidOut("あ");
        DeleteAllFontHandles();  // the cache still names the handles
        g_CoreState.runtime.lastErrorText.clear();
        t.originY = y;
        t.revealPos = 100;
        t.Process(true, 0, 1.0, 1.0);
        EXPECT_EQ(!g_CoreState.runtime.lastErrorText.empty(), reported)
            << y << ": " << g_CoreState.runtime.lastErrorText;
        // Without this the next round's layout would take the deleted handles from the cache.
        g_FontCache.Clear();
    }
}

TEST_F(TextEngine, DamagedTokensEndThePassOrAreSteppedOver) {
    // Cut tokens, unknown codes, length bytes past the end, a lone start byte and broken UTF-8.
    const std::string texts[] = {
        std::string("a\x01"),
        std::string("a\x01\x06\x02"),
        std::string("a\x01\x05\x03\x0e"),
        std::string("a\x01\x02\x08"
                    "b"),
        std::string("a\x01\xff\x2a"
                    "b"),
        std::string("a\x01\x00\x00"
                    "b",
                    5),
        std::string("\xe3\x81"),
        std::string("\xff\xfe"
                    "a"),
        std::string("a\x01\x04\x03\x10\x01"
                    "b"),
    };
    // The bytes go straight into text without ExpandTextCodes, since the expansion would not write
    // such tokens. Both passes must cope with them, because the layout reads the same bytes as the
    // drawing.
    for (const std::string& s : texts) {
        TextObject t;
        t.text = s;
        t.Process(false, 0, 1.0, 1.0);
        t.revealPos = 1e6;
        t.Process(true, 0, 1.0, 1.0);
        EXPECT_LE(t.position, static_cast<int>(s.size()));
        EXPECT_LE(t.uncountedBytes, static_cast<int>(s.size()));
    }
    TextObject unknown;
    // The literal is split because a hex escape takes in all hex digits after it: \x08b would be
    // one escape and the letter b would be lost.
    unknown.text = std::string(
        "a\x01\x02\x08"
        "b");
    unknown.Process(false, 0, 1.0, 1.0);
    EXPECT_EQ(unknown.lineWidths, std::vector<int>{24}) << "an unknown code is stepped over, both letters placed";
}

TEST_F(TextEngine, HugeSizesFromSystemValuesStayBounded) {
    // Both values are far above the limit and must be clamped before use; at scale 1 the line
    // height and the ruby size both end at 128.
    g_CoreState.systemState.defaultFontSize = 2000000000;
    g_CoreState.systemState.textObjectValue = 100000000;
    TextObject t = LaidOut("あ");
    EXPECT_EQ(t.lineHeights, std::vector<int>{128});
    EXPECT_EQ(t.rubySize, 128);
    // The cached lists must not grow with the size asked for.
    for (int face = 0; face < 5; ++face)
        for (auto& outline : g_FontCache.fontHandles[face])
            for (auto& list : outline) EXPECT_LE(list.size(), 1025u);
}

TEST_F(TextEngine, MegabyteTextLaysOutWithoutTrouble) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "あいうえお\\c[1]abc\n";
    TextObject t = Text(big);
    t.Process(false, 0, 1.0, 1.0);
    // There are 20000 breaks and 20000 lines, so the break at the very end opens no further line.
    EXPECT_EQ(t.lineTops.size(), 20000u);
    t.revealPos = 1e9;
    t.Process(true, 0, 1.0, 1.0);
    EXPECT_EQ(t.position, static_cast<int>(t.workText.size()));
}

}  // namespace
