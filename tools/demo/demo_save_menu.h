#pragma once
// The demo's save menu: a fairy in the village records the journey into save 1 and loads it
// again, and a later start of the player resumes from that record.
#include "tools/gamedata/game_writer.h"

void AddDemoSaveMenu(GameDescription& game);
