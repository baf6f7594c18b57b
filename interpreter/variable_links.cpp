/*
 * Adapters between the variable store and the globals and platform calls behind it, most of them
 * with the signature of an entry in VariableLinks. The random functions share one state word, in
 * which 0 means not yet seeded, so whichever of them runs first seeds it from the clock. The
 * character functions accept party member 0 alone and report other targets by returning false.
 * Window queries check that the platform has started before they ask it anything.
 */
#include "interpreter/variable_links.h"

#include <algorithm>

#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "data/game_info.h"
#include "net/download.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "world/current_map.h"
#include "world/game_player.h"

namespace {

// Stands in for the core's game random generator until the core offers it: the same
// minimal-standard step, seeded from the millisecond clock.
uint32_t RandomState = 0;

uint32_t SeedFromClock() {
    uint32_t seed = static_cast<uint32_t>(GetMilliseconds());
    // A zero seed would stick, since the generator only multiplies; 1 takes its place.
    return seed == 0 ? 1 : seed;
}

}  // namespace

int CurrentMapIdForVariables() { return g_CurrentMap.mapId; }

int GameDataVersionForVariables() {
    // Index 15 needs at least 16 entries; a shorter list gives 0.
    return g_GameInfo.Values.size() > 15 ? g_GameInfo.Values[15] : 0;
}

int32_t NextGameRandomForVariables() {
    if (RandomState == 0) RandomState = SeedFromClock();
    uint64_t x = RandomState;
    do {
        // The 64-bit product cannot overflow here. State 1 gives 16807, the next step 282475249;
        // results above 2,000,000,000 are drawn again.
        x = x * 16807u % 2147483647u;
    } while (x > 2000000000u);
    RandomState = static_cast<uint32_t>(x);
    // Reached when the state was set to a multiple of the modulus, such as 2147483647, which steps
    // to 0.
    if (RandomState == 0) RandomState = SeedFromClock();
    return static_cast<int32_t>(RandomState);
}

int32_t GetGameRandomState() {
    // Seeding here too keeps the returned state from being 0, which the setter would take as a
    // request for a new seed.
    if (RandomState == 0) RandomState = SeedFromClock();
    return static_cast<int32_t>(RandomState);
}

void SetGameRandomState(int32_t state) {
    RandomState = state == 0 ? SeedFromClock() : static_cast<uint32_t>(state);
}

// The map world has no characters with positions yet: only the hero's graphic exists, map
// events and followers do not.
bool ReadCharacterProperty(PropertyTarget target, int, int32_t& value) {
    // On false, `value` keeps what the caller had in it.
    if (target.mapEvent || target.number != 0) return false;
    value = 0;
    return true;
}

bool WriteCharacterProperty(PropertyTarget target, int, int32_t) {
    return !target.mapEvent && target.number == 0;
}

bool ReadCharacterGraphic(PropertyTarget target, std::string& fileName) {
    if (target.mapEvent || target.number != 0) return false;
    fileName = g_Player.graphic;
    return true;
}

bool WriteCharacterGraphic(PropertyTarget target, const std::string& fileName) {
    if (target.mapEvent || target.number != 0) return false;
    g_Player.SetGraphic(fileName);
    return true;
}

// Even directions pass unchanged. Without an eight-direction chip, odd ones become 2 for a map
// event, while for the party 1, 3 and 5 become 2 and 7 and 9 become 8: a party value of 12 clamps
// to 9 and ends as 8.
int NormalisePropertyDirection(int value, bool mapEvent, bool hasEightDirectionChip) {
    int direction = std::clamp(value, 1, 9);
    if (direction % 2 == 0) return direction;
    if (hasEightDirectionChip) return direction == 5 ? 2 : direction;
    if (mapEvent) return 2;
    return direction < 7 ? 2 : 8;
}

int RuntimeMessageShown() { return 0; }
int RuntimeChoiceCursor() { return -1; }
std::string RuntimeMessageText() { return std::string(); }
std::string RuntimeChoiceText(int) { return std::string(); }
void MarkPanoramaChanged() {}
void MarkFogChanged() {}
int MainInterpreterRunning() { return 0; }
int MillisecondsIntoSecond() { return std::min(g_SystemState.secondFraction, 1999); }

int HeroBetweenTiles() { return 0; }

bool ReadMapView(int&, int&, int&, int&, bool&, bool&) { return false; }
void WriteMapViewX(int) {}
void WriteMapViewY(int) {}
void ReloadFogByNumber() {}
void ReloadPanoramaByNumber() {}

int DownloadProgress(int) { return 0; }
int DownloadStatusCode() { return -1; }
void StopDownloadForVariables() { AbortDownload(); }
// Returns a reference, so assigning to the result changes the download setting itself.
std::string& ProxyAddressText() { return ProxyHost; }
std::string& ProxyPortText() { return ProxyPort; }

int GetKeyConfigForVariables(int, bool, const Game_SystemState&) { return 0; }
void SetKeyConfigForVariables(int, int, bool, Game_SystemState&) {}
std::string GetKeyConfigNameForVariables(int, bool) { return std::string(); }

int ReadSoundTempo(int) { return 0; }
void ApplySoundVolume(int, int, int) {}
void ApplySoundTempo(int, int) {}

int WindowActiveForVariables() { return IsPlatformStarted() && IsWindowActive() ? 1 : 0; }
int WindowScalePercent() {
    // The cast truncates, so the small addition keeps a rate like 1.15 from coming out as 114
    // instead of 115.
    return IsPlatformStarted() ? static_cast<int>((GetWindowSizeRate() + 0.001) * 100) : 100;
}
void ApplyWindowScale(int) {}
int ScreenModeForVariables() {
    // Tested first, so mode 2 is reported even before the platform starts.
    if (WindowMode == 0) return 2;
    return IsPlatformStarted() && IsWindowMaximized() ? 1 : 0;
}
void ApplyScreenMode(int) {}
int MouseXForVariables() { return 0; }
int MouseYForVariables() { return 0; }
void MoveMouseForVariables(int, int) {}
void ApplyMouseCursorShown(bool shown) {
    // An inactive window always gets a visible cursor, whatever `shown` asks.
    if (IsPlatformStarted()) SetMouseCursorVisible(IsWindowActive() ? shown : true);
}
void ClearFontCacheForVariables() {}
int DrawsInSoftware() { return SoftMode == 1 ? 1 : 0; }

std::string FirstPadName() { return std::string(); }
std::string FirstPadTypeName() { return std::string(); }
std::string RunningCallChainOutermostFirst() { return std::string(); }
