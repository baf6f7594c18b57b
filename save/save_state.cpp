#include "save/save_state.h"

#include "screen/screen_state.h"

SaveState g_SaveState;

void SaveState::Reset() {
    saveManager = SaveManager();
    saveLoadRequest.reset();
}

void ResetThroughSave() {
    ResetThroughScreen();
    g_SaveState.Reset();
}
