#pragma once
// The game's basic information from "BasicData/Game.dat".
#include <cstdint>
#include <string>
#include <vector>

#include "core/data_version.h"

struct GameInfo {
    std::vector<uint8_t> Options;    // 35 option bytes; cast to int8_t where compared with negatives
    std::vector<int16_t> Values;     // 22 values; 15 is the data version
    std::vector<std::string> Texts;  // 13 texts; 0 is the title
    int TextsAreUtf8 = -1;           // -1 until a Game.dat was read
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
