#pragma once
// The screen's per-game state: the pictures.
#include "screen/picture_list.h"

struct ScreenState {
    Game_PictureList pictureList;

    // No pictures. The graphics of the game before are released apart (ReleaseGameGraphics),
    // also when a save is loaded.
    void Reset();
    bool operator==(const ScreenState&) const = default;
};

extern ScreenState g_ScreenState;

// Screen's state fresh, after the states its reset reads (none).
void ResetThroughScreen();
