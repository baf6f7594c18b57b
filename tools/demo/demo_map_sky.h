#pragma once
// The demo's sky and mist: a panorama behind the forest's open top edge and a fog the fairy
// calls up.
#include <string>

#include "tools/gamedata/database_writer.h"
#include "tools/gamedata/game_writer.h"

// The system database's panorama and fog type: row 0 the sky, row 1 the mist.
DatabaseTypeDesc DemoPanoramaFogType();
// Opens the forest's top edge to the sky, lets the fairy call up the mist and writes both images
// under `dataFolder`. False when an image cannot be written.
bool AddDemoMapSky(GameDescription& game, const std::string& dataFolder);
