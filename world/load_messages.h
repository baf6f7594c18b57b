#pragma once
// Shows the data loaders' reports (message boxes, in-game error reports) in the order the loaders
// found them, and empties their list. Called by whoever called a loader, as soon as it returns.
#include <cstdint>

void ShowLoadMessages();

// A loader's result, once its messages are shown: `if (LoadShown(LoadX(...)) == kLoadFatal)`.
inline int32_t LoadShown(int32_t result) {
    ShowLoadMessages();
    return result;
}
