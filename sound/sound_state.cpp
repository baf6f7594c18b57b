#include "sound/sound_state.h"

#include "platform/sound.h"
#include "core/core_state.h"
#include "data/data_state.h"

SoundState g_SoundState;

void SoundState::Reset() {
    for (int kind = 0; kind < 3; ++kind) soundManager.Play(kind, -1, 0, 0, -1);
    for (int i = 0; i < 3; ++i) soundManager.UpdateFade();
    DeleteAllSounds();
    *this = SoundState();
    soundManager.ResizeTables();
    soundManager.UpdateFade();
}

// The tables are sized from the system database; the fades read the core's volumes.
void ResetThroughSound() {
    ResetThroughCore();
    ResetThroughData();
    g_SoundState.Reset();
}
