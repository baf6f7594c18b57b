#pragma once
// The records of the map world and of the pictures inside a save body: the current map
// (record 1), the party (record 4) and the picture list (record 5), each through its own codec.
struct CurrentMap;
class Game_Player;
struct Game_PictureList;

void WriteMapRecord(CurrentMap& map);
bool ReadMapRecord(CurrentMap& map, bool loadMap);
void WritePartyRecord(Game_Player& party);
// A party standing far off the map just read (`map`) is refused as a damaged record.
bool ReadPartyRecord(Game_Player& party, const CurrentMap& map);
// The uint16 count, then each picture.
void WritePictureRecords(Game_PictureList& pictures);
bool ReadPictureRecords(Game_PictureList& pictures, bool loadImages);
