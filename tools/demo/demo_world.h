#pragma once
#include "tools/gamedata/game_writer.h"

// The demo's life on its maps: villagers who wander and walk their rounds, and a fairy that
// turns about by a parallel event, so that a newcomer sees the map world move.
void AddWorldToDemo(GameDescription& game);
