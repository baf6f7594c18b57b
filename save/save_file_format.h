#pragma once
// The ".sav" file layout: a 21-byte prologue with three key bytes, a check byte and a text
// tag; the header (game title, save version); the body records; the end tag. Everything from
// byte 20 on is scrambled with the key bytes.
#include <cstdint>
#include <random>
#include <vector>

struct SaveSlot;
struct CurrentMap;
struct Game_SystemState;
struct Game_Variables;
class Game_Player;
struct Game_PictureList;
class Database;
struct InputReplay;

inline constexpr int32_t kSaveScrambleStart = 20;  // the start tag, the first scrambled byte
inline constexpr int32_t kSaveMinimumBytes = 21;
inline constexpr int kSaveKeyOffsets[3] = {0, 3, 9};
inline constexpr int kSaveCheckOffset = 2;
inline constexpr int kSaveTextTagOffset = 6;
inline constexpr int kSaveReservedOffset = 8;
inline constexpr uint8_t kSaveUtf8Tag = 0x55;
inline constexpr uint8_t kSaveStartTag = 0x19;
inline constexpr uint8_t kSaveEndTag = 0x19;
inline constexpr uint8_t kSaveDatabaseTag = 0x6F;
inline constexpr uint8_t kSaveNoReplayTag = 0;
// A reader accepts fewer bytes than this after the end tag.
inline constexpr int32_t kSaveMaxTrailingBytes = 200;
// Saves of this version and above come from a newer program.
inline constexpr int16_t kFirstUnreadableSaveVersion = 143;
// The largest file the load reads: far above any real save. A larger save is never written.
inline constexpr int64_t kMaxSaveFileBytes = int64_t{256} << 20;

// The source of key and filler bytes. Never the game's random generator: saving must not change
// the game's random sequence, nor an input replay.
extern std::mt19937 g_SaveKeyGenerator;

// Title (Text16) and version 142; sets the buffer's version.
bool WriteSaveHeader();
// The body records of `slot` in file order, the end tag included.
void WriteSaveBody(SaveSlot& slot);
// Where a save body's records are read to: the cached slot's or the running game's.
struct SaveBodyRecords {
    CurrentMap& map;
    Game_SystemState& state;
    Game_Variables& variables;
    Game_Player& party;
    Game_PictureList& pictures;
    Database& variableDb;
    InputReplay& replay;
};
// Reads the body records (not the end tag) in file order, every reader even after one failed:
// the loader judges the overrun flag once. `applied` (a load into the running game) loads the
// map's file and checks its event count, seeds the game random generator and loads the
// pictures' images.
void ReadSaveRecords(const SaveBodyRecords& records, bool applied);
// Reads the body records (not the end tag) into `slot`. A plain read only: the slot is filled
// and the running game keeps its records. Always true: a damaged body shows in the buffer's
// overrun flag and position.
bool ReadSaveBody(SaveSlot& slot, bool apply, bool startReplay);
// The whole file image of `slot`, scrambled under fresh key bytes; empty when it would be larger
// than kMaxSaveFileBytes (nothing is built then).
std::vector<uint8_t> BuildSaveImage(SaveSlot& slot);
