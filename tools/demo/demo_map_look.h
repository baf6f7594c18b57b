#pragma once
// The look of the demo's maps: animated water where the village pond lies, the house's rug.
#include <string>

#include "tools/gamedata/game_writer.h"

// Gives the first tileset a water and a rug autotile, turns the pond's and the rug's cells into
// their autotile cells and writes the autotile images under `dataFolder`. False when an image
// cannot be written.
bool AddDemoMapLook(GameDescription& game, const std::string& dataFolder);
