#pragma once
// The map's music. `CurrentMap::StartSound` reads the map's BGM and BGS settings; the sound
// manager sits above the map world, so the game installs the player of one setting here.
#include <cstdint>
#include <string>

// One kind's setting (kind 0 BGM, 1 BGS): -1 stops, 0 or more plays that row of the sound
// list, -3 with a file text plays the text's file, anything else keeps what plays. The player
// also sets the music to its full volume at once.
struct MapMusicSetting {
    int kind = 0;
    int32_t setting = -2;
    bool byFileText = false;
    std::string fileText;
};
extern void (*g_MapMusicPort)(const MapMusicSetting& setting);
