#pragma once
#include "interpreter/event_interpreter.h"
// The game-wide state record written into every save: one global instance.

struct Game_SystemState {
    float gameSpeedFactor = 1.0f;
    int playSeconds = 0;
    int secondFraction = 0;
    int measuredFrameRate = 0;
    int frameSkipSetting = 0;
    int defaultFontSize = 22;
    unsigned char mouseCursorShown = 1;
    EventInterpreter mainInterpreter;

    // Defaults that depend on the screen size and on "Game.ini".
    void SetDefaults();
};

extern Game_SystemState g_SystemState;
