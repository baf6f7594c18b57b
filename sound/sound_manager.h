#pragma once
// The sound manager: BGM (kind 0), BGS (1) and SE (2).
struct SoundManager {
    void Play(int kind, int row, int fadeFrames, int startPosition, int duplicateFlag) {
        (void)kind, (void)row, (void)fadeFrames, (void)startPosition, (void)duplicateFlag;
    }
    void UpdateFade() {}
    void ResizeTables() {}
    void StopSE(int number) { (void)number; }
    void FreeUnused(int all) { (void)all; }
};

extern SoundManager g_SoundManager;
// Deletes every sound handle of the platform.
void DeleteAllSounds();
