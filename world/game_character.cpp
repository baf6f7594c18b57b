/*
 * Gives a map character its starting state from the option bytes, sets its chip and overlay
 * images, and supplies shared lookups for units, speed and animation. Options are read through
 * GameOption, so a short option table yields 0 and the defaults follow from that. The graphic
 * setters store names and raise change flags; they load no image themselves.
 */
#include "world/game_character.h"

#include <algorithm>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

int GameOption(int index) {
    return index >= 0 && static_cast<size_t>(index) < g_GameInfo.Options.size() ? g_GameInfo.Options[index] : 0;
}

bool MainInterpreterBusy() { return g_InterpreterState.mainInterpreter.list != nullptr; }

// Both ends are in half tiles: a map 20 tiles wide accepts x from -2 to 41. The 64-bit product
// keeps a huge width from overflowing.
bool IsCellNearMap(int32_t x, int32_t y, int32_t width, int32_t height) {
    return x >= -2 && x < int64_t{2} * width + 2 && y >= -2 && y < int64_t{2} * height + 2;
}

int CellQuarterPixels() { return 2 * g_TileSize; }
int TileSizeQuarter() { return g_TileSize / 4; }
int GameScreenWidth() { return g_ScreenWidth / std::max(1, g_ScreenScale); }
int GameScreenHeight() { return g_ScreenHeight / std::max(1, g_ScreenScale); }

int SpeedTableValue(const Game_Character& character) {
    const int index = std::clamp<int>(character.speed, 0, 6);
    // Hero and followers read the odd slots, other characters the even ones: speed 3 is slot 7 or
    // 8. A missing or non-positive entry falls back to 1 << 3 = 8.
    const size_t slot =
        static_cast<size_t>((character.isPlayer || character.isFollower) ? 1 + 2 * index : 2 + 2 * index);
    if (slot < g_GameInfo.Values.size() && g_GameInfo.Values[slot] > 0) return g_GameInfo.Values[slot];
    return 1 << index;
}

int AnimationThreshold(int animSpeed) {
    static constexpr int kThresholds[7] = {0, 6, 10, 16, 24, 60, 84};
    static constexpr int kFivePatterns[7] = {0, 3, 5, 8, 12, 40, 63};
    const int index = std::clamp(animSpeed, 0, 6);
    return GameOption(7) == 5 ? kFivePatterns[index] : kThresholds[index];
}

Game_Character::Game_Character() {
    pattern = GameOption(7) == 5 ? 2 : 1;
    eightDirChip = GameOption(1) == 8 ? 1 : 0;
    SetGraphic("");
    ApplySystemSettings();
}

void Game_Character::ApplySystemSettings() {
    tall = GameOption(9) == 1 ? 1 : 0;
    stepSize = GameOption(8) == 1 ? 2 : 1;
    if (GameOption(7) == 3) animBase = basePattern = 1;
    if (GameOption(7) == 5) animBase = basePattern = 2;
}

void Game_Character::SetGraphic(const std::string& name) {
    if (erased && !isPlayer && !isFollower) return;
    graphicName = name;
    chipKind = 0;
    if (Contains(name, "T.png") || Contains(name, "T.PNG")) chipKind = 1;
    if (Contains(name, "TX.png") || Contains(name, "TX.PNG")) chipKind = 2;
    if (Contains(name, "$.png") || Contains(name, "$.PNG")) chipKind = -1;
    g_CoreState.runtime.eventGraphicsReload = 1;
}

void Game_Character::SetOverlayGraphic(const std::string& name, int slot) {
    if (erased && !isPlayer && !isFollower) return;
    slot = std::clamp(slot, 1, 5);
    // A write past the end grows the list and empty names at the end are dropped below, so an
    // empty name in an empty list leaves it empty yet still raises the flag.
    if (overlayGraphics.size() < static_cast<size_t>(slot)) overlayGraphics.resize(static_cast<size_t>(slot));
    overlayGraphics[static_cast<size_t>(slot - 1)] = name;
    overlaysChanged = 1;
    while (!overlayGraphics.empty() && overlayGraphics.back().empty()) overlayGraphics.pop_back();
}
