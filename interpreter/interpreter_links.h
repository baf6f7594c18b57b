#pragma once
// What the run loop and the dispatcher read and change in the map world, the windows and the
// kit. Each function is the one place that reaches its owner, so that an owner still missing
// a field or operation answers with its safe value here and nowhere else.
#include <cstdint>
#include <string>
#include <vector>

#include "data/event_command.h"

class Game_Character;

// What the run loop and the dispatcher reach above them; the game installs every entry at start-up.
struct InterpreterLinks {
    // Page refresh request of the current map: set before every dispatcher call and by the
    // variable operation; consumed by StartNextEvent.
    void (*SetPageRefreshFlag)() = nullptr;
    bool (*PageRefreshFlag)() = nullptr;
    void (*RefreshAllMapEvents)() = nullptr;

    // Map events of the current map.
    // The first event whose start flag is set and which is not being erased, made running as a
    // started event is (start flag, saved direction, turn toward the player); false when none.
    bool (*TakeStartedMapEvent)(int32_t& eventId, std::vector<EventCommand>& commands) = nullptr;
    // End of a list of the main context: the map event releases its running flag and gets back
    // the direction it had before it turned toward the player. False when the current map has no
    // event `eventId`.
    bool (*ReleaseRunningMapEvent)(int32_t eventId) = nullptr;
    // Command 211: sets the start flag of event `eventId` when its active page has commands and
    // it is not being erased.
    void (*FlagMapEventStart)(int32_t eventId) = nullptr;

    // Characters: -1 the map event `ownEventId`, -2 the player, -3..-7 followers, 0+ map events.
    Game_Character* (*FindCharacter)(int32_t code, int32_t ownEventId) = nullptr;
    bool (*CharacterMovesByRoute)(Game_Character* character) = nullptr;
    bool (*AnyCharacterMovesByRoute)() = nullptr;
    bool (*MapScrollPending)() = nullptr;

    // Screen shake of the current map: axis 0 vertical, 1 horizontal.
    void (*StartScreenShake)(int axis, int amplitude, int speed, int frames) = nullptr;
    void (*StopScreenShake)() = nullptr;

    // Tile flags of the current map.
    void (*RestoreTileFlags)() = nullptr;
    void (*SetTileFlag)(int32_t tileIndex, int32_t flags) = nullptr;
    // Makes tileset t the current map's; false when t names no tileset.
    bool (*SwitchTileset)(int32_t t) = nullptr;

    // String input of the kit: 0 still open, 1 confirmed, -1 cancelled.
    bool (*EscapePressedThisFrame)() = nullptr;
    bool (*EnterKeySimulated)() = nullptr;
    int (*PollStringInput)(int32_t handle) = nullptr;
    std::string (*TakeStringInputText)(int32_t handle) = nullptr;
    void (*DeleteStringInput)(int32_t handle) = nullptr;

    // A context that a window waits on is going away: both windows are cleared.
    void (*ClearWindows)() = nullptr;

    // Microseconds since the current frame started.
    int64_t (*MicrosecondsIntoFrame)() = nullptr;
};
extern InterpreterLinks g_InterpreterLinks;
