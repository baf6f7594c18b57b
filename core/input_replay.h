#pragma once
// Recording and playback of inputs with the random seed they met.

struct InputReplay {
    // Sets the game random generator to the seed the recording started with.
    void RestoreStartSeed() {}
};

extern InputReplay g_InputReplay;
extern int ReplayPlaying;
extern int ReplayStopRequested;
