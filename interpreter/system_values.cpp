/*
 * Reaches system values and strings by adding their number to a base id and going through the
 * variable port, so the port must be filled before the first call. The other helpers work on their
 * arguments alone: they convert a pad mask, bound scroll positions and tidy graphic paths.
 */
#include "interpreter/system_values.h"

#include <algorithm>

#include "core/string_utils.h"
#include "interpreter/game_variables.h"
#include "interpreter/variable_id.h"
#include "interpreter/variable_port.h"

// process-wide: only the game's writes change the clock basis and offset; a reset keeps them.
int g_SystemClockBasis = 0;
int g_SystemClockOffset = 0;
// process-wide: the F12 reset sets it, so that the game after the reset can tell.
int g_ResetHistory = 0;

int32_t PadMaskToButtonCode(int32_t mask) {
    for (int bit = 4; bit <= 18; ++bit) {
        // Equality, not a bit test: 0x20 gives 302, while 0x30 matches no bit and gives 0.
        if (mask == (1 << bit)) return 301 + bit - 4;
    }
    return 0;
}

int ClampScrollX(int value, int widthTiles, int tileSize, bool loops) {
    // The inner max keeps the upper bound from dropping below the lower, which `std::clamp`
    // requires. For 40 tiles of 32 pixels the range is -319 to 960.
    if (loops) return std::clamp(value, 1 - 10 * tileSize, std::max(1 - 10 * tileSize, (widthTiles - 10) * tileSize));
    return std::clamp(value, 0, std::max(0, (widthTiles - 20) * tileSize));
}

int ClampScrollY(int value, int heightTiles, int tileSize, bool loops) {
    if (loops) {
        // For 30 tiles of 32 pixels the range is -241 to 721.
        int low = -static_cast<int>(tileSize * 7.5) - 1;
        int high = static_cast<int>((heightTiles - 7.5) * tileSize + 1.0);
        return std::clamp(value, low, std::max(low, high));
    }
    return std::clamp(value, 0, std::max(0, (heightTiles - 15) * tileSize + 1));
}

std::string NormaliseGraphicPath(std::string path) {
    // Codes are replaced first, since the slashes they become can form new pairs.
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
    // Out-of-range writes are dropped, whereas an out-of-range read goes to the id just before or
    // after the system values.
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
