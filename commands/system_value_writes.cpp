#include "commands/system_value_access.h"

#include <algorithm>

#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_random.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_key_config.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "devtools/function_keys.h"
#include "i18n/message_dictionary.h"
#include "interpreter/game_variables.h"
#include "interpreter/system_value_fields.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "net/download.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screen/font_cache.h"
#include "screen/mouse_cursor.h"
#include "sound/playing_music.h"
#include "world/character_properties.h"
#include "world/current_map.h"
#include "world/map_drawing.h"

namespace {

bool IsReadOnlyField(int n) {
    // clang-format off
    switch (n) {
    case 24: case 31: case 32: case 39: case 49: case 50: case 121: return true;
    default: return false;
    }
    // clang-format on
}

// Keyboard keys 52-54: a code another key holds moves to that key (swap).
void WriteKeyboardKey(Game_SystemState& state, int n, int32_t value) {
    if (value < 100 || value > 355) {
        if (g_IsTestPlay == 1) {
            ShowErrorBox(true, TranslateMessageUtf8(L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"),
                         "", "");
        }
        return;
    }
    SystemStateField own = LocateSystemStateField(state, n);
    int32_t old = ReadSystemStateField(own);
    for (int other = 52; other <= 54; ++other) {
        if (other == n) continue;
        SystemStateField field = LocateSystemStateField(state, other);
        if (ReadSystemStateField(field) == value) WriteSystemStateField(field, old);
    }
    WriteSystemStateField(own, value);
}

// The record keeps the value as written; the live setting and the live speed factor follow
// the clamped value, also when a save slot's record is written.
void WriteFrameSkip(Game_SystemState& state, int32_t value) {
    state.frameSkipSetting = value;
    g_FrameSkip = std::clamp(value, 0, 2);
    g_SystemState.gameSpeedFactor = GameSpeedFactorFor(value);
}

void ReloadFogOrPanorama(int n) {
    if (n == 61 && g_Runtime.fogLayer) ChangeFogByNumber(*g_Runtime.fogLayer);
    if (n == 66 && g_Runtime.panoramaLayer) ChangePanoramaByNumber(*g_Runtime.panoramaLayer);
}

// The cursor goes to the game point in screen pixels; the game's copies take the position.
void MoveMouse(int x, int y) {
    if (IsPlatformStarted()) SetMousePosition(x * g_ScreenScale, y * g_ScreenScale);
    g_InputState.mouseX = x;
    g_InputState.mouseY = y;
}

// At least 25 %, and no larger than the display the window stands on.
void ApplyWindowScale(int percent) {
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

// Only the live record moves the view; a save slot's record has none.
void WriteScroll(int n, int32_t value) {
    CurrentMap& map = g_CurrentMap;
    if (n == 104) map.viewX = 4 * ClampScrollX(value, map.GetWidth(), g_TileSize, map.loopHorizontal);
    else map.viewY = 4 * ClampScrollY(value, map.GetHeight(), g_TileSize, map.loopVertical);
}

// The thickness is not part of the font cache's key: a new thickness needs new fonts.
void WriteFontThickness(Game_SystemState& state, int32_t value) {
    SystemStateField field = LocateSystemStateField(state, 125);
    int32_t stored = ClampSystemValueWrite(125, value);
    if (ReadSystemStateField(field) == stored) return;
    WriteSystemStateField(field, stored);
    g_FontCache.Clear();
}

// True when the write was carried out in full.
bool WriteSpecialValue(Game_SystemState& state, int n, int32_t value) {
    const bool live = &state == &g_SystemState;
    // clang-format off
    switch (n) {
    case 26: case 27: return g_GameInfo.DataVersion() < kDataVersion2_30;
    case 30: state.secondFraction = value; return true;
    case 33: WriteFrameSkip(state, value); return true;
    case 48:
        if (value == -1) AbortDownload();
        return true;
    case 52: SetKeyConfig(value, 0, true, &state); return true;
    case 53: case 54: WriteKeyboardKey(state, n, value); return true;
    case 55: case 56: case 57: SetKeyConfig(value, n - 55, false, &state); return true;
    case 61: case 66:
        WriteSystemStateField(LocateSystemStateField(state, n), value);
        ReloadFogOrPanorama(n);
        return true;
    case 71: MoveMouse(value, g_InputState.mouseY); return true;
    case 72: MoveMouse(g_InputState.mouseX, value); return true;
    case 74:
        WriteSystemStateField(LocateSystemStateField(state, 74), value != 0 ? 1 : 0);
        ApplyMouseCursorShown(value != 0);
        return true;
    case 75: g_SystemClockBasis = value; return true;
    case 83: g_SystemClockOffset = value; return true;
    case 87: case 88: case 89: case 90: case 91:
        if (int32_t* entry = FollowerShadowEntry(state, n - 87)) *entry = value;
        return true;
    case 95: case 97:
        WriteSystemStateField(LocateSystemStateField(state, n), value);
        ApplySoundVolume(n == 95 ? 0 : 1, value, ReadSystemStateField(LocateSystemStateField(state, n == 95 ? 100 : 101)));
        return true;
    case 96: ApplySoundTempo(0, value); return true;
    case 98: ApplySoundTempo(1, value); return true;
    case 100: case 101:
        if (live) ApplySoundVolume(n - 100, ReadSystemStateField(LocateSystemStateField(state, n == 100 ? 95 : 97)), value);
        return false;
    case 104: case 105:
        if (live) WriteScroll(n, value);
        return true;
    case 110: GameRandom(kGameRandomSet, value); return true;
    case 125: WriteFontThickness(state, value); return true;
    case 120: g_ResetHistory = ClampSystemValueWrite(120, value); return true;
    case 137: ApplyWindowScale(value); return true;
    case 138:
        // The game switches the window once the frame's interpreters have run.
        if (value >= 0 && value <= 2) g_Runtime.screenModeRequest = value;
        return true;
    default: return false;
    }
    // clang-format on
}

}  // namespace

void WriteOutsideNumber(Game_Variables& store, int32_t id, int32_t value) {
    if (id >= kEventPropertyBase) {
        WritePropertyNumber(id, value);
        return;
    }
    const int n = id - kSystemValueBase;
    if (store.systemState == nullptr || n < 0 || n > kLastSystemValue) return;
    Game_SystemState& state = *store.systemState;
    if (WriteSpecialValue(state, n, value) || IsReadOnlyField(n)) return;
    SystemStateField field = LocateSystemStateField(state, n);
    if (field.width == 0) return;
    WriteSystemStateField(field, ClampSystemValueWrite(n, value));
}
