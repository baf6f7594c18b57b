// Icons and inline images in text: frames compared with stored pictures (ZANT_UPDATE_REFERENCE=1
// renews them), the pen, the line height, the reveal and the reports of missing files.
#include <filesystem>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/string_utils.h"
#include "screen/inline_image_options.h"
#include "tests/screen/inline_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

class InlineImages : public InlineTextTest {
protected:
    // A new screen takes the images with it: the icons and cached images are made again.
    void Screen(int width, int height, int scale = 1) {
        StartScreen(width, height, scale);
        ReleaseCachedGraphics();
        LoadIconList();
    }
    void SetUp() override {
        InlineTextTest::SetUp();
        WriteIcon("BasicData/icon001.png", 24);
        WriteIcon("sheet.png", 32);
        // Four frames of 16 x 16 side by side: red, green, blue, yellow, each with a dark dot.
        WritePng("anim.png", 64, 16, [](int x, int y) -> uint32_t {
            static const uint32_t frames[4] = {0xFFE03030, 0xFF30C030, 0xFF3050E0, 0xFFE0D030};
            return (x % 16 == 4 && y == 4) ? 0xFF000000 : frames[x / 16];
        });
        WritePng("tall.png", 10, 40, [](int, int y) -> uint32_t { return 0xFF000000u | (y * 6) << 16 | 0x80; });
        LoadIconList();
    }
};

TEST_F(InlineImages, IconsAtFullAndHalfScaleSmoothAndNearest) {
    Screen(200, 64);
    SetDrawSampling(1);  // smooth, as a picture may draw: \iS keeps its icon sharp
    // 9999 and 2 are no icons: they draw nothing and leave the pen where it is.
    DrawAndCompare("字\\i[1]字\\isize[50]\\i[1]\\iS[1]\\isize[100]\\i[9999]\\i[2]字\\iS[1]", "inline_icons.png");
    EXPECT_EQ(GetDrawSampling(), 1) << "the sampling comes back after a nearest-neighbour icon";
}

TEST_F(InlineImages, CutDividedAndTallImagesOnTheLine) {
    Screen(240, 72);
    // The cut of 0-99 is larger than the image and keeps its size; piece 3 of 2 x 2 is the
    // lower left one; the tall image raises the line, and what follows it sits on the new bottom.
    DrawAndCompare(
        "あ\\img[<CUT/X4-20/Y4-20>sheet.png]\\img[<CUT/X0-99/Y0-99>sheet.png]"
        "\\img[<DIV/X0002/Y0002/0003>sheet.png]\\imgS[tall.png]い",
        "inline_cut_div.png");
}

TEST_F(InlineImages, RotatedAndScaledWithTheText) {
    Screen(220, 150);
    DrawAndCompare("回\\i[1]\\img[<CUT/X0-16/Y0-16>sheet.png]転\n\\iS[1]二行", "inline_rotated.png", 0.3, 1.5, 30);
}

TEST_F(InlineImages, SmallGameShownDoubled) {
    Screen(240, 96, 2);
    DrawAndCompare("Hi\\i[1]\\isize[50]\\iS[1]あ", "inline_doubled.png");
}

TEST_F(InlineImages, DoubleResolutionFontMode) {
    // A small game shown doubled, its glyphs made at the screen's size and drawn at half scale.
    Screen(240, 128, 2);
    g_FontCache.fontResolutionPercent = 200;
    DrawAndCompare("字\\i[1]字\\isize[50]\\iS[1]字\n\\img[<CUT/X0-16/Y0-16>sheet.png]字",
                   "inline_double_resolution.png");
    g_FontCache.fontResolutionPercent = 100;
}

TEST_F(InlineImages, AnimationFollowsTheFrameCounter) {
    Screen(64, 40);
    auto frameAt = [&](int elapsed) {
        g_CoreState.systemState.elapsedFrames = elapsed;
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0x202020);
        TextObject t = Text("\\img[<ANIME/X0004/Y0001/0015>anim.png]");
        t.Process(false, 0, 1.0, 1.0);
        t.revealPos = 1e6;
        t.Process(true, 0, 1.0, 1.0);
        return GetImagePixel(GetBackScreen(), 10, 10) & 0xFFFFFF;
    };
    frameAt(0);
    const int handles = CountImageHandles();
    const uint32_t red = 0xE03030, green = 0x30C030, blue = 0x3050E0, yellow = 0xE0D030;
    const std::pair<int, uint32_t> cases[] = {{0, red},     {14, red},    {15, green}, {29, green},    {30, blue},
                                              {45, yellow}, {59, yellow}, {60, red},   {9999990, blue}};
    for (const auto& [elapsed, colour] : cases) EXPECT_EQ(frameAt(elapsed), colour) << "frame " << elapsed;
    g_CoreState.systemState.elapsedFrames = 15;
    frameAt(15);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/inline_anime_frame15.png");
    EXPECT_EQ(CountImageHandles(), handles) << "each frame's sub-image is released";
}

TEST_F(InlineImages, PenLineHeightAndRevealUnits) {
    struct Case {
        const char* source;
        int width, height;
    };
    const Case cases[] = {
        {"\\i[1]", 24, 24},
        {"\\isize[50]\\i[1]", 12, 12},  // a line is as tall as what stands on it
        {"\\i[9999]\\i[2]", 0, 0},      // no icon: no advance, no line
        {"あ\\img[tall.png]", 34, 40},
        {"\\img[<CUT/X4-20/Y4-20>sheet.png]", 16, 16},
        {"\\img[<DIV/X0002/Y0002/0009>sheet.png]", 16, 16},
        {"\\img[<CUT/X20-4/Y0-8>sheet.png]", 0, 0},  // an empty cut places nothing
    };
    for (const Case& c : cases) {
        TextObject t = LaidOut(c.source);
        int w = 0, h = 0;
        t.Measure(w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.width, c.height)) << c.source;
    }
    // An icon counts three units, an image its file text and bracket ("tall.png]": 9).
    for (const auto& [source, units] : {std::pair<const char*, int>{"\\i[1]あ", 5}, {"\\img[tall.png]あ", 11}}) {
        TextObject t = LaidOut(source);
        t.revealPos = units - 1;
        t.Process(true, 0, 1.0, 1.0);
        EXPECT_FALSE(t.FullyRevealed()) << source;
        t.revealPos = units;
        t.Process(true, 0, 1.0, 1.0);
        EXPECT_TRUE(t.FullyRevealed()) << source;
    }
}

TEST_F(InlineImages, MissingOrDamagedImageDrawsNothingAndIsReportedOncePerPass) {
    Screen(64, 40);
    WritePng("bad.png", 4, 4, [](int, int) -> uint32_t { return 0xFFFFFFFF; });
    std::filesystem::resize_file(g_DataPath + "bad.png", 40);
    // Another image is cached first: a missing one must not show it in its place.
    ASSERT_TRUE(LoadGraphicFile(1, 1, 0, "sheet.png"));
    struct Case {
        const char* name;
        const wchar_t* message;  // the report's first line
    };
    const Case cases[] = {
        {"gone.png", L"【エラー】\\i,\\iS,\\img,\\imgSで指定されたファイルが見つかりません！"},
        {"bad.png", L"【アクセスエラー】ファイルにアクセスできませんでした。 "},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder_->path() / "Game_ErrorLog.txt");
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0x202020);
        const std::string name = c.name;
        TextObject t = Text("\\img[" + name + "]\\imgS[" + name + "]\\img[<ANIME/X0002/Y0001/0001>" + name + "]");
        t.errorCommonEvent = 3;
        t.errorLine = 7;
        t.Process(false, 0, 1.0, 1.0);
        t.revealPos = 1e6;
        t.Process(true, 0, 1.0, 1.0);
        int inked = 0;
        for (uint32_t pixel : GetImagePixels(GetBackScreen())) inked += (pixel & 0xFFFFFF) != 0x202020u;
        EXPECT_EQ(inked, 0) << name;
        // Layout and draw pass: one report each.
        const std::string log = ErrorLog();
        EXPECT_EQ(CountOccurrences(log, TranslateMessageUtf8(c.message)), 2) << name << ": " << log;
        if (name == "gone.png") {
            EXPECT_EQ(CountOccurrences(log, FormatString(TranslateMessageUtf8(L"コモンEv %d "), 3) +
                                                FormatString(TranslateMessageUtf8(L"行 %d 】"), 7)),
                      2)
                << "the report names where the text came from: " << log;
        }
    }
}

}  // namespace

namespace {

TEST(InlineImageOptionsText, PrefixesAndMalformedOptions) {
    using O = InlineImageOptions;
    struct Case {
        const char* text;
        O::Mode mode;
        std::vector<int> numbers;  // cut: x1 x2 y1 y2; else columns rows wait-or-piece
        const char* name;
    };
    const Case cases[] = {
        {"face.png", O::kWhole, {}, "face.png"},
        {"<CUT/X4-20/Y8-30>a.png", O::kCut, {4, 20, 8, 30}, "a.png"},
        {"<CUT/X20-4/Y0-8>a.png", O::kCut, {20, 4, 0, 8}, "a.png"},  // read as written
        {"<ANIME/X0004/Y0001/0015>b.png", O::kAnimation, {4, 1, 15}, "b.png"},
        {"<ANIME/X0000/Y-003/0000>b.png", O::kAnimation, {1, 1, 1}, "b.png"},  // below 1 becomes 1
        {"<DIV/X2/Y2/3>c.png", O::kDivision, {2, 2, 3}, "c.png"},
        {"<DIV/Xab/Ycd/ef>c.png", O::kDivision, {1, 1, 1}, "c.png"},  // no digits
        {"<CUT/X1-2/Y3-4>", O::kCut, {1, 2, 3, 4}, ""},
        {"<CUT/X1-2/Y3-4 a.png", O::kWhole, {}, "<CUT/X1-2/Y3-4 a.png"},  // no ">"
        {"<CUT/X1/Y3-4>a.png", O::kWhole, {}, "<CUT/X1/Y3-4>a.png"},      // no "-" before "/Y"... found later
        {"<DIV/X2/Y2>", O::kWhole, {}, "<DIV/X2/Y2>"},                    // too short
        {"<ANIME/X99999999999/Y1/1>d.png", O::kAnimation, {2147483647, 1, 1}, "d.png"},
        {"<cut/X1-2/Y3-4>a.png", O::kWhole, {}, "<cut/X1-2/Y3-4>a.png"},  // prefixes are exact
    };
    for (const Case& c : cases) {
        const O o = ParseInlineImageOptions(c.text);
        EXPECT_EQ(o.mode, c.mode) << c.text;
        EXPECT_EQ(o.fileName, c.name) << c.text;
        const std::vector<int> numbers = c.mode == O::kCut     ? std::vector<int>{o.x1, o.x2, o.y1, o.y2}
                                         : c.mode == O::kWhole ? std::vector<int>{}
                                                               : std::vector<int>{o.columns, o.rows, o.waitOrPiece};
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
}

}  // namespace
