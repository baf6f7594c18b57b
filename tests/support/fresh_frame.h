#pragma once
// The game records a frame works on, as a start leaves them, for the frame tests and benchmarks
// that drive frames without a game. Header-only: the benchmarks include it without the test
// libraries.
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/picture_images.h"
#include "screen/screen_transition.h"
#include "save/save_state.h"

// Sets the screen settings a frame reads (the frame step 1, no scaling).
inline void SetFrameScreen(int width, int height, int tileSize) {
    g_ScreenWidth = width, g_ScreenHeight = height, g_ScreenScale = 1, g_TileSize = tileSize, g_UpdateDivider = 1;
}

// Fresh records of every layer on map 1 with the transition screens made. Graphics must be started.
inline void StartFreshFrame() {
    g_GameInfo.SetDefaults();
    ResetEveryLayer();
    g_CoreState.runtime.request.scene = SceneState::Run;
    g_WorldState.currentMap.mapId = 1;
    MakeTransitionScreens(g_CoreState.runtime);
}

// Empty records again; before graphics stop, since the records hold screens. Shared picture
// images go too: their handles end with the graphics and must not be found by the next test.
inline void EndFreshFrame() {
    ResetEveryLayer();
    ClearPictureImages();
}

// The screen settings as they were before a test changed them, put back when it ends.
struct SavedFrameScreen {
    int width = g_ScreenWidth, height = g_ScreenHeight, scale = g_ScreenScale, tileSize = g_TileSize,
        divider = g_UpdateDivider;
    void Restore() const {
        g_ScreenWidth = width, g_ScreenHeight = height, g_ScreenScale = scale, g_TileSize = tileSize,
        g_UpdateDivider = divider;
    }
};
