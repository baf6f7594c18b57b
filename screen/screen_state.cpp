#include "screen/screen_state.h"

#include "sound/sound_state.h"

ScreenState g_ScreenState;

void ScreenState::Reset() { pictureList = Game_PictureList(); }

void ResetThroughScreen() {
    ResetThroughSound();
    g_ScreenState.Reset();
}
