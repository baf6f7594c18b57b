#pragma once
// The demo game's notice board in the elder's house: shapes, a framed window and a string
// picture made by the picture command.
#include <string>

#include "tools/gamedata/game_writer.h"

// Adds the notice board to the house of `game` and writes its window image under `dataFolder`
// when it is not empty. False when the image cannot be written.
bool AddDemoShapes(GameDescription& game, const std::string& dataFolder);
