#include "interpreter/system_values.h"

#include <algorithm>
#include <ctime>

#include "core/game_random.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/game_info.h"
#include "i18n/message_dictionary.h"
#include "interpreter/game_variables.h"
#include "interpreter/system_value_fields.h"
#include "interpreter/variable_links.h"

// process-wide: only the game's writes change the clock basis and offset; a reset keeps them.
int SystemClockBasis = 0;
int SystemClockOffset = 0;
// process-wide: the F12 reset sets it, so that the game after the reset can tell.
int ResetHistory = 0;

namespace {

constexpr int kLastSystemValue = 146;

int Tile() { return TileSize; }
int Scale() { return ScreenScale > 0 ? ScreenScale : 1; }

bool IsReadOnlyField(int n) {
    switch (n) {
    case 24: case 31: case 32: case 39: case 49: case 50: case 121: return true;
    default: return false;
    }
}

// Current time plus the clock offset, broken down by the clock basis.
int ReadClock(int n) {
    std::time_t now = std::time(nullptr);
    if (n == 76) {
        std::tm* local = std::localtime(&now);
        return local != nullptr && local->tm_isdst > 0 ? 1 : 0;
    }
    std::time_t shifted = now + SystemClockOffset;
    std::tm* parts = SystemClockBasis == 1 ? std::gmtime(&shifted) : std::localtime(&shifted);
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
    int tile = Tile();
    int size = tiles * tile;
    int pixels = quarterPixels / 4;
    if (size <= 0) return pixels;
    pixels %= size;
    while (pixels > (tiles - limitTiles) * tile) pixels -= size;
    return pixels;
}

// Keyboard keys 52-54: a code another key holds moves to that key (swap).
void WriteKeyboardKey(Game_SystemState& state, int n, int32_t value) {
    if (value < 100 || value > 355) {
        if (IsTestPlay == 1) {
            ShowErrorBox(true, TranslateMessageUtf8(L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"), "", "");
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
    FrameSkip = std::clamp(value, 0, 2);
    g_SystemState.gameSpeedFactor = GameSpeedFactorFor(value);
}

}  // namespace

int32_t ClampSystemValueWrite(int n, int32_t value) {
    switch (n) {
    case 1: return value == -1 ? Tile() / 2 : value;
    case 2: return value == -1 ? static_cast<int32_t>(Tile() * 9.5) : value;
    case 3: return value == -1 ? Tile() * 10 : value;
    case 4: return value == -1 ? 170 / Scale() : value;
    case 15: case 16: return std::max(value, 1);
    case 22: case 42: return std::clamp(value, 0, 3);
    case 23: case 100: case 101: case 102: return std::max(value, 0);
    case 120: return std::clamp(value, 0, 2);
    case 122: case 123: case 127: case 134: case 135: case 146: return std::clamp(value, 0, 1);
    case 125: return std::clamp(value, 1, 10);
    case 129: case 130: return std::clamp(value, 0, 10000);
    case 131: case 132: return std::clamp(value, -99999, 99999);
    default: return value;
    }
}

int32_t PadMaskToButtonCode(int32_t mask) {
    for (int bit = 4; bit <= 18; ++bit) {
        if (mask == (1 << bit)) return 301 + bit - 4;
    }
    return 0;
}

int ClampScrollX(int value, int widthTiles, int tileSize, bool loops) {
    if (loops) return std::clamp(value, 1 - 10 * tileSize, std::max(1 - 10 * tileSize, (widthTiles - 10) * tileSize));
    return std::clamp(value, 0, std::max(0, (widthTiles - 20) * tileSize));
}

int ClampScrollY(int value, int heightTiles, int tileSize, bool loops) {
    if (loops) {
        int low = -static_cast<int>(tileSize * 7.5) - 1;
        int high = static_cast<int>((heightTiles - 7.5) * tileSize + 1.0);
        return std::clamp(value, low, std::max(low, high));
    }
    return std::clamp(value, 0, std::max(0, (heightTiles - 15) * tileSize + 1));
}

std::string NormaliseGraphicPath(std::string path) {
    static const std::string kBackslashCode("\x01\x02\x01", 3);
    while (path.find(kBackslashCode) != std::string::npos) path = ReplaceAll(path, kBackslashCode, "/");
    while (path.find("//") != std::string::npos) path = ReplaceAll(path, "//", "/");
    return path;
}

int32_t Game_Variables::GetSystemValue(int n) {
    if (systemState == nullptr) return 0;
    if (n < 0 || n > kLastSystemValue) return -1;
    Game_SystemState& state = *systemState;
    switch (n) {
    case 12: return g_VariableLinks.RuntimeMessageShown();
    case 13: return g_VariableLinks.MainInterpreterRunning();
    case 20: return g_VariableLinks.RuntimeChoiceCursor();
    case 30: return g_VariableLinks.MillisecondsIntoSecond();
    case 35: return g_VariableLinks.HeroBetweenTiles();
    case 43: case 44: case 45: case 46: case 47: case 48: return g_VariableLinks.DownloadProgress(n - 43);
    case 51: return g_VariableLinks.DownloadStatusCode();
    case 55: case 56: return g_VariableLinks.GetKeyConfigForVariables(n - 55, true, state);
    case 57: return PadMaskToButtonCode(ReadSystemStateField(LocateSystemStateField(state, 57)));
    case 69: case 70: case 113: case 114: case 143: return 0;
    case 71: return g_VariableLinks.MouseXForVariables();
    case 72: return g_VariableLinks.MouseYForVariables();
    case 74: return ReadSystemStateField(LocateSystemStateField(state, 74)) != 0 ? 1 : 0;
    case 75: return SystemClockBasis;
    case 83: return SystemClockOffset;
    case 76: case 77: case 78: case 79: case 80: case 81: case 82: return ReadClock(n);
    case 84: return ScreenSizeCode();
    case 85: return g_VariableLinks.DrawsInSoftware();
    case 87: case 88: case 89: case 90: case 91: {
        int32_t* entry = FollowerShadowEntry(state, n - 87);
        return entry != nullptr ? *entry : -1;
    }
    case 96: return g_VariableLinks.ReadSoundTempo(0);
    case 98: return g_VariableLinks.ReadSoundTempo(1);
    case 104: case 105: {
        int x, y, width, height;
        bool loopX, loopY;
        if (!g_VariableLinks.ReadMapView(x, y, width, height, loopX, loopY)) return 0;
        return n == 104 ? ReadScroll(x, width, 10.0) : ReadScroll(y, height, 7.5);
    }
    case 108: return g_Runtime.commandCounter;
    case 110: return GameRandom(kGameRandomGet);
    case 111: return g_VariableLinks.WindowActiveForVariables();
    case 112: return IsTestPlay;
    case 115: return ProgramVersion;
    case 116: return ScreenWidth / Scale();
    case 117: return ScreenHeight / Scale();
    case 118: return TileSize;
    case 119: return ScreenScale;
    case 120: return ResetHistory;
    case 137: return g_VariableLinks.WindowScalePercent();
    case 138: return g_VariableLinks.ScreenModeForVariables();
    default: break;
    }
    SystemStateField field = LocateSystemStateField(state, n);
    if (field.width == 0) return -1;
    return ReadSystemStateField(field);
}

void Game_Variables::SetSystemValue(int n, int32_t value) {
    if (systemState == nullptr || n < 0 || n > kLastSystemValue) return;
    Game_SystemState& state = *systemState;
    bool live = systemState == &g_SystemState;
    switch (n) {
    case 26: case 27:
        if (g_GameInfo.DataVersion() < kDataVersion2_30) return;
        break;
    case 30: state.secondFraction = value; return;
    case 33: WriteFrameSkip(state, value); return;
    case 48:
        if (value == -1) g_VariableLinks.StopDownloadForVariables();
        return;
    case 52: g_VariableLinks.SetKeyConfigForVariables(value, 0, false, state); return;
    case 53: case 54: WriteKeyboardKey(state, n, value); return;
    case 55: case 56: case 57: g_VariableLinks.SetKeyConfigForVariables(value, n - 55, true, state); return;
    case 61: case 66:
        WriteSystemStateField(LocateSystemStateField(state, n), value);
        if (n == 61) g_VariableLinks.ReloadFogByNumber();
        else g_VariableLinks.ReloadPanoramaByNumber();
        return;
    case 71: g_VariableLinks.MoveMouseForVariables(value, g_VariableLinks.MouseYForVariables()); return;
    case 72: g_VariableLinks.MoveMouseForVariables(g_VariableLinks.MouseXForVariables(), value); return;
    case 74:
        WriteSystemStateField(LocateSystemStateField(state, 74), value != 0 ? 1 : 0);
        g_VariableLinks.ApplyMouseCursorShown(value != 0);
        return;
    case 75: SystemClockBasis = value; return;
    case 83: SystemClockOffset = value; return;
    case 87: case 88: case 89: case 90: case 91:
        if (int32_t* entry = FollowerShadowEntry(state, n - 87)) *entry = value;
        return;
    case 95: case 97:
        WriteSystemStateField(LocateSystemStateField(state, n), value);
        g_VariableLinks.ApplySoundVolume(n == 95 ? 0 : 1, value, ReadSystemStateField(LocateSystemStateField(state, n == 95 ? 100 : 101)));
        return;
    case 96: g_VariableLinks.ApplySoundTempo(0, value); return;
    case 98: g_VariableLinks.ApplySoundTempo(1, value); return;
    case 100: case 101:
        if (live) {
            g_VariableLinks.ApplySoundVolume(n - 100, ReadSystemStateField(LocateSystemStateField(state, n == 100 ? 95 : 97)), value);
        }
        break;
    case 104: case 105: {
        int x, y, width, height;
        bool loopX, loopY;
        if (!live || !g_VariableLinks.ReadMapView(x, y, width, height, loopX, loopY)) return;
        if (n == 104) g_VariableLinks.WriteMapViewX(4 * ClampScrollX(value, width, TileSize, loopX));
        else g_VariableLinks.WriteMapViewY(4 * ClampScrollY(value, height, TileSize, loopY));
        return;
    }
    case 110: GameRandom(kGameRandomSet, value); return;
    case 125: {
        SystemStateField field = LocateSystemStateField(state, 125);
        int32_t stored = ClampSystemValueWrite(125, value);
        if (ReadSystemStateField(field) != stored) {
            WriteSystemStateField(field, stored);
            g_VariableLinks.ClearFontCacheForVariables();
        }
        return;
    }
    case 120: ResetHistory = ClampSystemValueWrite(120, value); return;
    case 137: g_VariableLinks.ApplyWindowScale(value); return;
    case 138:
        // The game switches the window once the frame's interpreters have run.
        if (value >= 0 && value <= 2) g_Runtime.screenModeRequest = value;
        return;
    default: break;
    }
    if (IsReadOnlyField(n)) return;
    SystemStateField field = LocateSystemStateField(state, n);
    if (field.width == 0) return;
    WriteSystemStateField(field, ClampSystemValueWrite(n, value));
}

void SetSystemValue(Game_Variables& store, int id, int value) { store.SetSystemValue(id, value); }

std::string GetSystemString(int n) {
    switch (n) {
    case 1: case 2: case 3: return g_VariableLinks.GetKeyConfigNameForVariables(n - 1, false);
    case 4: case 5: case 6: return g_VariableLinks.GetKeyConfigNameForVariables(n - 4, true);
    case 10: case 11: case 12: case 13: case 14: case 15: {
        std::string fileName;
        g_VariableLinks.ReadCharacterGraphic(PropertyTarget{false, n - 10}, fileName);
        return fileName;
    }
    case 20: return g_VariableLinks.ProxyAddressText();
    case 21: return g_VariableLinks.ProxyPortText();
    case 25: return g_VariableLinks.RuntimeMessageText();
    case 26: case 27: case 30: case 31: case 33: case 34: {
        std::string* text = LocateSystemStateText(g_SystemState, n);
        return text != nullptr ? *text : std::string();
    }
    case 52: return DataFolderName;
    case 54: return g_Runtime.lastErrorText;
    case 55: return g_VariableLinks.RunningCallChainOutermostFirst();
    case 70: return g_VariableLinks.FirstPadName();
    case 71: return g_VariableLinks.FirstPadTypeName();
    default: break;
    }
    if (n >= 40 && n <= 49) return g_VariableLinks.RuntimeChoiceText(n - 40);
    return std::string();
}

std::string SetSystemString(int n, std::string value) {
    switch (n) {
    case 10: case 11: case 12: case 13: case 14: case 15:
        g_VariableLinks.WriteCharacterGraphic(PropertyTarget{false, n - 10}, NormaliseGraphicPath(std::move(value)));
        break;
    case 20: g_VariableLinks.ProxyAddressText() = std::move(value); break;
    case 21: g_VariableLinks.ProxyPortText() = std::move(value); break;
    case 26: case 27: case 30: case 31:
        if (std::string* text = LocateSystemStateText(g_SystemState, n)) *text = std::move(value);
        if (n == 30) g_VariableLinks.MarkPanoramaChanged();
        if (n == 31) g_VariableLinks.MarkFogChanged();
        break;
    default: break;
    }
    return std::string();
}
