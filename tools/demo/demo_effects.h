#pragma once
// The demo game's picture effects and movie: a crystal ball in the elder's house shows a small
// generated movie that loops, and the title picture under colour, swing and filter effects.
#include <string>

#include "tools/gamedata/game_writer.h"

// Adds the crystal ball's event to the house map of `game` and writes its movie under
// `dataFolder` when it is not empty. False when the movie cannot be written.
bool AddDemoEffects(GameDescription& game, const std::string& dataFolder);
