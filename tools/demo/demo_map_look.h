#pragma once
// The look of the demo's maps: animated water where the village pond lies.
#include <string>

#include "tools/gamedata/game_writer.h"

// Gives the first tileset a water autotile, turns the pond's cells into water autotile cells and
// writes the autotile image under `dataFolder`. False when the image cannot be written.
bool AddDemoMapLook(GameDescription& game, const std::string& dataFolder);
