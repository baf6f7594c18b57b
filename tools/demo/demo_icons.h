#pragma once
// The demo's icons and ruby: an icon list with two icons drawn by code, a ruby colour, and a
// message of the opening talk that shows them.
#include <string>

#include "tools/gamedata/game_writer.h"

// Writes the icons and "BasicData/EncodedIconList.xxxxx" under `dataFolder`, gives the text
// colours a ruby row and adds the message after the opening talk's first one. False on failure.
bool AddDemoIcons(GameDescription& game, const std::string& dataFolder);
