/*
 * Finds and changes things on the current map for event commands. Characters are reached by number
 * codes, and EventInterpreter first reads a command's argument into such a code. Tile flags live
 * in two copies, a working one that commands edit and the tileset's own, from which the working
 * one can be restored. The shake functions only store settings.
 */
#include "world/map_changes.h"

#include "interpreter/event_interpreter.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"

void FlagMapEventStart(int32_t eventId) {
    Game_Event* event = g_WorldState.currentMap.FindEvent(eventId);
    if (event != nullptr && !event->commands.empty() && event->eraseFrames == -1) event->startFlag = 1;
}

bool ReleaseRunningMapEvent(int32_t eventId) {
    Game_Event* event = g_WorldState.currentMap.FindEvent(eventId);
    if (event == nullptr) return false;
    if (event->facedPlayer && !event->directionFixed && event->savedDirection != 0) {
        event->direction = static_cast<int16_t>(event->savedDirection);
    }
    // Cleared even when the direction was not put back, so a later release cannot turn the event
    // again.
    event->facedPlayer = 0;
    return true;
}

Game_Character* FindCharacter(int32_t code, int32_t ownEventId) {
    if (code == -2) return &g_WorldState.player;
    if (code <= -3 && code >= -7) {
        // Code -3 is follower 0 and -7 is follower 4.
        const size_t follower = static_cast<size_t>(-3 - code);
        return follower < g_WorldState.player.followers.size() ? &g_WorldState.player.followers[follower] : nullptr;
    }
    if (code < -7) return nullptr;
    const int32_t eventId = code == -1 ? ownEventId : code;
    // A negative ownEventId gives null; it is not read again as the code of the player or a
    // follower.
    if (eventId < 0) return nullptr;
    return g_WorldState.currentMap.FindEvent(eventId);
}

// Defined beside the characters it finds.
Game_Character* EventInterpreter::ResolveCharacter(int32_t argument) {
    int32_t code = ReadValue(argument);
    if (code < -7) return nullptr;
    if (code == -1 && eventId == -1) return nullptr;
    return FindCharacter(code, eventId);
}

void RestoreTileFlags() { g_WorldState.currentMap.tileFlags = g_WorldState.currentMap.tilesetTileFlags; }

void SetTileFlag(int32_t tileIndex, int32_t flags) {
    std::vector<int32_t>& table = g_WorldState.currentMap.tileFlags;
    if (tileIndex >= 0 && static_cast<size_t>(tileIndex) < table.size()) table[static_cast<size_t>(tileIndex)] = flags;
}

bool SwitchTileset(int32_t t) {
    CurrentMap& map = g_WorldState.currentMap;
    if (t < 0 || static_cast<size_t>(t) >= map.tilesets.size()) return false;
    map.tileset = map.tilesets[static_cast<size_t>(t)];
    map.tilesetImageName = map.tileset.imageFiles[0];
    // Image file 0 went to tilesetImageName; files 1 to 31 fill autotiles 0 to 30.
    for (size_t i = 0; i < 31; ++i) map.autotileImageNames[i] = map.tileset.imageFiles[i + 1];
    map.tileFlags = map.tileset.tileFlags;
    // The second copy is taken here, so RestoreTileFlags drops whatever SetTileFlag changed since
    // this switch.
    map.tilesetTileFlags = map.tileFlags;
    map.tileTags = map.tileset.tileTags;
    return true;
}

void StartScreenShake(int axis, int amplitude, int speed, int frames) {
    CurrentMap& map = g_WorldState.currentMap;
    if (axis == 1) {
        map.shakeStrengthX = amplitude, map.shakeSpeedX = speed, map.shakeDirX = 1, map.shakeFramesX = frames;
    } else {
        map.shakeStrengthY = amplitude, map.shakeSpeedY = speed, map.shakeDirY = 1, map.shakeFramesY = frames;
    }
}

void StopScreenShake() { g_WorldState.currentMap.shakeFramesX = g_WorldState.currentMap.shakeFramesY = 0; }
