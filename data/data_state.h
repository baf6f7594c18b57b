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

    // An empty variable database and no read past an end; the three databases point at each
    // other again. The user and system databases and the common events are read again by the
    // reset's reloads, not here.
    void Reset();
};

extern DataState g_DataState;

// Data's state and every layer's below it fresh, lowest first.
void ResetThroughData();
