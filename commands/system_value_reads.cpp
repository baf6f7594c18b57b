#include "commands/system_value_access.h"

#include <algorithm>
#include <ctime>

#include "core/game_ini.h"
#include "core/game_random.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_key_config.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/window_hooks.h"
#include "data/game_info.h"
#include "interpreter/game_variables.h"
#include "interpreter/main_interpreter.h"
#include "interpreter/system_value_fields.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "net/download.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "sound/playing_music.h"
#include "world/character_properties.h"
#include "world/current_map.h"
#include "world/game_player.h"

namespace {

// Current time plus the clock offset, broken down by the clock basis.
int ReadClock(int n) {
    std::time_t now = std::time(nullptr);
    if (n == 76) {
        std::tm* local = std::localtime(&now);
        return local != nullptr && local->tm_isdst > 0 ? 1 : 0;
    }
    std::time_t shifted = now + g_SystemClockOffset;
    std::tm* parts = g_SystemClockBasis == 1 ? std::gmtime(&shifted) : std::localtime(&shifted);
    if (parts == nullptr) return 0;
    switch (n) {
        case 77: return parts->tm_year + 1900;
        case 78: return parts->tm_mon + 1;
        case 79: return parts->tm_mday;
        case 80: return parts->tm_hour;
        case 81: return parts->tm_min;
        default: return parts->tm_sec;
    }
}

int ScreenSizeCode() {
    int width = g_GameInfo.Values.size() > 17 ? g_GameInfo.Values[16] : 0;
    int height = g_GameInfo.Values.size() > 17 ? g_GameInfo.Values[17] : 0;
    if (width == 320 && height == 240) return 0;
    if (width == 640 && height == 480) return 1;
    if (width == 800 && height == 600) return 2;
    return -1;
}

// The view position on one axis in pixels, folded into the map as the scroll reads it.
int ReadScroll(int quarterPixels, int tiles, double limitTiles) {
    int tile = g_TileSize;
    int size = tiles * tile;
    int pixels = quarterPixels / 4;
    if (size <= 0) return pixels;
    pixels %= size;
    while (pixels > (tiles - limitTiles) * tile) pixels -= size;
    return pixels;
}

// Download progress copies: 0 bytes, 1 expected size, 2 speed, 3 connection time,
// 4 remaining time, 5 state.
int DownloadProgress(int index) {
    const std::array<int32_t, 6>& published = g_DownloadRequest.published;
    return index >= 0 && index < static_cast<int>(published.size()) ? published[static_cast<size_t>(index)] : 0;
}

// 2 full screen, 1 a maximised window, 0 a plain window; a mode asked for and not yet carried
// out counts.
int ScreenMode() {
    if (g_Runtime.screenModeRequest != -1) return g_Runtime.screenModeRequest;
    if (g_WindowMode == 0) return 2;
    return g_WindowMaximized == 1 ? 1 : 0;
}

int WindowScalePercent() { return IsPlatformStarted() ? static_cast<int>((GetWindowSizeRate() + 0.001) * 100) : 100; }

int ReadSystemValue(Game_SystemState& state, int n) {
    // clang-format off
    switch (n) {
    // The run-time record keeps the message-shown flag in the first of its two system-value ints.
    case 12: return g_Runtime.systemValueInts[0];
    case 13: return g_MainInterpreter.list != nullptr ? 1 : 0;
    case 20: return g_Runtime.choiceResult;
    case 30: return std::min(GetMilliseconds() - g_Runtime.secondStart, 1999);
    case 35: return g_Player.UpdateOffGridFlag() ? 1 : 0;
    case 43: case 44: case 45: case 46: case 47: case 48: return DownloadProgress(n - 43);
    case 51: return g_DownloadRequest.statusCode;
    case 55: case 56: return GetKeyConfig(n - 55, false, &state);
    case 57: return PadMaskToButtonCode(ReadSystemStateField(LocateSystemStateField(state, 57)));
    case 69: case 70: case 113: case 114: case 143: return 0;
    case 71: return g_InputState.mouseX;
    case 72: return g_InputState.mouseY;
    case 74: return ReadSystemStateField(LocateSystemStateField(state, 74)) != 0 ? 1 : 0;
    case 75: return g_SystemClockBasis;
    case 83: return g_SystemClockOffset;
    case 76: case 77: case 78: case 79: case 80: case 81: case 82: return ReadClock(n);
    case 84: return ScreenSizeCode();
    case 85: return g_SoftMode == 1 ? 1 : 0;
    case 87: case 88: case 89: case 90: case 91: {
        int32_t* entry = FollowerShadowEntry(state, n - 87);
        return entry != nullptr ? *entry : -1;
    }
    case 96: return ReadSoundTempo(0);
    case 98: return ReadSoundTempo(1);
    case 104: return ReadScroll(g_CurrentMap.viewX, g_CurrentMap.GetWidth(), 10.0);
    case 105: return ReadScroll(g_CurrentMap.viewY, g_CurrentMap.GetHeight(), 7.5);
    case 108: return g_Runtime.commandCounter;
    case 110: return GameRandom(kGameRandomGet);
    case 111: return IsPlatformStarted() && IsWindowActive() ? 1 : 0;
    case 112: return g_IsTestPlay;
    case 115: return g_ProgramVersion;
    case 116: return g_ScreenWidth / (g_ScreenScale > 0 ? g_ScreenScale : 1);
    case 117: return g_ScreenHeight / (g_ScreenScale > 0 ? g_ScreenScale : 1);
    case 118: return g_TileSize;
    case 119: return g_ScreenScale;
    case 120: return g_ResetHistory;
    case 137: return WindowScalePercent();
    case 138: return ScreenMode();
    default: break;
    }
    // clang-format on
    SystemStateField field = LocateSystemStateField(state, n);
    if (field.width == 0) return -1;
    return ReadSystemStateField(field);
}

}  // namespace

int32_t ReadOutsideNumber(Game_Variables& store, int32_t id) {
    if (id >= kEventPropertyBase) return ReadPropertyNumber(id);
    if (store.systemState == nullptr) return 0;
    const int32_t n = id - kSystemValueBase;
    if (n < 0 || n > kLastSystemValue) return -1;
    return ReadSystemValue(*store.systemState, n);
}
