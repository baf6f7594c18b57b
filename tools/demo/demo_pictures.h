#pragma once
// The demo game's pictures: a title that fades in over the village, and a flower bed in the
// forest glade whose pictures move, turn and fade and end in a small picture menu.
#include <initializer_list>
#include <string>
#include <utility>

#include "tools/gamedata/game_writer.h"

// Adds the title and the flower bed's scene to the maps of `game` and writes their images under
// `dataFolder` when it is not empty. False when an image cannot be written.
bool AddDemoPictures(GameDescription& game, const std::string& dataFolder);

// A picture command (code 150) whose arguments hold a plain picture (1 x 1 cells, opacity 255,
// zoom 100, neutral colour) but for the (position, value) pairs in `set`.
EventCommand DemoPicture(int32_t options, int32_t number, std::initializer_list<std::pair<int, int32_t>> set,
                         const std::string& name = std::string());
