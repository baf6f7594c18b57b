#pragma once
// In-process text tests: a 640 x 480 screen (or another size), fresh game records, the fonts chosen
// for a Japanese game, and a colour table set by hand (white, red, green, blue, yellow).
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/text_codes.h"
#include "screen/font_cache.h"
#include "screen/screen_state.h"
#include "screen/text_object.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/reference_image.h"

class TextTest : public ::testing::Test {
protected:
    SavedFrameScreen saved_;

    void StartScreen(int width, int height, int scale = 1) {
        ShutdownGraphics();
        g_ScreenWidth = width;
        g_ScreenHeight = height;
        g_ScreenScale = scale;
        g_TileSize = 32;
        g_UpdateDivider = 1;
        ASSERT_EQ(StartGraphics(width, height), 0);
        g_FontCache.Clear();  // the old handles went with the graphics
    }
    void SetUp() override {
        StartScreen(640, 480);
        g_GameInfo.SetDefaults();
        g_GameInfo.Values[15] = 320;
        ResetEveryLayer();
        g_CoreState.runtime.request.scene = SceneState::Run;
        g_CoreState.systemState.defaultFontSize = 24;
        g_FontCache = FontCache();
        SelectFontFaceByLanguage(g_FontCache);
    }
    void TearDown() override {
        g_FontCache.Clear();
        ResetEveryLayer();
        ShutdownGraphics();
        saved_.Restore();
    }
    // A text object holding the expansion of `source`, with the hand-made colour table.
    static TextObject Text(const std::string& source) {
        TextObject t;
        t.text = ExpandTextCodes(source, -1, -1, 0);
        t.colorsDirty = false;
        t.colorTable = {0xFFFFFF, 0xFF4040, 0x40FF40, 0x4080FF, 0xFFFF40};
        return t;
    }
    // Draws `source` fully revealed at (origin, origin) of a cleared screen after a layout pass and
    // compares the screen with tests/screen/reference/<picture>.
    void DrawAndCompare(const std::string& source, const std::string& picture, double angle = 0, double scale = 1.0,
                        float origin = 4) {
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0x202020);
        TextObject t = Text(source);
        t.originX = origin;
        t.originY = origin;
        t.Process(false, 0, 1.0, 1.0);
        t.revealPos = 1e6;
        t.Process(true, angle, scale, scale);
        ExpectImageMatchesReference(GetBackScreen(), "screen/reference/" + picture);
    }
    static TextObject LaidOut(const std::string& source) {
        TextObject t = Text(source);
        t.Process(false, 0, 1.0, 1.0);
        return t;
    }
};
