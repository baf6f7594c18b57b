#include "interpreter/interpreter_links.h"

#include "core/game_runtime.h"
#include "platform/clock.h"

namespace {
// Kept here until the current map carries its own page-refresh flag.
bool pageRefreshFlag = false;
}  // namespace

void SetPageRefreshFlag() { pageRefreshFlag = true; }
bool PageRefreshFlag() { return pageRefreshFlag; }
void RefreshAllMapEvents() { pageRefreshFlag = false; }

// The current map has no events yet.
bool TakeStartedMapEvent(int32_t&, std::vector<EventCommand>&) { return false; }
bool ReleaseRunningMapEvent(int32_t) { return false; }
void FlagMapEventStart(int32_t) {}

// No characters stand on the map yet.
Game_Character* FindCharacter(int32_t, int32_t) { return nullptr; }
bool CharacterMovesByRoute(Game_Character*) { return false; }
bool AnyCharacterMovesByRoute() { return false; }
bool MapScrollPending() { return false; }

void StartScreenShake(int, int, int, int) {}
void StopScreenShake() {}

void RestoreTileFlags() {}
void SetTileFlag(int32_t, int32_t) {}
bool SwitchTileset(int32_t) { return false; }

// The kit offers no text input yet: an open input counts as cancelled.
bool EscapePressedThisFrame() { return false; }
bool EnterKeySimulated() { return false; }
int PollStringInput(int32_t) { return -1; }
std::string TakeStringInputText(int32_t) { return std::string(); }
void DeleteStringInput(int32_t) {}

int64_t MicrosecondsIntoFrame() {
    int64_t frequency = GetHighResFrequency();
    if (frequency <= 0) return 0;
    int64_t counter = GetHighResCounter();
    int64_t now = counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
    return now - g_Runtime.timingHistory[0];
}

std::string ExpandTextForInterpreter(const std::string& text, int32_t, int32_t, int32_t) { return text; }
void LogWatchedNumberWrite(int32_t, int32_t) {}
void LogWatchedStringWrite(int32_t, const std::string&) {}
