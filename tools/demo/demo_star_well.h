#pragma once
// The demo game's star well: an old well in the village that, looked into by the action key,
// fills the night sky with hundreds of stars turning, zooming and fading at once, for a few
// seconds or until the decide or cancel key, and then takes them all back.
#include <string>

#include "tools/gamedata/game_writer.h"

// The well's tile on the village map; the hero looks into it from the tile below.
inline constexpr int kDemoStarWellX = 17, kDemoStarWellY = 3;

// Adds the well to the village map of `game` and writes its chip and the star images under
// `dataFolder` when it is not empty. False when an image cannot be written.
bool AddDemoStarWell(GameDescription& game, const std::string& dataFolder);
