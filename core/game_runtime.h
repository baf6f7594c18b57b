#pragma once
// The unsaved run-time record of the game: one global instance, replaced at every reset.
#include <cstdint>
#include <string>

struct Game_Runtime {
    int scene = 0;                 // 1 runs, 0 resets to the beginning, -1 quits
    bool reloadMark = false;       // set while a reset or an applied save is in progress
    int commandCounter = 0;        // dispatched event commands this frame (shared budget)
    std::string lastErrorText;     // the last error report's three lines
    int windowTitleMode = 0;
    uint8_t pendingTransfer = 0;
    int transferMap = 0;
    int transferX = 0;
    int transferY = 0;

    // Makes the two screen images a transition draws from.
    void MakeTransitionScreens() {}
    void ResetSpareSoundSlots() {}
};

extern Game_Runtime g_Runtime;

// Every interpreter context of one frame shares this many dispatched commands.
constexpr int kFrameCommandBudget = 5000000;
