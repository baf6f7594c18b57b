// Text drawn by the engine compared with stored pictures (ZANT_UPDATE_REFERENCE=1 renews them).
#include "core/core_state.h"
#include "tests/screen/text_fixture.h"

namespace {

using TextFrames = TextTest;

TEST_F(TextFrames, PlainColoursSizesOutlinesShadowsAndAlignment) {
    StartScreen(200, 64);
    DrawAndCompare("Hello あいう\n漢字とABC", "text_plain.png");
    DrawAndCompare("\\c[1]赤\\c[2]緑\\c[3]青\\c[4]黄\\c[0]白", "text_colours.png");
    DrawAndCompare("\\f[12]小\\f[24]中\\f[40]大", "text_sizes.png");
    // Stays set for the alignment picture too, as StartScreen leaves the system state alone.
    g_CoreState.systemState.textEngineValue = 2;
    DrawAndCompare("\\E\\cE[2]縁取り\\N \\sh+\\cS[4]影つき", "text_outline_shadow.png");
    StartScreen(200, 96);
    DrawAndCompare("<C>中央\n長い行の文字\n<R>右", "text_alignment.png");
}

TEST_F(TextFrames, SmallGameShownDoubled) {
    // At scale 2 this screen shows 120 x 64 game pixels.
    StartScreen(240, 128, 2);
    DrawAndCompare("Hi あい\n\\c[3]二倍", "text_doubled.png");
}

TEST_F(TextFrames, RotatedAndScaledAsStringPicturesDrawIt) {
    StartScreen(220, 150);
    // Angle 0.3 and scale 1.5 reach the drawing pass only; DrawAndCompare lays out at scale 1, so
    // the line breaks and widths do not depend on them.
    DrawAndCompare("回転 abc\n\\c[2]二行目", "text_rotated.png", 0.3, 1.5, 30);
}

}  // namespace
