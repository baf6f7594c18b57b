#include "save/save_world_records.h"

#include "screen/picture_list.h"
#include "world/current_map.h"
#include "world/game_player.h"

void WriteMapRecord(CurrentMap& map) { map.WriteSave(); }

bool ReadMapRecord(CurrentMap& map, bool loadMap) { return map.ReadSave(loadMap); }

void WritePartyRecord(Game_Player& party) { party.WriteSave(); }

bool ReadPartyRecord(Game_Player& party) { return party.ReadSave(); }

void WritePictureRecords(Game_PictureList& pictures) { pictures.WriteSave(); }

bool ReadPictureRecords(Game_PictureList& pictures, bool live) { return pictures.ReadSave(live); }
