#pragma once
// The game's basic information from "BasicData/Game.dat".
#include <cstdint>
#include <string>
#include <vector>

// Data versions (the editor's major x 100 + minor) at which the player's behaviour changed;
// game data of an older version keeps the older behaviour.
constexpr int kDataVersion2_02 = 202;  // string input may be cancelled; old text mode at or below
constexpr int kDataVersion2_03 = 203;  // tile tags read by the variable operation+ (up to 3.17)
constexpr int kDataVersion2_10 = 210;  // sound volumes of older data
constexpr int kDataVersion2_20 = 220;
constexpr int kDataVersion2_28 = 228;
constexpr int kDataVersion2_29 = 229;  // what code-page data of a newer editor counts as
constexpr int kDataVersion2_30 = 230;  // UTF-8 data: new chip numbering, layouts and update order
constexpr int kDataVersion3_06 = 306;
constexpr int kDataVersion3_12 = 312;
constexpr int kDataVersion3_15 = 315;
constexpr int kDataVersion3_17 = 317;
constexpr int kDataVersion3_19 = 319;  // reads of missing variable-database cells grow it no more
constexpr int kDataVersion3_21 = 321;
constexpr int kDataVersion3_23 = 323;

struct GameInfo {
    std::vector<uint8_t> Options;  // 35 option bytes; cast to int8_t where compared with negatives
    std::vector<int16_t> Values;   // 22 values; 15 is the data version
    std::vector<std::string> Texts;  // 13 texts; 0 is the title
    int TextsAreUtf8 = -1;         // -1 until a Game.dat was read
    std::string SystemLanguageName;

    // Sizes the lists to 35, 22 and 13 entries with their defaults.
    void SetDefaults();
    // Value 15: the data version that selects behaviour for older game data; 0 before any defaults.
    int DataVersion() const { return Values.size() > 15 ? Values[15] : 0; }
    // Chip numbers read from variables follow the numbering of editors before 2.30 (or of data
    // whose texts are not UTF-8): from 16 on they skip 16 slots.
    bool OldVariableChipNumbering() const { return DataVersion() < kDataVersion2_30 || TextsAreUtf8 == 0; }
};

extern GameInfo g_GameInfo;

// Reads "Game.dat" at `path` (a full path) into g_GameInfo. 1 read, 0 missing or refused.
// showMessages switches on the missing-file message and the newer-editor warning.
int LoadGameDat(const std::string& path, bool showMessages);
