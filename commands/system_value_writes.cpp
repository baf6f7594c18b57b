#include <algorithm>

#include "i18n/message_dictionary.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_key_config.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "interpreter/game_variables.h"
#include "interpreter/system_value_fields.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "world/character_properties.h"
#include "world/current_map.h"
#include "world/map_drawing.h"
#include "world/world_state.h"
#include "screen/font_cache.h"
#include "screen/mouse_cursor.h"
#include "sound/playing_music.h"
#include "devtools/function_keys.h"
#include "commands/system_value_access.h"
#include "commands/system_value_table.h"

namespace {

// The cursor goes to the game point in screen pixels; the game's copies take the position.
void MoveMouse(int x, int y) {
    if (IsPlatformStarted()) SetMousePosition(x * g_ScreenScale, y * g_ScreenScale);
    g_CoreState.inputState.mouseX = x;
    g_CoreState.inputState.mouseY = y;
}

SystemStateField FieldOfValue(Game_SystemState& state, int n) { return SystemValueRows()[n].field(state); }

}  // namespace

// The record keeps the value as written; the live setting and the live speed factor follow
// the clamped value, also when a save slot's record is written.
void WriteFrameSkip(Game_SystemState& state, int, int32_t value) {
    state.frameSkipSetting = value;
    g_FrameSkip = std::clamp(value, 0, 2);
    g_CoreState.systemState.gameSpeedFactor = GameSpeedFactorFor(value);
}

// Keyboard keys 53 and 54: a code another key holds moves to that key (swap).
void WriteKeyboardKey(Game_SystemState& state, int n, int32_t value) {
    if (value < 100 || value > 355) {
        if (g_IsTestPlay == 1) {
            ShowErrorBox(true, TranslateMessageUtf8(L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"),
                         "", "");
        }
        return;
    }
    SystemStateField own = FieldOfValue(state, n);
    int32_t old = ReadSystemStateField(own);
    for (int other = 52; other <= 54; ++other) {
        if (other == n) continue;
        SystemStateField field = FieldOfValue(state, other);
        if (ReadSystemStateField(field) == value) WriteSystemStateField(field, old);
    }
    WriteSystemStateField(own, value);
}

// Fog (61) and panorama (66) numbers: the scene's layer loads the new image at once.
void WriteBackdropNumber(Game_SystemState& state, int n, int32_t value) {
    StoreSystemValue(state, n, value);
    if (n == 61 && g_CoreState.runtime.layers.fog) ChangeFogByNumber(*g_CoreState.runtime.layers.fog);
    if (n == 66 && g_CoreState.runtime.layers.panorama) ChangePanoramaByNumber(*g_CoreState.runtime.layers.panorama);
}

void WriteMouseX(Game_SystemState&, int, int32_t value) { MoveMouse(value, g_CoreState.inputState.mouseY); }
void WriteMouseY(Game_SystemState&, int, int32_t value) { MoveMouse(g_CoreState.inputState.mouseX, value); }

void WriteMouseCursorShown(Game_SystemState& state, int, int32_t value) {
    state.mouseCursorShown = value != 0 ? 1 : 0;
    ApplyMouseCursorShown(value != 0);
}

void WriteFollowerShadow(Game_SystemState& state, int n, int32_t value) {
    if (int32_t* entry = FollowerShadowEntry(state, n - 87)) *entry = value;
}

// BGM (95) and BGS (97) volume: the playing track follows, with its volume correction.
void WriteMusicVolume(Game_SystemState& state, int n, int32_t value) {
    StoreSystemValue(state, n, value);
    ApplySoundVolume(n == 95 ? 0 : 1, value, ReadSystemValue(state, n == 95 ? 100 : 101));
}

// BGM (100) and BGS (101) volume correction: only the live record plays.
void WriteVolumeCorrection(Game_SystemState& state, int n, int32_t value) {
    if (&state == &g_CoreState.systemState)
        ApplySoundVolume(n - 100, ReadSystemValue(state, n == 100 ? 95 : 97), value);
    StoreSystemValue(state, n, value);
}

// Only the live record moves the view; a save slot's record has none.
void WriteScroll(Game_SystemState& state, int n, int32_t value) {
    if (&state != &g_CoreState.systemState) return;
    CurrentMap& map = g_WorldState.currentMap;
    if (n == 104) map.viewX = 4 * ClampScrollX(value, map.GetWidth(), g_TileSize, map.loopHorizontal);
    else map.viewY = 4 * ClampScrollY(value, map.GetHeight(), g_TileSize, map.loopVertical);
}

// The thickness is not part of the font cache's key: a new thickness needs new fonts.
void WriteFontThickness(Game_SystemState& state, int n, int32_t value) {
    if (state.fontThickness == ClampSystemValueWrite(n, value)) return;
    StoreSystemValue(state, n, value);
    g_FontCache.Clear();
}

// At least 25 %, and no larger than the display the window stands on.
void WriteWindowScale(Game_SystemState&, int, int32_t percent) {
    if (!IsPlatformStarted() || g_ScreenWidth <= 0 || g_ScreenHeight <= 0) return;
    const ScreenRect window = GetMainWindowRect();
    const ScreenRect display =
        GetDisplayRectNearest((window.left + window.right) / 2, (window.top + window.bottom) / 2);
    int p = std::max(percent, 25);
    if (display.right > display.left && display.bottom > display.top) {
        p = std::min({p, 100 * (display.right - display.left) / g_ScreenWidth,
                      100 * (display.bottom - display.top) / g_ScreenHeight});
    }
    SendWindowCommand(WindowCommand::Restore);
    SetFramedWindowRate(p / 100.0);
}

void WriteOutsideNumber(Game_Variables& store, int32_t id, int32_t value) {
    if (id >= kEventPropertyBase) {
        WritePropertyNumber(id, value);
        return;
    }
    const int n = id - kSystemValueBase;
    if (store.systemState == nullptr || n < 0 || n > kLastSystemValue) return;
    WriteSystemValue(*store.systemState, n, value);
}
