// Pictures drawn into the back screen and compared with stored frames.
#include "core/core_state.h"
#include "world/world_state.h"
#include "screen/screen_state.h"
#include "tests/screen/picture_frame_fixture.h"

namespace {

TEST_F(PictureFrame, AnchorsAndZooms) {
    Show(1, At(2, 2, 0, 100));    // top-left at (2, 2)
    Show(2, At(48, 32, 1, 200));  // centred, doubled
    Show(3, At(94, 62, 4, 50));   // bottom-right corner at (94, 62), halved
    Show(4, At(20, 62, 6, 100));  // bottom-centre
    PictureShowArgs mirrored = At(70, 2, 0, 100);
    mirrored.zoomX = -100;  // a negative zoom mirrors leftward
    Show(5, mirrored);
    DrawFrame();
    Expect("pictures_anchors_zoom");
}

TEST_F(PictureFrame, RotationForOldAndNewData) {
    for (int version : {200, 300}) {
        g_GameInfo.Values[15] = static_cast<int16_t>(version);
        PictureShowArgs a = At(48, 32, 1, 200);
        a.angle = 300;  // 30 degrees
        a.zoomY = 100;  // old data rotates with one zoom
        Show(1, a);
        g_CoreState.systemState = Game_SystemState();
        DrawFrame();
        Expect(version < 230 ? "pictures_rotated_old" : "pictures_rotated");
    }
}

// Turned pictures stand by every anchor: turned by a tenth of a degree a picture covers the box it
// covers unturned, at any zoom; the frames show anchors 0-3 and 4-6 turned slightly and by 30
// degrees, each picture centred in a slot of 24 x 32 with a cross on its anchor point.
TEST_F(PictureFrame, TurnedPicturesStandByEveryAnchor) {
    g_GameInfo.Values[15] = 300;
    // The box of what was drawn over the ramp.
    auto drawnBox = [this]() {
        DrawFrame();
        int box[4] = {kWidth, -1, kHeight, -1};  // left, right, top, bottom
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (GetImagePixel(GetBackScreen(), x, y) != (0xFF303030u + (x / 8) * 0x080808u)) {
                    box[0] = std::min(box[0], x), box[1] = std::max(box[1], x);
                    box[2] = std::min(box[2], y), box[3] = std::max(box[3], y);
                }
        return std::vector<int>(box, box + 4);
    };
    for (int anchor = 0; anchor <= 6; ++anchor) {
        for (auto [zoomX, zoomY] : {std::pair{100, 100}, {150, 50}}) {
            SCOPED_TRACE(testing::Message() << "anchor " << anchor << " zoom " << zoomX << " x " << zoomY);
            PictureShowArgs a = At(48, 32, anchor, 100);
            a.zoomX = zoomX, a.zoomY = zoomY;
            Show(1, a);
            const std::vector<int> plain = drawnBox();
            g_ScreenState.pictureList.Clear(true);  // a new picture: no turn from the one before
            a.angle = 1;
            Show(1, a);
            EXPECT_EQ(drawnBox(), plain);
            g_ScreenState.pictureList.Clear(true);
        }
    }
    for (int angle : {1, 300}) {
        for (int group = 0; group < 2; ++group) {
            std::vector<std::pair<int, int>> points;
            for (int anchor = group * 4; anchor <= std::min(6, group * 4 + 3); ++anchor) {
                const int slot = anchor - group * 4;
                const int x = 24 * slot + 4 + static_cast<int>(PictureAnchorX(anchor) * 16);
                const int y = 16 + static_cast<int>(PictureAnchorY(anchor) * 16);
                PictureShowArgs a = At(x, y, anchor, 100);
                a.angle = angle;
                Show(1 + slot, a);
                points.push_back({x, y});
            }
            DrawFrame();
            for (auto [x, y] : points) {
                DrawBox(x - 2, y, x + 3, y + 1, 0xFF00FF, true);
                DrawBox(x, y - 2, x + 1, y + 3, 0xFF00FF, true);
            }
            Expect("pictures_turned_anchors_" + std::to_string(group * 4) + "_" + std::to_string(angle));
            g_ScreenState.pictureList.Clear(true);
        }
    }
}

TEST_F(PictureFrame, FourCornersAndBlendKinds) {
    PictureShowArgs quad = Image("c.png");
    int corners[8] = {4, 4, 40, 10, 8, 56, 44, 40};
    std::copy(corners, corners + 8, quad.corners);
    ShowPictureRange2(1, 1, quad);
    for (int kind = 0; kind < 5; ++kind) {
        PictureShowArgs a = At(50 + (kind % 3) * 15, 8 + (kind / 3) * 28, 0, 100);
        a.flags = kind;
        a.opacity = 200;
        Show(10 + kind, a);
    }
    DrawFrame();
    Expect("pictures_quad_blends");
}

TEST_F(PictureFrame, BrightnessFadingEraseAndToneBelowZero) {
    PictureShowArgs bright = At(4, 4, 0, 100);
    bright.color = 140 * 65536 + 140 * 256 + 140;  // +102: a second, additive pass
    Show(1, bright);
    PictureShowArgs dark = At(24, 4, 0, 100);
    dark.color = 60 * 65536 + 60 * 256 + 60;
    Show(2, dark);
    Show(3, At(44, 4, 0, 100)).Erase(10, 0, kKeepBrightnessBit);
    Frames(5);  // half faded
    g_GameInfo.Values[15] = 306;
    g_CoreState.systemState.screenTone[0] = -128;
    Show(-5, At(4, 36, 0, 100));  // below 0: under the tone
    Show(5, At(24, 36, 0, 100));  // above: not
    DrawFrame();
    Expect("pictures_brightness_fade_tone");
}

TEST_F(PictureFrame, CutPrefixCaptureAndMapFixedWrap) {
    Show(1, Image("<CUT/X4-12/Y0-8>c.png", 2, 2));
    DrawFrame();
    g_CoreState.systemState.screenCaptureRefresh = 1;
    PictureShowArgs capture = Image("<CUT/X0-32/Y0-24>c.png", 0, 0);
    capture.source = "<SCREENSHOT>";
    capture.zoomX = capture.zoomY = 50;
    Show(2, {capture}).xTarget = 60;
    g_WorldState.currentMap.mapData.settings.width = 8;  // 128 pixels, wider than the screen
    g_WorldState.currentMap.mapData.settings.height = 4;
    g_WorldState.currentMap.loopHorizontal = 1;
    g_WorldState.currentMap.viewX = 100 * 4;
    PictureShowArgs fixed = At(2, 40, 0, 100);
    fixed.flags = 256;            // map x 102
    Show(3, fixed).xTarget = 20;  // left at 20 - 100: wraps around to the right
    DrawFrame();
    Expect("pictures_cut_capture_wrap");
    EXPECT_EQ(FindPicture(3)->wrapOffsetX, 128);
}

TEST_F(PictureFrame, ExtremeZoomsDrawClippedOrNothing) {
    PictureShowArgs huge = At(48, 32, 1, 1000000);  // a million percent: clipped, not squeezed
    Show(1, huge);
    PictureShowArgs none = At(10, 10, 0, 0);
    Show(2, none);
    PictureShowArgs far = At(-2000000000, 10, 0, 100);
    Show(3, far);
    DrawFrame();
    // The 16-pixel cell zoomed 10,000 times is 160,000 pixels wide, centred on x 48: the seam
    // between its middle squares falls in the screen's middle. A box squeezed into a clamped
    // range (-20,000..20,000) would put the seam at x 0 and one square over the whole screen.
    auto at = [](int x) { return GetImagePixel(GetBackScreen(), x, 32); };
    EXPECT_TRUE(at(50) == 0xFFE0C020u || at(50) == 0xFF2060E0u) << std::hex << at(50);
    EXPECT_EQ(at(95), at(50));
    EXPECT_NE(at(30), at(60));
    EXPECT_EQ(at(1), at(30));
}

}  // namespace
