#pragma once
// What event commands change on the current map: map events' start flags, tile flags, the
// tileset and the screen shake.
#include <cstdint>

class Game_Character;

// Sets the start flag of event `eventId` when its active page has commands and it is not
// being erased.
void FlagMapEventStart(int32_t eventId);
// End of a list of the main context: the map event releases its running flag and gets back
// the direction it had before it turned toward the player. False when the current map has no
// event `eventId`.
bool ReleaseRunningMapEvent(int32_t eventId);

// Characters: -1 the map event `ownEventId`, -2 the player, -3..-7 followers, 0+ map events;
// null when there is none.
Game_Character* FindCharacter(int32_t code, int32_t ownEventId);

void RestoreTileFlags();
// Indexes outside the table are ignored.
void SetTileFlag(int32_t tileIndex, int32_t flags);
// Makes tileset t the current map's; false when t names no tileset.
bool SwitchTileset(int32_t t);

// Axis 0 vertical, 1 horizontal.
void StartScreenShake(int axis, int amplitude, int speed, int frames);
void StopScreenShake();
