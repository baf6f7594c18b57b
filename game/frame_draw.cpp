// One frame's draw half: screen filters, map layers with the screen tone, pictures, windows,
// flash and transition, composed into the back screen.
#include <algorithm>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "core/string_input_field.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/screen_captures.h"
#include "world/screen_filters.h"
#include "world/screen_flash.h"
#include "world/screen_tone.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_mask.h"
#include "screen/screen_transition.h"
#include "devtools/window_title.h"
#include "game/game_scene.h"

namespace {

// The view's Y in pixels folded into the map, where the draw-order rows start.
int RowBase() {
    // The view is kept in quarter pixels, so a stored 864 is pixel row 216.
    int y = g_WorldState.currentMap.viewY / 4;
    int h = g_WorldState.currentMap.GetHeight() * g_TileSize;
    // A map without height has nothing to fold into, and the remainder below would divide by zero.
    if (h <= 0) return y;
    int base = y % h;
    if (g_CoreState.systemState.ImageChipMode == 0) {
        // The remainder keeps the sign of y: on a 640-pixel map, -40 is still -40 here and becomes
        // 600.
        if (base < 0) base += h;
    } else {
        // In this mode the base drops by whole map heights until it is within the limit. With 20
        // tiles of 32 pixels and a 480-pixel screen the limit is (20 - 15) * 32 = 160, so 200
        // becomes -440. A negative base is kept.
        int tile = std::max(1, g_TileSize);
        while (base > (g_WorldState.currentMap.GetHeight() - g_ScreenHeight / tile) * tile) base -= h;
    }
    return base;
}

}  // namespace

void GameScene::DrawPass() {
    pacing.presentPending = true;
    NextCachedGraphicsFrame();
    const int64_t started = clock.microseconds();
    // The target is chosen before the clear, so that the clear empties the screen this frame is
    // drawn on.
    ApplyScreenFilters(g_CoreState.systemState, FilterStage::ChooseTarget);
    ClearDrawTarget(0);
    pacing.speedCredit = 0.0f;
    SetDrawSampling(0);
    // While a capture is pending the transition draws alone; the title, the last filter stage and
    // the timing below still run.
    if (g_CoreState.runtime.transition.capturePending != 0) {
        DrawTransition(g_CoreState.runtime.transition);
    } else {
        DarkenByScreenTone(g_CoreState.systemState);
        if (g_CoreState.systemState.mapShown != 0) {
            DrawLayers();
        } else {
            SetDrawBlendMode(BlendMode::None, 255);
            DrawImage(0, 0, g_CoreState.runtime.hiddenMapScreen, false);
        }
        AddScreenToneLight(g_CoreState.systemState);
        // The tone covers the map part only, so full brightness is put back before these pictures
        // and the windows.
        SetDrawBrightness(255, 255, 255);
        SetDrawSampling(g_PictureDrawMode);
        SetDrawBlendMode(BlendMode::None, 255);
        ApplyScreenFilters(g_CoreState.systemState, FilterStage::MapPass);
        // Taken at this point, the shot lacks the windows and the two picture layers around them.
        // Pictures that use it are reloaded first, so they show the new shot in this same frame.
        if (CaptureScreenshot(g_CoreState.systemState, CaptureKind::Map) == 1)
            ReloadPicturesUsingImage("<MAP_SCREENSHOT>");
        DrawPictures(PictureLayer::BelowWindows);
        SetDrawBrightness(255, 255, 255);
        messageWindow_.Draw();
        choiceWindow_.Draw();
        DrawPictures(PictureLayer::AboveWindows);
        SetDrawSampling(0);
        DrawScreenFlash(g_CoreState.systemState);
        DrawTransition(g_CoreState.runtime.transition);
        DrawStringInput(g_InterpreterState.mainInterpreter);
        // Only the front interpreter is handed over; DrawStringInput goes down into nested calls
        // itself.
        for (const Game_Event& event : g_WorldState.currentMap.events) {
            if (!event.interpreters.empty()) DrawStringInput(event.interpreters.front());
        }
        for (const ParallelCommonSlot& slot : g_WorldState.currentMap.parallelSlots) {
            if (!slot.interpreters.empty()) DrawStringInput(slot.interpreters.front());
        }
    }
    UpdateWindowTitle();
    ApplyScreenFilters(g_CoreState.systemState, FilterStage::ScreenPass);
    // Frame reloads the event sprites while this is set; a frame without a draw pass does not get
    // here and leaves the mark standing.
    g_CoreState.runtime.eventGraphicsReload = 0;
    g_CoreState.runtime.timing.drawTime = clock.microseconds() - started;
}

// Paints from back to front, so the order of the calls is the stacking order: panorama, lowest
// pictures, lower tiles, next pictures, characters woven with upper tile rows, last tile pass,
// fog.
void GameScene::DrawLayers() {
    Game_SystemState& s = g_CoreState.systemState;
    DarkenByScreenTone(s);
    DrawPanorama(panoramaLayer_);
    DrawPictures(PictureLayer::BelowTiles);
    if (g_ScreenMask.active == 1) SetMaskUse(false);
    DarkenByScreenTone(s);
    SetDrawSampling(s.SubPixelDrawing == 1 ? 2 : 0);
    g_CoreState.runtime.rendererValues[0] = -99999;
    tileRenderer_.DrawLayers(0, -1);
    SetDrawSampling(g_PictureDrawMode);
    DrawPictures(PictureLayer::AboveTiles);
    SetDrawSampling(s.SubPixelDrawing == 1 ? 1 : 0);
    DarkenByScreenTone(s);
    // The rows must be built from this frame's positions before the loop reads them with Next.
    drawOrderRows_.Build();
    int darkening[3] = {255, 255, 255};
    DarkenByScreenTone(s, darkening);
    const int base = RowBase();
    for (;;) {
        // Set again for every code, so that nothing inherits the brightness the previous sprite or
        // tile row was drawn with.
        SetDrawBrightness(darkening[0], darkening[1], darkening[2]);
        int code = drawOrderRows_.Next(base);
        if (code >= 0) {
            // The codes come from the map's events, so an index without a sprite is passed over.
            if (code < static_cast<int>(eventSprites_.size())) eventSprites_[code].Update();
        } else if (code == DrawOrderRows::kPlayerCode) {
            playerSprite_.Update();
        } else if (DrawOrderRows::IsFollower(code)) {
            // Code -13 is follower -11 + 13 = 2.
            size_t follower = static_cast<size_t>(DrawOrderRows::FollowerOf(code));
            if (follower < followerSprites_.size()) followerSprites_[follower].Update();
        } else if (DrawOrderRows::IsTileRow(code)) {
            // Code -1005 is tile row 5, and -998 is row -2, the one before the map.
            tileRenderer_.DrawLayers(1, DrawOrderRows::TileRowOf(code));
        } else if (code == DrawOrderRows::kEnd) {
            // The end code is the loop's only way out, and what lies over all characters is drawn
            // here.
            tileRenderer_.DrawLayers(2, -1);
            DrawFog(fogLayer_);
            break;
        }
    }
}

void DrawStringInput(const EventInterpreter& interpreter) {
    // A called event runs in a child interpreter, so the open input is looked for at the end of
    // the chain of front children.
    const EventInterpreter* innermost = &interpreter;
    while (!innermost->children.empty()) innermost = &innermost->children.front();
    if (innermost->stringInputHandle == 0) return;
    StringInputFieldStyle style;
    static const int kColorRows[7] = {12, 10, 12, 10, 11, 10, 10};
    for (int i = 0; i < 7; ++i) {
        int rgb[3];
        // Each colour is one database row with red, green and blue in fields 0 to 2. Values are
        // held within 0 to 255 so that none spills into its neighbour: 300, 128, -5 packs to
        // 0xFF8000.
        for (int f = 0; f < 3; ++f) rgb[f] = std::max(0, g_DataState.systemDatabase.ReadNumber(12, kColorRows[i], f));
        style.colors[i] = (static_cast<uint32_t>(std::min(rgb[0], 255)) << 16) |
                          (static_cast<uint32_t>(std::min(rgb[1], 255)) << 8) |
                          static_cast<uint32_t>(std::min(rgb[2], 255));
    }
    static const int kFontTypes[4] = {0, 0x22, 1, 0x23};
    // The clamp keeps the index inside the table: a style of 5 takes the last entry.
    style.fontType = kFontTypes[std::clamp(g_CoreState.systemState.stringInputFontStyle, 0, 3)];
    int scale = std::max(1, g_ScreenScale);
    DrawStringInputField(innermost->stringInputHandle, g_CoreState.systemState.stringInputBoxX * scale,
                         g_CoreState.systemState.stringInputBoxY * scale, style);
}
