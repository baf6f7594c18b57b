#pragma once
// The demo game's music, made by code: a looping Ogg Vorbis tune for the village and house and
// a MIDI piece for the forest; each map entered plays its own with a fade.
#include <string>

#include "tools/gamedata/game_writer.h"

constexpr int kDemoMusicCount = 2;
// The file of BGM row `row` ("BGM/village.ogg", "BGM/forest.mid").
const char* DemoMusicFile(int row);
// Writes the music files under `dataFolder`. False on failure.
bool WriteDemoMusic(const std::string& dataFolder);
// Starts each map's music with a fade of half a second before every transfer, and the first
// map's music when the game starts (a common event appended to the game's).
void AddDemoMusic(GameDescription& game);
