#pragma once
// Loading the three global databases together, linking them, and the name indexes through
// which commands find a type, row or field by its name.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/load_result.h"

// Database numbers of the name indexes: 0 variable, 1 system, 2 user.
using DatabaseNameMap = std::map<std::string, int, std::less<>>;  // found by a command's text as it stands
extern std::array<DatabaseNameMap, 3> g_DatabaseTypeNameMaps;
extern std::array<std::vector<DatabaseNameMap>, 3> g_DatabaseDataNameMaps;
extern std::array<std::vector<DatabaseNameMap>, 3> g_DatabaseFieldNameMaps;

// The variable database's layout as loaded from its files, before any game or save changed it.
extern std::vector<std::vector<int32_t>> g_VariableDbSlotClasses;    // per type: slot kind / 1000
extern std::vector<std::vector<int32_t>> g_VariableDbFieldDefaults;  // per type: default per field
extern std::vector<int32_t> g_VariableDbRowCounts;

// Loads the system and user databases and, unless keepVariableDb, the variable database.
// kLoadFatal as soon as one of their files is missing or broken (reported); else kLoadRead,
// also when a file was refused.
[[nodiscard]] int32_t LoadDatabases(bool keepVariableDb);
// Gives each of the three global databases the addresses of all three.
void ConnectDatabases();
// Connects the three databases and rebuilds the name indexes.
void LinkDatabases();
// Shifts the row numbers of one type's row-name index after rows were inserted (delta > 0)
// or removed (delta < 0) at `position`.
void ShiftDatabaseIndices(int database, int type, int position, int delta);
