// Sized pictures drawn into the back screen: shapes, gradients and framed windows compared with
// stored frames, and sizes far past the screen drawn clipped.
#include "screen/picture_shape.h"

#include <climits>

#include "core/core_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "tests/screen/picture_fixture.h"
#include "tests/support/reference_image.h"

namespace {

constexpr int kW = 160, kH = 120;

class SizedPictures : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        ShutdownGraphics();
        SetFrameScreen(kW, kH, 16);
        ASSERT_EQ(StartGraphics(kW, kH), 0);
        // A 24 x 24 window image of 8 x 8 cells: yellow corners with a dark dot, blue edges with a
        // light stripe across them, and a centre with a red arrow pointing up on green.
        int image = CreateImage(24, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const int cx = x / 8, cy = y / 8, ix = x % 8, iy = y % 8;
                uint32_t c;
                if (cx != 1 && cy != 1) {
                    c = ix == 3 && iy == 3 ? 0xFF402000u : 0xFFE0C020u;
                } else if (cx == 1 && cy == 1) {
                    c = (ix == 3 || ix == 4) && iy >= 1          ? 0xFFE02020u
                        : iy <= 2 && std::abs(ix - 3.5) < 3 - iy ? 0xFFE02020u
                                                                 : 0xFF208040u;
                } else {
                    c = (cx == 1 ? ix == 0 : iy == 0) ? 0xFFC0E0FFu : 0xFF2040C0u;
                }
                SetImagePixel(image, x, y, c);
            }
        ASSERT_EQ(SaveImagePng(image, g_DataPath + "window.png"), 0);
        DeleteImage(image);
    }
    void DrawFrame() {
        SetDrawTarget(GetBackScreen());
        SetDrawBlendMode(BlendMode::None, 255);
        ClearDrawTarget(0x282838);
        for (PictureLayer layer : kPictureLayers) DrawPictures(layer);
    }
    void Expect(const std::string& name) {
        ExpectImageMatchesReference(GetBackScreen(), "screen/reference/" + name + ".png");
    }
    // A sized picture of w x h at (x, y) from a shape text or a window image.
    static PictureShowArgs Sized(const std::string& source, int x, int y, int w, int h,
                                 int color = kNeutralPictureColor) {
        PictureShowArgs a;
        a.kind = 4;
        a.source = source;
        a.x = x, a.y = y, a.columns = w, a.rows = h;
        a.color = color;
        return a;
    }
};

// Packed percentages: 100 keeps a channel, 0 removes it.
constexpr int kRed = 100 * 65536, kGreen = 100 * 256, kBlue = 100, kYellow = kRed + kGreen, kCyan = kGreen + kBlue;

TEST_F(SizedPictures, EveryShapeFilledAndOutlined) {
    Show(1, Sized("<SQUARE>", 4, 4, 30, 20, kRed));
    Show(2, Sized("<SQUARE>FRAME", 40, 4, 30, 20, kRed));
    Show(3, Sized("<CIRCLE>", 76, 4, 36, 24, kGreen));
    Show(4, Sized("<CIRCLE>FRAME", 118, 4, 36, 24, kGreen));
    Show(5, Sized("<TRI-UP>", 4, 34, 30, 24, kYellow));
    Show(6, Sized("<TRI-UP>FRAME", 40, 34, 30, 24, kYellow));
    Show(7, Sized("<LINE>", 76, 34, 36, 24, kCyan));
    Show(8, Sized("<LINE>FRAME", 118, 58, 36, -24, kCyan));  // a line stays a line of thickness 1
    // A line of negative width runs from its anchor point leftward; a thick one by its fill flag.
    Show(9, Sized("<LINE>", 70, 70, -60, 10, kBlue));
    Game_Picture& thick = Show(10, Sized("<LINE>", 90, 70, 60, 40));
    thick.shapeFill = 5;
    // Width 0 draws nothing, except a vertical line.
    Show(11, Sized("<SQUARE>", 20, 90, 0, 20, kRed));
    Show(12, Sized("<LINE>", 30, 90, 0, 25, kRed));
    // Anchored at the centre and zoomed: 20 x 10 at 200 % around (60, 100).
    PictureShowArgs centred = Sized("<CIRCLE>", 60, 100, 20, 10, kYellow + kBlue);
    centred.anchor = 1;
    centred.zoomX = centred.zoomY = 200;
    Show(13, centred);
    DrawFrame();
    Expect("shapes_filled_outlined");
    EXPECT_EQ(FindPicture(13)->GetProperty(2), 40);
    EXPECT_EQ(FindPicture(13)->GetProperty(3), 20);
}

TEST_F(SizedPictures, TriangleDirectionsAndGradients) {
    const char* directions[] = {"<TRI-DOWN>", "<TRI-LEFT>", "<TRI-RIGHT>", "<TRI-UP>"};
    for (int d = 0; d < 4; ++d) Show(1 + d, Sized(directions[d], 4 + d * 38, 4, 32, 24));
    Show(5, Sized("<GRADX-999-000>", 4, 34, 152, 36));
    Show(6, Sized("<GRADY-911-119>", 4, 74, 152, 42));
    DrawFrame();
    Expect("shapes_triangles_gradients");
    // White to black, one game pixel per stripe: stripe i of n = 152 is 255 - i x 255 / 152.
    auto red = [](int x) { return (GetImagePixel(GetBackScreen(), x, 50) >> 16) & 255; };
    EXPECT_EQ(red(4), 255u);
    EXPECT_EQ(red(4 + 76), static_cast<uint32_t>(255 - 76 * 255 / 152));
    EXPECT_EQ(red(155), static_cast<uint32_t>(255 - 151 * 255 / 152));
}

TEST_F(SizedPictures, FramedWindowsStretchedAndTiledWithATurnedCentre) {
    Show(1, Sized("window.png", 4, 4, 100, 60));  // the Part's example: 16 x 16 corners on 24 x 24 ...
    PictureShowArgs tiled = Sized("window.png", 108, 4, 48, 60);
    tiled.flags = 512;  // tile the edges and the centre
    Show(2, tiled);
    PictureShowArgs turned = Sized("window.png", 4, 68, 100, 48);
    turned.flags = 512;
    turned.angle = 300;  // only the tiled centre turns
    Show(3, turned);
    // Corners wider than the window: nothing between them; an image too small for nine cells:
    // nothing at all.
    Show(4, Sized("window.png", 110, 70, 12, 44));
    ASSERT_TRUE(picture_test::WriteTwoColourPng(g_DataPath + "tiny.png", 2, 2, 0xFF0000, 0x00FF00));
    Show(5, Sized("tiny.png", 128, 70, 28, 44));
    DrawFrame();
    Expect("framed_windows");
    // Stretched: the top edge cell fills the 84 pixels between the corners, its light first
    // column a tenth of them.
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 4 + 8, 4), 0xFFC0E0FFu);
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 4 + 8 + 9, 4), 0xFFC0E0FFu);
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 4 + 8 + 11, 4), 0xFF2040C0u);
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 4 + 92 - 1, 4), 0xFF2040C0u);
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 140, 90), 0xFF282838u);
}

TEST_F(SizedPictures, SmallGameShownDoubled) {
    g_ScreenScale = 2;  // an 80 x 60 game on the 160 x 120 screen
    Show(1, Sized("<GRADX-900-009>", 2, 2, 20, 10));
    PictureShowArgs tiled = Sized("window.png", 30, 2, 44, 28);
    tiled.flags = 512;
    Show(2, tiled);
    Show(3, Sized("<TRI-RIGHT>FRAME", 2, 16, 20, 14));
    Show(4, Sized("<LINE>", 2, 40, 70, 10));
    Show(5, Sized("window.png", 30, 32, 40, 26));
    DrawFrame();
    Expect("sized_pictures_doubled");
    // Each gradient stripe is one game pixel, two screen pixels wide.
    auto at = [](int x) { return GetImagePixel(GetBackScreen(), x, 10); };
    EXPECT_EQ(at(4), at(5));
    EXPECT_NE(at(5), at(6));
    EXPECT_EQ(at(6), at(7));
}

TEST_F(SizedPictures, WindowPiecesFollowTheirCells) {
    // The Part's example sizes: a 100 x 60 window from a 48 x 48 image has 16 x 16 corners, top and
    // bottom edges 68 wide, side edges 28 high and a 68 x 28 centre.
    int image = CreateImage(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            SetImagePixel(image, x, y, 0xFF000000u | static_cast<uint32_t>((x / 16) * 3 + y / 16 + 1));
    ASSERT_EQ(SaveImagePng(image, g_DataPath + "nine.png"), 0);
    DeleteImage(image);
    Show(1, Sized("nine.png", 10, 20, 100, 60));
    DrawFrame();
    auto cellAt = [](int x, int y) { return static_cast<int>(GetImagePixel(GetBackScreen(), x, y) & 255) - 1; };
    // Cell numbers here are column x 3 + row: 0 top-left, 3 top edge, 1 left edge, 4 centre.
    EXPECT_EQ(cellAt(10, 20), 0);
    EXPECT_EQ(cellAt(25, 35), 0);
    EXPECT_EQ(cellAt(26, 20), 3);
    EXPECT_EQ(cellAt(93, 20), 3);
    EXPECT_EQ(cellAt(94, 20), 6);
    EXPECT_EQ(cellAt(10, 36), 1);
    EXPECT_EQ(cellAt(10, 63), 1);
    EXPECT_EQ(cellAt(10, 64), 2);
    EXPECT_EQ(cellAt(26, 36), 4);
    EXPECT_EQ(cellAt(93, 63), 4);
    EXPECT_EQ(cellAt(109, 79), 8);
}

TEST_F(SizedPictures, ShapeTextsAreReadExactlyAndBadOnesReported) {
    g_CoreState.runtime.request.scene = SceneState::Run;  // reports are made (headless, none waits for a key)
    struct Case {
        const char* source;
        int kind, parameter, fill;  // kind -2: the picture is erased
        const char* reported;       // a piece of the report, or nullptr for none
    } cases[] = {
        {"<TRI-UP>", 3, 4, 1, nullptr},
        {"<TRI-LEFT>FRAME", 3, 2, 0, nullptr},
        {"<TRI-up>", 3, -1, 1, "<TRI-up>"},  // direction error: the triangle keeps no direction
        {"<LINE>FRAME", 1, -1, 1, nullptr},  // a line stays of thickness 1
        {"<GRADX-123-456>", 4, 123456, 1, nullptr},
        {"<GRADY-999-0001>", -2, 0, 0, "<GRADY-911-119>"},  // 16 bytes: no shape
        {"<SCREENSHOT>", -2, 0, 0, "<GRADY-911-119>"},      // not a shape text
        {"<square>", -2, 0, 0, "<GRADY-911-119>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        g_CoreState.runtime.lastErrorText.clear();
        g_ScreenState.pictureList.Clear(true);
        Game_Picture& p = Show(1, Sized(c.source, 10, 10, 20, 20));
        if (c.kind == -2) {
            EXPECT_EQ(p.GetProperty(9), 0);
        } else {
            EXPECT_EQ(p.GetProperty(9), 1);
            EXPECT_EQ(p.shapeKind, c.kind);
            EXPECT_EQ(p.shapeParameter, c.parameter);
            EXPECT_EQ(p.shapeFill, c.fill);
        }
        const std::string& errors = g_CoreState.runtime.lastErrorText;
        if (c.reported) EXPECT_NE(errors.find(c.reported), std::string::npos) << errors;
        else EXPECT_EQ(errors, "");
    }
    // The triangle without a direction draws nothing.
    g_CoreState.runtime.request.scene = SceneState::Reset;
    g_ScreenState.pictureList.Clear(true);
    DrawFrame();
    const std::vector<uint32_t> empty = GetImagePixels(GetBackScreen());
    Show(1, Sized("<TRI-up>", 10, 10, 20, 20));
    DrawFrame();
    EXPECT_EQ(GetImagePixels(GetBackScreen()), empty);
}

TEST_F(SizedPictures, SizesFarPastTheScreenDrawTheirVisiblePart) {
    PictureShowArgs window = Sized("window.png", -1000000, -1000000, 2000000000, 2000000000);
    window.flags = 512;
    window.angle = 450;
    PictureShowArgs zoomed = Sized("<SQUARE>FRAME", 20, 20, 10, 10);
    zoomed.zoomX = zoomed.zoomY = 2000000000;
    PictureShowArgs stretched = Sized("<GRADX-900-009>", 100, 120, 2000000000, 60);
    stretched.anchor = 4;  // bottom-right corner at (100, 120), the left edge 4 x 10^16 pixels away
    stretched.zoomX = stretched.zoomY = 2000000000;
    const PictureShowArgs cases[] = {
        stretched,
        Sized("<GRADX-900-009>", -1000000000, 0, 2000000000, 60),  // two billion stripes wide
        Sized("<GRADY-090-909>", 0, 60, 80, INT_MAX),
        Sized("<CIRCLE>FRAME", -1999999900, -999999940, 2000000000, 2000000000),  // its right end at (100, 60)
        Sized("<TRI-DOWN>", -1500000000, 100, 2000000000, 2000000000),
        Sized("<LINE>", -2000000000, 90, INT_MAX, 0),
        window,
        zoomed,
    };
    DrawFrame();
    const std::vector<uint32_t> empty = GetImagePixels(GetBackScreen());
    // Each is drawn from what reaches the screen only; a cost per stripe or per covered pixel
    // would not finish within the test's time limit.
    for (size_t i = 0; i < std::size(cases); ++i) {
        g_ScreenState.pictureList.Clear(true);
        Game_Picture& p = Show(1, cases[i]);
        if (p.shapeKind == 1) p.shapeFill = INT_MAX;  // the widest brush the kit draws
        DrawFrame();
        EXPECT_NE(GetImagePixels(GetBackScreen()), empty) << "case " << i << " drew nothing";
        if (i == 1) {
            // Pixel 0 shows stripe 10^9 of 2 x 10^9, half-way from red 255 to 0.
            EXPECT_EQ((GetImagePixel(GetBackScreen(), 0, 10) >> 16) & 255, 255u - 127u);
        }
    }
}

TEST_F(SizedPictures, LongChangesOfFarShapesKeepTheirArithmetic) {
    // Relative moves carry a right-anchored box past the int range; a move back over the longest
    // time then interpolates a distance times a frame count beyond 64 bits.
    PictureShowArgs a = Sized("<SQUARE>", 2000000000, 60, 40, 20);
    a.anchor = 4;
    Game_Picture& p = Show(1, a);
    PictureMoveArgs further;
    further.x = 2000000000;
    further.relative = true;
    p.MoveEx(further);
    p.MoveEx(further);  // x 6 x 10^9
    PictureMoveArgs back;
    back.x = 100;
    back.y = 60;
    back.time = INT_MAX;
    p.MoveEx(back);
    DrawFrame();
    // Hardly any of the time has passed: the box is still far right, off the screen.
    const std::vector<uint32_t> far = GetImagePixels(GetBackScreen());
    g_ScreenState.pictureList.Clear(true);
    DrawFrame();
    EXPECT_EQ(far, GetImagePixels(GetBackScreen()));
}

}  // namespace
