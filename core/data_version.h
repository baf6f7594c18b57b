#pragma once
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

// The running game's data version: a copy of the game information's, kept by its loader for the
// records that are built below the game data; -1 before any game information.
extern int g_GameDataVersion;
