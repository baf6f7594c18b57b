#include "sound/sound_state.h"

#include "world/world_state.h"

#include "platform/sound.h"

SoundState g_SoundState;

void SoundState::Reset() {
    for (int kind = 0; kind < 3; ++kind) soundManager.Play(kind, -1, 0, 0, -1);
    for (int i = 0; i < 3; ++i) soundManager.UpdateFade();
    DeleteAllSounds();
    soundManager = SoundManager();
    soundManager.ResizeTables();
    soundManager.UpdateFade();
}

void ResetThroughSound() {
    ResetThroughWorld();
    g_SoundState.Reset();
}
