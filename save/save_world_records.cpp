#include "save/save_world_records.h"

#include <cstdint>

#include "core/save_buffer.h"
#include "screen/picture_list.h"
#include "world/current_map.h"
#include "world/game_player.h"

void WriteMapRecord(CurrentMap& map) { map.WriteSave(); }

bool ReadMapRecord(CurrentMap& map, bool loadMap) { return map.ReadSave(loadMap); }

void WritePartyRecord(Game_Player& party) { party.WriteSave(); }

bool ReadPartyRecord(Game_Player& party) { return party.ReadSave(); }

void WritePictureRecords(Game_PictureList&) { g_SaveBuffer.WriteShort(0); }

bool ReadPictureRecords(Game_PictureList&, bool) {
    int16_t count = 0;
    if (!g_SaveBuffer.ReadShort(count)) return false;
    // Pictures this build cannot read: the body cannot be followed past them.
    if (count != 0) g_SaveBuffer.overrun = 1;
    return count == 0;
}
