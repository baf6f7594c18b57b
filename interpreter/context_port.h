#pragma once
// What a context reaches above the interpreter: the map's events and the screen's windows and
// pictures. The game installs the entries at start-up.
#include <cstdint>
#include <string>

struct ContextPort {
    // End of a list of the main context: its map event turns back to the direction it had
    // before it faced the player; false when the current map has no event `eventId`.
    bool (*releaseRunningMapEvent)(int32_t eventId) = nullptr;
    // A context that a window waits on goes away: both windows are cleared. Skipped when empty.
    void (*clearWindows)() = nullptr;
    // The \pic text code: the image file name of the shown picture `number`, its text for a
    // string picture, or "<<NotFound>>".
    std::string (*pictureFileName)(int number) = nullptr;
};
extern ContextPort g_ContextPort;
