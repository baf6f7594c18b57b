#pragma once
// The loaders' reports in the tests of the loaders themselves, where no game shows them.
#include <string>

#include "data/load_result.h"

// Every report not yet shown, one "title: text" line each as a headless box writes it; the list
// is left empty.
inline std::string TakeLoadMessages() {
    std::string shown;
    for (const LoadMessage& message : g_LoadMessages) shown += message.title + ": " + message.text + "\n";
    g_LoadMessages.clear();
    return shown;
}
