#pragma once
// The screen's per-game state: the pictures.
#include "screen/picture_list.h"

struct ScreenState {
    Game_PictureList pictureList;

    // No pictures. The graphics of the game before are released apart (ReleaseGameGraphics),
    // also when a save is loaded.
    void Reset();
};

extern ScreenState g_ScreenState;

// Screen's state and every layer's below it fresh, lowest first.
void ResetThroughScreen();
