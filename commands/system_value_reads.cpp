/*
 * Computes system values that need more than a plain field of the state record, and routes numeric
 * reads by id. ReadOutsideNumber sends property ids to ReadPropertyNumber and range-checked system
 * values to ReadSystemValue, whose table rows call back to functions here. Those that take the
 * value's number n can serve several rows at once, and several of them read globals instead of the
 * state they are given.
 */
#include <ctime>

#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/window_hooks.h"
#include "data/game_info.h"
#include "interpreter/game_variables.h"
#include "interpreter/system_value_fields.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "world/character_properties.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "net/download.h"
#include "commands/system_value_access.h"
#include "commands/system_value_table.h"

namespace {

// The view position on one axis in pixels, folded into the map as the scroll reads it.
int ReadScroll(int quarterPixels, int tiles, double limitTiles) {
    int tile = g_TileSize;
    int size = tiles * tile;
    int pixels = quarterPixels / 4;
    // Without this test an empty map would make the remainder divide by zero.
    if (size <= 0) return pixels;
    // With 32-pixel tiles, 20 of them and a limit of 10, 2400 quarter pixels are 600 pixels; that
    // exceeds (20 - 10) x 32 = 320, so one map length of 640 is taken off and -40 comes back.
    pixels %= size;
    while (pixels > (tiles - limitTiles) * tile) pixels -= size;
    return pixels;
}

}  // namespace

int32_t ReadDaylightSaving(Game_SystemState&, int) {
    std::time_t now = std::time(nullptr);
    std::tm* local = std::localtime(&now);
    // A negative tm_isdst means the state is unknown, which counts as 0 here.
    return local != nullptr && local->tm_isdst > 0 ? 1 : 0;
}

// A part of the current time plus the clock offset, broken down by the clock basis.
int32_t ReadClockPart(int std::tm::*part, int offset) {
    std::time_t shifted = std::time(nullptr) + g_SystemClockOffset;
    std::tm* parts = g_SystemClockBasis == 1 ? std::gmtime(&shifted) : std::localtime(&shifted);
    return parts != nullptr ? parts->*part + offset : 0;
}

int32_t ReadScreenSizeCode(Game_SystemState&, int) {
    // Both entries are used only if index 17 exists; otherwise 0 by 0 falls through to -1.
    int width = g_GameInfo.Values.size() > 17 ? g_GameInfo.Values[16] : 0;
    int height = g_GameInfo.Values.size() > 17 ? g_GameInfo.Values[17] : 0;
    if (width == 320 && height == 240) return 0;
    if (width == 640 && height == 480) return 1;
    if (width == 800 && height == 600) return 2;
    return -1;
}

// Download progress copies (43-48): bytes, expected size, speed, connection time, remaining
// time, state.
int32_t ReadDownloadProgress(Game_SystemState&, int n) {
    const std::array<int32_t, 6>& published = g_DownloadRequest.published;
    const int index = n - 43;
    return index >= 0 && index < static_cast<int>(published.size()) ? published[static_cast<size_t>(index)] : 0;
}

int32_t ReadSubPad(Game_SystemState& state, int) { return PadMaskToButtonCode(state.subPad); }

int32_t ReadFollowerShadow(Game_SystemState& state, int n) {
    int32_t* entry = FollowerShadowEntry(state, n - 87);
    return entry != nullptr ? *entry : -1;
}

int32_t ReadViewX(Game_SystemState&, int) {
    return ReadScroll(g_WorldState.currentMap.viewX, g_WorldState.currentMap.GetWidth(), 10.0);
}
int32_t ReadViewY(Game_SystemState&, int) {
    return ReadScroll(g_WorldState.currentMap.viewY, g_WorldState.currentMap.GetHeight(), 7.5);
}

int32_t ReadWindowScale(Game_SystemState&, int) {
    // The 0.001 guards against truncation: 1.15 x 100 can come out just below 115 and would read
    // as 114.
    return IsPlatformStarted() ? static_cast<int>((GetWindowSizeRate() + 0.001) * 100) : 100;
}

// 2 full screen, 1 a maximised window, 0 a plain window; a mode asked for and not yet carried
// out counts.
int32_t ReadScreenMode(Game_SystemState&, int) {
    if (g_CoreState.runtime.request.screenMode != -1) return g_CoreState.runtime.request.screenMode;
    if (g_WindowMode == 0) return 2;
    return g_WindowMaximized == 1 ? 1 : 0;
}

int32_t ReadOutsideNumber(Game_Variables& store, int32_t id) {
    if (id >= kEventPropertyBase) return ReadPropertyNumber(id);
    if (store.systemState == nullptr) return 0;
    const int32_t n = id - kSystemValueBase;
    // ReadSystemValue indexes its table with n unchecked, so this test has to come first.
    if (n < 0 || n > kLastSystemValue) return -1;
    return ReadSystemValue(*store.systemState, n);
}
