#pragma once
// The demo game's pictures: a title that fades in over the village, and a flower bed in the
// forest glade whose pictures move, turn and fade and end in a small picture menu.
#include <string>

#include "tools/gamedata/game_writer.h"

// Adds the title and the flower bed's scene to the maps of `game` and writes their images under
// `dataFolder` when it is not empty. False when an image cannot be written.
bool AddDemoPictures(GameDescription& game, const std::string& dataFolder);
