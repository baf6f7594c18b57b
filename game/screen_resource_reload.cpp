#include "game/screen_resource_reload.h"

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/message_windows.h"
#include "screen/picture_reload.h"
#include "screen/screen_mask.h"
#include "screen/screen_transition.h"

namespace {

// Our images are software pixels that a mode change leaves intact, so the transition and
// hidden-map screens (a captured screen a running transition or a hidden map still shows) are
// only made again when the screen size no longer matches them.
void KeepOrRemakeTransitionScreens() {
    const int scale = g_ScreenScale > 0 ? g_ScreenScale : 1;
    const int width = g_ScreenWidth / scale * scale;
    const int height = g_ScreenHeight / scale * scale;
    for (int screen : {g_CoreState.runtime.transition.screen, g_CoreState.runtime.hiddenMapScreen}) {
        int w = 0, h = 0;
        if (GetImageSize(screen, w, h) != 0 || w != width || h != height) {
            MakeTransitionScreens(g_CoreState.runtime);
            return;
        }
    }
}

void Reload(int recreate) {
    if (g_ChoiceWindow) g_ChoiceWindow->LoadImages();
    if (g_MessageWindow) g_MessageWindow->LoadWaitCursor();
    ReloadCachedGraphics(recreate);
    LoadIconList();
    KeepOrRemakeTransitionScreens();
    SetTransitionImage(g_CoreState.runtime.transition, -2, 0, 0);
    g_CoreState.runtime.tileChangedFlag = 1;
    ReloadPictureImages(recreate);
    g_ScreenMask.Rebuild();
}

}  // namespace

void ReloadScreenResources() { Reload(0); }

void ReloadScreenResourcesAlt() { Reload(1); }
