#pragma once
// How the demo's characters look on the map: shadows under everyone, feet hidden in the flower
// beds, and a see-through ghost wandering the village.
#include <string>

#include "tools/gamedata/game_writer.h"

// Sets the game's chip options and shadow row, makes the flowers a bush, adds the ghost, and
// writes the shadow image under `dataFolder`. False when the image cannot be written.
bool AddDemoCharacters(GameDescription& game, const std::string& dataFolder);
