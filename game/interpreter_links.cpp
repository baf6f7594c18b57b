#include "interpreter/interpreter_links.h"

#include "core/game_runtime.h"
#include "core/input_state.h"
#include "platform/clock.h"
#include "platform/text_entry.h"
#include "world/current_map.h"
#include "world/game_player.h"

namespace {

void SetPageRefreshFlag() { g_CurrentMap.refreshPending = 1; }
bool PageRefreshFlag() { return g_CurrentMap.refreshPending != 0; }
// The map's events choose no pages yet: the request is consumed.
void RefreshAllMapEvents() { g_CurrentMap.refreshPending = 0; }

// The current map has no events yet.
bool TakeStartedMapEvent(int32_t&, std::vector<EventCommand>&) { return false; }
bool ReleaseRunningMapEvent(int32_t) { return false; }
void FlagMapEventStart(int32_t) {}

Game_Character* FindCharacter(int32_t code, int32_t ownEventId) {
    if (code == -2) return &g_Player;
    if (code <= -3 && code >= -7) {
        const size_t follower = static_cast<size_t>(-3 - code);
        return follower < g_Player.followers.size() ? &g_Player.followers[follower] : nullptr;
    }
    if (code < -7) return nullptr;
    const int32_t eventId = code == -1 ? ownEventId : code;
    if (eventId < 0) return nullptr;
    const int index = g_CurrentMap.map.FindEventIndex(eventId);
    if (index < 0 || index >= static_cast<int>(g_CurrentMap.events.size())) return nullptr;
    return &g_CurrentMap.events[static_cast<size_t>(index)];
}
bool CharacterMovesByRoute(Game_Character* character) { return character != nullptr && character->routeMoving != 0; }
bool AnyCharacterMovesByRoute() {
    if (g_Player.routeMoving != 0) return true;
    for (const Game_Character& follower : g_Player.followers) {
        if (follower.routeMoving != 0) return true;
    }
    for (const Game_Event& event : g_CurrentMap.events) {
        if (event.routeMoving != 0) return true;
    }
    return false;
}
bool MapScrollPending() { return false; }

void StartScreenShake(int, int, int, int) {}
void StopScreenShake() {}

void RestoreTileFlags() {}
void SetTileFlag(int32_t, int32_t) {}
bool SwitchTileset(int32_t) { return false; }

bool EscapePressedThisFrame() { return InputState.escapePressed != 0; }
bool EnterKeySimulated() { return InputState.simulatedEnterKept != 0; }
int PollStringInput(int32_t handle) { return PollTextEntry(handle); }
std::string TakeStringInputText(int32_t handle) { return GetTextEntryText(handle); }
void DeleteStringInput(int32_t handle) { DeleteTextEntry(handle); }

int64_t MicrosecondsIntoFrame() {
    int64_t frequency = GetHighResFrequency();
    if (frequency <= 0) return 0;
    int64_t counter = GetHighResCounter();
    int64_t now = counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
    return now - g_Runtime.timingHistory[0];
}

}  // namespace

void InstallInterpreterLinks() {
    g_InterpreterLinks.SetPageRefreshFlag = SetPageRefreshFlag;
    g_InterpreterLinks.PageRefreshFlag = PageRefreshFlag;
    g_InterpreterLinks.RefreshAllMapEvents = RefreshAllMapEvents;
    g_InterpreterLinks.TakeStartedMapEvent = TakeStartedMapEvent;
    g_InterpreterLinks.ReleaseRunningMapEvent = ReleaseRunningMapEvent;
    g_InterpreterLinks.FlagMapEventStart = FlagMapEventStart;
    g_InterpreterLinks.FindCharacter = FindCharacter;
    g_InterpreterLinks.CharacterMovesByRoute = CharacterMovesByRoute;
    g_InterpreterLinks.AnyCharacterMovesByRoute = AnyCharacterMovesByRoute;
    g_InterpreterLinks.MapScrollPending = MapScrollPending;
    g_InterpreterLinks.StartScreenShake = StartScreenShake;
    g_InterpreterLinks.StopScreenShake = StopScreenShake;
    g_InterpreterLinks.RestoreTileFlags = RestoreTileFlags;
    g_InterpreterLinks.SetTileFlag = SetTileFlag;
    g_InterpreterLinks.SwitchTileset = SwitchTileset;
    g_InterpreterLinks.EscapePressedThisFrame = EscapePressedThisFrame;
    g_InterpreterLinks.EnterKeySimulated = EnterKeySimulated;
    g_InterpreterLinks.PollStringInput = PollStringInput;
    g_InterpreterLinks.TakeStringInputText = TakeStringInputText;
    g_InterpreterLinks.DeleteStringInput = DeleteStringInput;
    g_InterpreterLinks.MicrosecondsIntoFrame = MicrosecondsIntoFrame;
}
