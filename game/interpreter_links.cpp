/*
 * Gives the event interpreter its access to the running game: InstallInterpreterLinks fills the
 * g_InterpreterLinks table with the small functions above it. They mostly read and change
 * g_CurrentMap and g_Player, and some pass on input, text entry or window calls. A map event runs
 * through three of them: FlagMapEventStart raises its start flag, TakeStartedMapEvent hands over
 * its commands and turns it to the player, and ReleaseRunningMapEvent turns it back.
 */
#include "interpreter/interpreter_links.h"

#include "core/game_runtime.h"
#include "core/input_state.h"
#include "platform/clock.h"
#include "platform/text_entry.h"
#include "screen/message_windows.h"
#include "world/current_map.h"
#include "world/game_player.h"

namespace {

void SetPageRefreshFlag() { g_CurrentMap.refreshPages = 1; }
bool PageRefreshFlag() { return g_CurrentMap.refreshPages != 0; }
void RefreshAllMapEvents() { g_CurrentMap.RefreshAllEvents(); }

// Takes the first flagged event in list order, so an earlier event wins over a later one. Returns
// false with both outputs untouched when none is ready; an event whose eraseFrames is not -1 is
// passed over with its flag still set.
bool TakeStartedMapEvent(int32_t& eventId, std::vector<EventCommand>& commands) {
    for (Game_Event& event : g_CurrentMap.events) {
        if (!event.startFlag || event.eraseFrames != -1) continue;
        // With trigger 1 the flag stays up, so the same event can be taken again on the next call;
        // with other triggers one flag gives one start.
        if (event.trigger != 1) event.startFlag = 0;
        // Must come before TurnTowardPlayer, which would otherwise overwrite the direction to be
        // restored.
        event.savedDirection = event.direction;
        event.TurnTowardPlayer();
        event.facedPlayer = 1;
        eventId = event.definition.eventId;
        // Copies the list, so the caller's commands stay valid if the event's own list changes
        // while they run.
        commands = event.commands;
        return true;
    }
    return false;
}

// Returns false when the event is no longer on the map. The old direction comes back only if the
// event was turned on being taken, its direction is not fixed and a direction was saved;
// facedPlayer is cleared in either case.
bool ReleaseRunningMapEvent(int32_t eventId) {
    Game_Event* event = g_CurrentMap.FindEvent(eventId);
    if (event == nullptr) return false;
    if (event->facedPlayer && !event->directionFixed && event->savedDirection != 0) {
        event->direction = static_cast<int16_t>(event->savedDirection);
    }
    event->facedPlayer = 0;
    return true;
}

// An unknown id, an event without commands or one with eraseFrames other than -1 is silently
// ignored.
void FlagMapEventStart(int32_t eventId) {
    Game_Event* event = g_CurrentMap.FindEvent(eventId);
    if (event != nullptr && !event->commands.empty() && event->eraseFrames == -1) event->startFlag = 1;
}

// Codes: -2 is the player, -3 to -7 are followers 0 to 4, -1 is the calling event, and 0 or more
// is an event id. Code -5 gives -3 + 5 = 2, the third follower, or null when only two follow.
// Callers must expect null and get the live character, not a copy.
Game_Character* FindCharacter(int32_t code, int32_t ownEventId) {
    if (code == -2) return &g_Player;
    if (code <= -3 && code >= -7) {
        const size_t follower = static_cast<size_t>(-3 - code);
        return follower < g_Player.followers.size() ? &g_Player.followers[follower] : nullptr;
    }
    if (code < -7) return nullptr;
    const int32_t eventId = code == -1 ? ownEventId : code;
    if (eventId < 0) return nullptr;
    return g_CurrentMap.FindEvent(eventId);
}
bool CharacterMovesByRoute(Game_Character* character) { return character != nullptr && character->routeActive != 0; }
bool AnyCharacterMovesByRoute() {
    if (g_Player.routeActive != 0) return true;
    for (const Game_Character& follower : g_Player.followers) {
        if (follower.routeActive != 0) return true;
    }
    for (const Game_Event& event : g_CurrentMap.events) {
        if (event.routeActive != 0) return true;
    }
    return false;
}
bool MapScrollPending() { return g_CurrentMap.scrollRemainX > 0 || g_CurrentMap.scrollRemainY > 0; }

// Axis 1 shakes horizontally, any other value vertically. The axes keep separate values, so two
// calls can shake both at once.
void StartScreenShake(int axis, int amplitude, int speed, int frames) {
    CurrentMap& map = g_CurrentMap;
    if (axis == 1) {
        map.shakeStrengthX = amplitude, map.shakeSpeedX = speed, map.shakeDirX = 1, map.shakeFramesX = frames;
    } else {
        map.shakeStrengthY = amplitude, map.shakeSpeedY = speed, map.shakeDirY = 1, map.shakeFramesY = frames;
    }
}
// Only the remaining frames are zeroed; strength, speed and direction keep their last values.
void StopScreenShake() { g_CurrentMap.shakeFramesX = g_CurrentMap.shakeFramesY = 0; }

// SetTileFlag writes to tileFlags alone, and tilesetTileFlags keeps the tileset's own values,
// which is what lets this undo those edits.
void RestoreTileFlags() { g_CurrentMap.tileFlags = g_CurrentMap.tilesetTileFlags; }
void SetTileFlag(int32_t tileIndex, int32_t flags) {
    std::vector<int32_t>& table = g_CurrentMap.tileFlags;
    if (tileIndex >= 0 && static_cast<size_t>(tileIndex) < table.size()) table[static_cast<size_t>(tileIndex)] = flags;
}
// An index out of range changes nothing and returns false. Image 0 is the base image and images 1
// to 31 are the autotiles, so a tileset needs 32 image names. Both flag tables are replaced, which
// drops earlier SetTileFlag edits.
bool SwitchTileset(int32_t t) {
    CurrentMap& map = g_CurrentMap;
    if (t < 0 || static_cast<size_t>(t) >= map.tilesets.size()) return false;
    map.tileset = map.tilesets[static_cast<size_t>(t)];
    map.tilesetImageName = map.tileset.imageFiles[0];
    for (size_t i = 0; i < 31; ++i) map.autotileImageNames[i] = map.tileset.imageFiles[i + 1];
    map.tileFlags = map.tileset.tileFlags;
    map.tilesetTileFlags = map.tileFlags;
    map.tileTags = map.tileset.tileTags;
    return true;
}

bool EscapePressedThisFrame() { return InputState.escapePressed != 0; }
bool EnterKeySimulated() { return InputState.simulatedEnterKept != 0; }
int PollStringInput(int32_t handle) { return PollTextEntry(handle); }
// Makes no delete call itself; the entry is released separately through DeleteStringInput.
std::string TakeStringInputText(int32_t handle) { return GetTextEntryText(handle); }
void DeleteStringInput(int32_t handle) { DeleteTextEntry(handle); }

int64_t MicrosecondsIntoFrame() {
    int64_t frequency = GetHighResFrequency();
    if (frequency <= 0) return 0;
    int64_t counter = GetHighResCounter();
    // Whole seconds and the remainder are converted apart, because counter * 1000000 could
    // overflow 64 bits: at 10 MHz after about ten days. With frequency 10000000 and counter
    // 25000007 this gives 2000000 + 500000 = 2500000.
    int64_t now = counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
    return now - g_Runtime.timingHistory[0];
}

// Either pointer may be null, since GameScene sets them when constructed and clears them when
// destroyed.
void ClearWindows() {
    if (g_MessageWindow) g_MessageWindow->Clear();
    if (g_ChoiceWindow) g_ChoiceWindow->Clear();
}

}  // namespace

// Has to run before the interpreter calls these functions through the table. Running it again only
// stores the same pointers.
void InstallInterpreterLinks() {
    g_InterpreterLinks.ClearWindows = ClearWindows;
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
