#include "data/data_state.h"

#include <utility>

#include "data/database_loading.h"

DataState g_DataState;

void DataState::Reset() {
    // Everything else is the game's that ended: a read past a database's end outside any command
    // (a start map that did not load) must not be blamed on the next game's first command.
    *this = DataState{.userDatabase = std::move(userDatabase),
                      .systemDatabase = std::move(systemDatabase),
                      .commonEvents = std::move(commonEvents),
                      .commonEventNameIndex = std::move(commonEventNameIndex),
                      .appendedCommonEventFiles = std::move(appendedCommonEventFiles)};
    ConnectDatabases();
}

// Data's reset reads no other layer's state.
void ResetThroughData() { g_DataState.Reset(); }
