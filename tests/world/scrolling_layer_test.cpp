/*
 * Checks how the panorama and the fog get their image, speeds and parallax, how they scroll, and
 * what ends up on the screen. A layer is chosen either by a setting text with its pending flag or
 * by a number naming a row of the system database; the next draw takes the choice in and writes
 * name, speeds and number back to the system state. The scroll updates then move the layer's
 * offset, counted in eighths of a pixel and wrapped at the image size, and the draw functions
 * paint from it. The tests read pixels of the back screen, compare whole frames with reference
 * images, and look in the error log for reports. Settings, view and shake live in globals, so the
 * fixture prepares and restores them around each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "world/current_map.h"
#include "world/map_drawing.h"
#include "world/map_tile_renderer.h"
#include "world/world_state.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/opaque_colours.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_tile.h"

namespace {

// Wrap limits follow from this size: an image as large as the screen wraps at 8 * 96 = 768 across
// and 8 * 72 = 576 down.
constexpr int kScrollScreenW = 96, kScrollScreenH = 72;

// The panorama: four coloured quarters with a white cross at the image's top-left corner, so
// that every piece of the wrap shows where it came from.
uint32_t SkyPixel(int x, int y, int w, int h) {
    // Tested before the quarters, so the three-pixel white edges win over the colour beneath them.
    // In a 96x72 image the right half starts at column 48 and the bottom half at row 36.
    if (x < 3 || y < 3) return 0xFFFFFFFFu;
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom) return 0xFF3060C0u;
    if (right && !bottom) return 0xFF30C060u;
    if (!right) return 0xFFC09030u;
    return 0xFF9030C0u;
}

class ScrollingLayerTest : public ::testing::Test {
protected:
    // The order matters: the old folders are saved before they are replaced, and WriteImage needs
    // running graphics, the new data path and an existing Data folder.
    void SetUp() override {
        SetFrameScreen(kScrollScreenW, kScrollScreenH, kTile);
        ASSERT_EQ(StartGraphics(kScrollScreenW, kScrollScreenH), 0);
        StartFreshFrame();
        saved_ = {g_ExeFolder, g_DataPath, g_SoftMode};
        g_SoftMode = 0;
        g_ExeFolder = temp_.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(temp_.path() / "Data");
        WriteImage("sky.png", kScrollScreenW, kScrollScreenH, SkyPixel);
        WriteImage("small.png", 40, 30, SkyPixel);
        WriteImage("mist.png", 16, 16, [](int, int, int, int) { return 0xFF404040u; });
        g_WorldState.currentMap.mapData.settings.width = 20;
        g_WorldState.currentMap.mapData.settings.height = 15;
        g_WorldState.currentMap.zoomCenterX = kScrollScreenW / 2,
        g_WorldState.currentMap.zoomCenterY = kScrollScreenH / 2;
    }
    // Cached images are released while graphics is still running. The database is put back because
    // SetLayerRow resizes and fills the global one.
    void TearDown() override {
        ReleaseCachedGraphics();
        g_DataState.systemDatabase = savedDatabase_;
        EndFreshFrame();
        ShutdownGraphics();
        g_ExeFolder = saved_.exe, g_DataPath = saved_.data, g_SoftMode = saved_.softMode;
        screen_.Restore();
    }

    // Calls paint(x, y, w, h) for each pixel and saves the result as a PNG in the test's data
    // folder, where the layers look for it by name. The image handle is only needed for saving and
    // is deleted here.
    template <class Paint>
    void WriteImage(const std::string& name, int w, int h, Paint paint) {
        const int image = CreateImage(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) SetImagePixel(image, x, y, paint(x, y, w, h));
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // The system database's type 13 with one row: image name, speed X, speed Y, parallax.
    static void SetLayerRow(int row, const std::string& name, int speedX, int speedY, int parallax) {
        g_DataState.systemDatabase.types.resize(14);
        DatabaseTypeTable& type = g_DataState.systemDatabase.types[13];
        // Field 0 is held in the row's string list and fields 1 to 3 in its number list, which is
        // why the empty row below has one string and three numbers.
        type.slotKinds = {2000, 1000, 1001, 1002};
        DatabaseRow empty;
        empty.numbers = {0, 0, 0};
        empty.strings = {std::string()};
        // Rows are only added, never cut, so a test can set several. Setting row 2 in an empty
        // table makes rows 0 to 2, with the first two left empty.
        if (static_cast<int>(type.rows.size()) <= row) type.rows.resize(static_cast<size_t>(row) + 1, empty);
        g_DataState.systemDatabase.WriteString(13, row, 0, name);
        g_DataState.systemDatabase.WriteNumber(13, row, 1, speedX);
        g_DataState.systemDatabase.WriteNumber(13, row, 2, speedY);
        g_DataState.systemDatabase.WriteNumber(13, row, 3, parallax);
    }
    // A panorama set by its setting text, as an event command writes it.
    static void SetPanoramaText(const std::string& text) {
        // Storing the text changes nothing yet. The pending flag makes the next draw, or a direct
        // call of the apply function, read it and clear the flag.
        g_CoreState.systemState.panoramaSetting = text;
        g_CoreState.runtime.layers.panoramaPending = 1;
    }
    static void SetFogText(const std::string& text) {
        g_CoreState.systemState.fogSetting = text;
        g_CoreState.runtime.layers.fogPending = 1;
    }
    // Draws the fog last, as it has to blend over the panorama. The target is cleared first, so
    // where no layer paints, the pixel stays black.
    void DrawBoth() {
        ClearDrawTarget(0);
        DrawPanorama(panorama_);
        DrawFog(fog_);
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }
    std::string Log() const { return ReadFileText(temp_.path() / "Game_ErrorLog.txt"); }

    struct Saved {
        std::string exe, data;
        int softMode;
    } saved_;
    // Copied while the fixture is constructed, which is before SetUp and any SetLayerRow call.
    Database savedDatabase_ = g_DataState.systemDatabase;
    TempFolder temp_;
    SavedFrameScreen screen_;
    ScrollingLayer panorama_, fog_;
};

TEST_F(ScrollingLayerTest, SettingTextsGiveNameSpeedsAndParallax) {
    struct Case {
        std::string text;
        int speedX, speedY, parallax;
    };
    for (bool fog : {false, true}) {
        // Lines after the name are speed X, speed Y and parallax, with either kind of line end. A
        // missing line keeps the earlier value, so "sky.png\n8" leaves 5 and 7; a line that is no
        // number counts as 0; parallax is held within -999 to 999.
        for (const Case& c : {Case{"sky.png\n16\n-8\n2", 16, -8, 2}, Case{"sky.png\r\n16\r\n-8\r\n2\r\n", 16, -8, 2},
                              Case{"sky.png\n8", 8, 5, 7}, Case{"sky.png\n1\n2\n5000", 1, 2, 999},
                              Case{"sky.png\n1\n2\n-5000", 1, 2, -999}, Case{"sky.png\n x\n+3", 0, 3, 7}}) {
            Game_SystemState& s = g_CoreState.systemState;
            int32_t& speedY = fog ? s.fogSpeedY : s.panoramaSpeedY;
            int32_t& parallax = fog ? s.fogParallax : s.panoramaParallax;
            // Values that differ from those in the texts show whether a missing line really left
            // its field alone.
            speedY = 5, parallax = 7;
            ScrollingLayer layer;
            if (fog) {
                SetFogText(c.text);
                ApplyFogSetting(layer);
            } else {
                SetPanoramaText(c.text);
                ApplyPanoramaSetting(layer);
            }
            // Only the name stays in the setting once it is applied, and the number becomes -2,
            // the mark of a layer chosen by text.
            EXPECT_EQ(fog ? s.fogSetting : s.panoramaSetting, "sky.png") << c.text;
            EXPECT_EQ(fog ? s.fogNumber : s.panoramaNumber, -2) << c.text;
            EXPECT_EQ(fog ? s.fogSpeedX : s.panoramaSpeedX, c.speedX) << c.text;
            EXPECT_EQ(speedY, c.speedY) << c.text;
            EXPECT_EQ(parallax, c.parallax) << c.text;
            EXPECT_EQ(layer.shownNumber, -2);
            EXPECT_EQ(layer.layerImageWidth, kScrollScreenW);
            EXPECT_EQ(fog ? g_CoreState.runtime.layers.fogPending : g_CoreState.runtime.layers.panoramaPending, 0);
        }
    }
    EXPECT_TRUE(Log().empty()) << Log();
}

TEST_F(ScrollingLayerTest, NumbersSelectRowsOfTheSystemDatabase) {
    SetLayerRow(2, "sky.png", 16, -8, 2);
    g_CoreState.systemState.panoramaNumber = 2;
    DrawPanorama(panorama_);
    EXPECT_EQ(panorama_.shownNumber, 2);
    EXPECT_EQ(g_CoreState.systemState.panoramaSetting, "sky.png");
    EXPECT_EQ(g_CoreState.systemState.panoramaSpeedX, 16);
    EXPECT_EQ(g_CoreState.systemState.panoramaSpeedY, -8);
    EXPECT_EQ(g_CoreState.systemState.panoramaParallax, 2);
    // The change makes the first scroll step at once.
    EXPECT_EQ(panorama_.layerOffsetX, 16);
    // Moving up by 8 eighths from 0 would give -8, which wraps to 576 - 8 = 568.
    EXPECT_EQ(panorama_.layerOffsetY, 8 * kScrollScreenH - 8);
    // With the image two pixels right and one up, this pixel shows image pixel (38, 31), still in
    // the top left quarter.
    EXPECT_EQ(Pixel(40, 30), 0xFF3060C0u);
    EXPECT_EQ(Pixel(0, 30), 0xFF30C060u);  // two pixels right: the right quarter wraps in at the left
    // -1 shows nothing and empties the text.
    g_CoreState.systemState.panoramaNumber = -1;
    DrawBoth();
    EXPECT_EQ(g_CoreState.systemState.panoramaSetting, "");
    EXPECT_EQ(Pixel(40, 30), kBlack);
    EXPECT_TRUE(Log().empty()) << Log();
}

TEST_F(ScrollingLayerTest, MissingAndSmallImagesAreReported) {
    SetLayerRow(3, "gone.png", 0, 0, 0);
    g_CoreState.systemState.fogNumber = 3;
    DrawBoth();
    const std::string byNumber = Log();
    DrawBoth();
    EXPECT_EQ(Log(), byNumber) << "a number that failed is not tried again every frame";
    // The number is recorded as shown even though its image failed to load. That is what stops the
    // next draw from loading and reporting it again.
    EXPECT_EQ(fog_.shownNumber, 3);
    EXPECT_EQ(fog_.layerGraphic, -1);
    EXPECT_EQ(g_CoreState.systemState.fogSetting, "");
    EXPECT_NE(byNumber.find("gone.png"), std::string::npos) << byNumber;

    SetPanoramaText("missing.png\n4");
    DrawBoth();
    EXPECT_EQ(panorama_.layerGraphic, -1);
    EXPECT_EQ(g_CoreState.systemState.panoramaNumber, -1) << "a failed setting leaves the number";
    EXPECT_NE(Log().find("missing.png"), std::string::npos);
    EXPECT_EQ(Pixel(40, 30), kBlack);

    // Smaller than the screen: reported with its size and the screen's, and shown all the same.
    SetPanoramaText("small.png");
    DrawBoth();
    EXPECT_NE(Log().find("40"), std::string::npos);
    EXPECT_NE(Log().find("96x72"), std::string::npos) << Log();
    EXPECT_EQ(Pixel(10, 10), 0xFF3060C0u);
    // Neither a missing nor an undersized image asks for another scene: the game keeps running
    // after the report.
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
}

TEST_F(ScrollingLayerTest, ScrollFollowsSpeedFrameStepAndParallax) {
    SetPanoramaText("sky.png\n8\n0\n0");
    SetFogText("sky.png\n8\n0\n0");
    DrawBoth();
    const int w8 = 8 * kScrollScreenW;
    UpdatePanoramaScroll(panorama_), UpdateFogScroll(fog_);
    // After a setting text the first draw leaves the offset at 0, so this update brings it to 8. A
    // layer chosen by number has already made a step in its first draw.
    EXPECT_EQ(panorama_.layerOffsetX, 8);  // one pixel per update
    EXPECT_EQ(fog_.layerOffsetX, 8);
    g_UpdateDivider = 2;
    UpdatePanoramaScroll(panorama_), UpdateFogScroll(fog_);
    EXPECT_EQ(panorama_.layerOffsetX, 24);  // speed x frame step
    EXPECT_EQ(fog_.layerOffsetX, 12);       // speed / frame step: half a pixel
    g_UpdateDivider = 1;

    // Parallax 0 keeps the image still while the view moves, 1 moves it with the map, 2 at half.
    struct Case {
        int parallax, shift;
    };
    // The view counts quarter pixels and the offset eighths, so a view move of 16 is 32 eighths.
    // Parallax 1 takes off all 32 and parallax 2 half of it. Speed X is 0 here, so only the view
    // moves the image.
    for (const Case& c : {Case{0, 0}, Case{1, -32}, Case{2, -16}}) {
        g_CoreState.systemState.panoramaSpeedX = 0;
        g_CoreState.systemState.panoramaParallax = c.parallax;
        g_WorldState.currentMap.viewX = 0;
        UpdatePanoramaScroll(panorama_);
        const int before = panorama_.layerOffsetX;
        g_WorldState.currentMap.viewX = 16;  // four pixels
        UpdatePanoramaScroll(panorama_);
        // Adding one image width before the remainder keeps the expected value from going negative
        // when the shift passes 0.
        EXPECT_EQ(panorama_.layerOffsetX, (before + c.shift + w8) % w8) << "parallax " << c.parallax;
    }
    // A view that jumps far wraps at once and keeps the accumulator near one image.
    g_CoreState.systemState.panoramaParallax = 1;
    // 400000 quarter pixels are 800000 eighths, more than a thousand image widths of 768, so a
    // single wrap would not bring the offset back into range.
    g_WorldState.currentMap.viewX = 400000;
    UpdatePanoramaScroll(panorama_);
    const int jumped = panorama_.layerOffsetX;
    EXPECT_GE(jumped, 0);
    EXPECT_LT(jumped, w8);
    // With speed 0 and the view at rest a further update must change nothing: the jump is used up
    // in one update.
    UpdatePanoramaScroll(panorama_);
    EXPECT_EQ(panorama_.layerOffsetX, jumped);
    // Shake adds to the 1/8-pixel sum as it is.
    g_WorldState.currentMap.shakeOffsetX = 16;
    UpdatePanoramaScroll(panorama_);
    EXPECT_EQ(panorama_.layerOffsetX, (jumped + 16) % w8);
}

TEST_F(ScrollingLayerTest, WrappedAndZoomedFrames) {
    SetPanoramaText("sky.png\n240\n160\n0");
    DrawPanorama(panorama_);
    UpdatePanoramaScroll(panorama_);  // 30 pixels right, 20 down
    struct Case {
        int zoom, scale;
        const char* file;
    };
    for (const Case& c : {Case{100, 1, "panorama_wrapped.png"}, Case{150, 1, "panorama_zoom150.png"},
                          Case{50, 1, "panorama_zoom50.png"}, Case{100, 2, "panorama_doubled.png"}}) {
        // Each case needs its own screen size, so graphics is restarted and the image loaded
        // again. The handle in panorama_ belongs to the earlier start, so the copy takes the new
        // one from the cache. Working on a copy also gives each case the same scroll offset.
        ReleaseCachedGraphics();
        ShutdownGraphics();
        g_ScreenScale = c.scale, g_ScreenWidth = kScrollScreenW * c.scale, g_ScreenHeight = kScrollScreenH * c.scale;
        ASSERT_EQ(StartGraphics(g_ScreenWidth, g_ScreenHeight), 0);
        ASSERT_TRUE(LoadGraphicFile(1, 1, 0, "sky.png"));
        g_WorldState.currentMap.zoomPercent = c.zoom;
        ScrollingLayer layer = panorama_;
        layer.layerGraphic = g_GraphicCache.names.at("sky.png");
        ClearDrawTarget(0);
        DrawPanorama(layer);
        ExpectImageMatchesReference(GetBackScreen(), std::string("world/reference/") + c.file);
        // Zoom or scale raise a part-pixel offset of 5/8 to a whole pixel.
        layer.layerOffsetX = 5;
        DrawPanorama(layer);
        EXPECT_EQ(layer.layerOffsetX, c.zoom == 100 && c.scale == 1 ? 5 : 8) << c.file;
    }
}

TEST_F(ScrollingLayerTest, FogBlendsOverThePanorama) {
    WriteImage("grey.png", kScrollScreenW, kScrollScreenH, [](int, int, int, int) { return 0xFF808080u; });
    WriteImage("fogscreen.png", kScrollScreenW, kScrollScreenH, [](int, int, int, int) { return 0xFF404040u; });
    SetPanoramaText("grey.png");
    SetFogText("fogscreen.png");
    struct Case {
        int blend, opacity, softMode, want;
    };
    // Over grey 0x80, fog of 0x40 gives 0x60 at half opacity, 0xC0 when added, 0x40 when
    // subtracted and 0x20 when multiplied (128 * 64 / 255 = 32). Blend 7 gives the same as 3.
    // Opacity 300 acts as 255, and -20 as 0, which leaves the panorama's 0x80.
    for (const Case& c : {Case{0, 255, 0, 0x40}, Case{0, 128, 0, 0x60}, Case{1, 255, 0, 0xC0}, Case{2, 300, 0, 0x40},
                          Case{2, 300, 1, 0x41}, Case{3, 255, 0, 0x20}, Case{7, 255, 0, 0x20}, Case{1, -20, 0, 0x80},
                          Case{0, 0, 0, 0x80}}) {
        g_CoreState.systemState.fogBlend = c.blend, g_CoreState.systemState.fogOpacity = c.opacity;
        g_SoftMode = c.softMode;
        DrawBoth();
        const int got = static_cast<int>(Pixel(20, 20) & 0xFF);
        // Both images are one even grey, so one channel of one pixel is enough and scrolling has
        // no effect. Two levels of difference are allowed for rounding.
        EXPECT_LE(std::abs(got - c.want), 2) << "blend " << c.blend << " opacity " << c.opacity << " got " << got;
    }
}

TEST_F(ScrollingLayerTest, ShakeMovesEveryLayer) {
    // Tile 1 a red square on a clear tileset; the fog a dark vertical line on a clear image.
    WriteImage("tiles.png", 8 * kTile, kTile, [](int x, int, int, int) { return x / kTile == 1 ? 0xFFC83232u : 0u; });
    WriteImage("veil.png", kScrollScreenW, kScrollScreenH,
               [](int x, int, int, int) { return x == 10 ? 0xFF101010u : 0u; });
    g_WorldState.currentMap.mapData.layers[0] = MapLayer(20, 15, 0);
    g_WorldState.currentMap.mapData.layers[1] = MapLayer(20, 15, 100000);
    g_WorldState.currentMap.mapData.layers[2] = MapLayer(20, 15, 100000);
    // The only red tile on the map; the tile 0 around it is clear and lets the panorama show
    // through.
    g_WorldState.currentMap.mapData.layers[0][2][2] = 1;
    g_WorldState.currentMap.tileFlags.assign(64, 0);
    g_WorldState.currentMap.tilesetImageName = "tiles.png";
    SetPanoramaText("sky.png\n0\n0\n0");
    SetFogText("veil.png\n0\n0\n0");
    // The scroll updates come before the draws, because they carry the shake into the offsets of
    // panorama and fog. The tiles are drawn between the two, as in a full frame, by a new renderer
    // that keeps nothing from the frame before.
    auto frame = [&](int shakeX) {
        g_WorldState.currentMap.shakeOffsetX = shakeX;
        UpdatePanoramaScroll(panorama_), UpdateFogScroll(fog_);
        MapTileRenderer renderer;
        ClearDrawTarget(0);
        DrawPanorama(panorama_);
        renderer.rendererViewX = renderer.rendererViewY = 0;
        g_CoreState.runtime.rendererValues[0] = -99999;
        renderer.DrawLayers(0, -1);
        renderer.DrawLayers(2, -1);
        DrawFog(fog_);
    };
    // The frame without shake fixes where tile, fog line and white edge start, so that the second
    // frame's shifts can be told from a wrong starting place.
    frame(0);
    EXPECT_EQ(Pixel(2 * kTile + 1, 2 * kTile + 8), 0xFFC83232u);
    EXPECT_EQ(Pixel(10, 40), 0xFF101010u);
    EXPECT_EQ(Pixel(1, 40), 0xFFFFFFFFu);  // the panorama's white edge
    frame(16);
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/shake_all_layers.png");
    EXPECT_NE(Pixel(2 * kTile + 1, 2 * kTile + 8), 0xFFC83232u);  // tiles move 16 pixels
    EXPECT_EQ(Pixel(3 * kTile + 1, 2 * kTile + 8), 0xFFC83232u);
    // 16 eighths are two pixels: the fog line goes from column 10 to 12, and the white edge from
    // columns 0 to 2 to columns 2 to 4, so column 3 turns white.
    EXPECT_EQ(Pixel(12, 40), 0xFF101010u);  // panorama and fog: the shake in 1/8 pixels
    EXPECT_EQ(Pixel(3, 40), 0xFFFFFFFFu);
    EXPECT_TRUE(Log().empty()) << Log();
}

}  // namespace
