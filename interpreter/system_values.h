#pragma once
// System values (variable IDs 9,000,000 + n) and system strings (9,900,000 + n): settings and
// running states of the whole game read and changed through the variable store.
#include <cstdint>
#include <string>

struct Game_Variables;

// The last system value; the store's reads and writes go through its variable port.
constexpr int kLastSystemValue = 146;

// Clock basis (1 UTC, else local time) and clock offset in seconds of values 75 and 83.
extern int g_SystemClockBasis;
extern int g_SystemClockOffset;
// How the game was last reset (value 120): 0 not yet, 1 the F12 key, 2 the return-to-title
// command. It outlives the resets it records.
extern int g_ResetHistory;

// Writes system value `id` of the store's state record.
void SetSystemValue(Game_Variables& store, int id, int value);

std::string GetSystemString(int n);
// Always returns an empty string.
std::string SetSystemString(int n, std::string value);

// A pad button bit mask 0x10 .. 0x40000 as key code 301 .. 315; 0 for any other mask.
int32_t PadMaskToButtonCode(int32_t mask);
// Bounds of a written screen scroll in pixels for a map of `tiles` along the axis.
int ClampScrollX(int value, int widthTiles, int tileSize, bool loops);
int ClampScrollY(int value, int heightTiles, int tileSize, bool loops);
// The path a graphic-name system string stores: internal backslash codes and doubled
// slashes become single "/".
std::string NormaliseGraphicPath(std::string path);
