/*
 * Hands the map, party and picture records of a save body to their own codecs and adds one check:
 * a party must stand near the map already read, so the map record comes first.
 */
#include "save/save_world_records.h"

#include "core/save_buffer.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "screen/picture_list.h"

void WriteMapRecord(CurrentMap& map) { map.WriteSave(); }

bool ReadMapRecord(CurrentMap& map, bool loadMap) { return map.ReadSave(loadMap); }

void WritePartyRecord(Game_Player& party) { party.WriteSave(); }

bool ReadPartyRecord(Game_Player& party, const CurrentMap& map) {
    if (!party.ReadSave()) return false;
    // Saves before 105 hold no map size.
    if (g_SaveBuffer.version < 105) return true;
    bool near = IsCellNearMap(party.x, party.y, map.GetWidth(), map.GetHeight());
    for (const Game_Character& follower : party.followers) {
        near = near && IsCellNearMap(follower.x, follower.y, map.GetWidth(), map.GetHeight());
    }
    // Flagged in the shared buffer too, where readers that test overrun first, like the system
    // state record's, then refuse.
    if (!near) g_SaveBuffer.overrun = 1;
    return near;
}

void WritePictureRecords(Game_PictureList& pictures) { pictures.WriteSave(); }

bool ReadPictureRecords(Game_PictureList& pictures, bool live) { return pictures.ReadSave(live); }
