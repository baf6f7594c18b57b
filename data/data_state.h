#pragma once
// The game data's per-game state: the three databases and the common events.
#include <map>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/database.h"

struct DataState {
    Database userDatabase = MakeDatabaseOfKind(0);
    Database variableDatabase = MakeDatabaseOfKind(1);
    Database systemDatabase = MakeDatabaseOfKind(2);
    std::vector<CommonEvent> commonEvents = MakeCommonEventList();
    std::map<std::string, int> commonEventNameIndex;
    std::map<std::string, int> appendedCommonEventFiles;
    // Set to 1 after each error report of the cell readers and writers; the run loop clears it.
    int databaseOutOfRangeFlag = 0;

    // A fresh record that keeps what the reset's reloads read again (the user and system
    // databases, the common events and their indices); the three databases point at each other.
    void Reset();
    bool operator==(const DataState&) const = default;
};

extern DataState g_DataState;

// Data's state fresh, after the states its reset reads (none).
void ResetThroughData();
