#pragma once
// The core's per-game state: what a reset of the game gives back fresh.
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/input_state.h"

class EventInterpreter;

struct CoreState {
    // The unsaved run-time record: hand-overs to the windows, the transition, the scene's requests.
    Game_Runtime runtime{};
    Game_SystemState systemState{};
    InputStateRecord inputState{};
    // The replay being recorded or played; built empty before the game starts.
    InputReplay inputReplay{InputReplay::Empty{}};
    // What the interpreter is running right now, published for the error report.
    EventInterpreter* runningInterpreter = nullptr;  // the running context, or null
    int runningMapEventId = -1;                      // -1 for none
    int runningCommonEventId = -1;                   // -1 for none
    int runningLine = 0;

    // A fresh record. A replay that is playing plays on from its start seed, since loading its
    // save is what reset the game; otherwise a new recording starts.
    void Reset();
    bool operator==(const CoreState&) const = default;
};

extern CoreState g_CoreState;

// The core's state fresh. Each layer above has its ResetThrough<Layer>() that first resets the
// layers whose state its own reset reads, so a test of a layer renews exactly that much; a reset
// of the game (ResetGameObjects) renews every layer (ResetEveryLayer).
void ResetThroughCore();
