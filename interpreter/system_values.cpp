#include "interpreter/system_values.h"

#include <algorithm>

#include "core/process_settings.h"
#include "core/string_utils.h"
#include "interpreter/game_variables.h"
#include "interpreter/variable_id.h"
#include "interpreter/variable_port.h"

// process-wide: only the game's writes change the clock basis and offset; a reset keeps them.
int g_SystemClockBasis = 0;
int g_SystemClockOffset = 0;
// process-wide: the F12 reset sets it, so that the game after the reset can tell.
int g_ResetHistory = 0;

namespace {

int Tile() { return g_TileSize; }
int Scale() { return g_ScreenScale > 0 ? g_ScreenScale : 1; }

}  // namespace

int32_t ClampSystemValueWrite(int n, int32_t value) {
    // clang-format off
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
    // clang-format on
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
    // Numbers past the system values read as such, never as a property.
    return g_VariablePort.readNumber(*this, kSystemValueBase + std::clamp(n, -1, kLastSystemValue + 1));
}

void Game_Variables::SetSystemValue(int n, int32_t value) {
    if (n < 0 || n > kLastSystemValue) return;
    g_VariablePort.writeNumber(*this, kSystemValueBase + n, value);
}

void SetSystemValue(Game_Variables& store, int id, int value) { store.SetSystemValue(id, value); }

std::string GetSystemString(int n) {
    std::string text;
    g_VariablePort.readText(kSystemStringBase + n, text);
    return text;
}

std::string SetSystemString(int n, std::string value) {
    g_VariablePort.writeText(kSystemStringBase + n, std::move(value));
    return std::string();
}
