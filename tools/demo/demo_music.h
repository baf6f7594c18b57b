#pragma once
// The demo game's music, made by code: a looping Ogg Vorbis tune for the village and house and
// a MIDI piece for the forest; each map entered starts its own from its map settings.
#include <string>

#include "tools/gamedata/game_writer.h"

constexpr int kDemoMusicCount = 2;
// The file of BGM row `row` ("BGM/village.ogg", "BGM/forest.mid").
const char* DemoMusicFile(int row);
// Writes the music files under `dataFolder`. False on failure.
bool WriteDemoMusic(const std::string& dataFolder);
// The BGM row that map `map` names in its settings.
int DemoMapMusic(int map);
// Plays the first map's music when the game starts, under the title (a common event appended
// to the game's).
void AddDemoMusic(GameDescription& game);
