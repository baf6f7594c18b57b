#include "data/data_state.h"

#include "core/core_state.h"

#include "data/database_loading.h"

DataState g_DataState;

void DataState::Reset() {
    variableDatabase = MakeDatabaseOfKind(1);
    // A read past a database's end outside any command (a start map that did not load) belongs
    // to the game that ended; the next one's first command must not be blamed for it.
    databaseOutOfRangeFlag = 0;
    ConnectDatabases();
}

void ResetThroughData() {
    ResetThroughCore();
    g_DataState.Reset();
}
