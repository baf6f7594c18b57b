#pragma once
#include <string>

// The sound manager: BGM (kind 0), BGS (1) and SE (2).
struct SoundManager {
    void Play(int kind, int row, int fadeFrames, int startPosition, int duplicateFlag) {
        (void)kind, (void)row, (void)fadeFrames, (void)startPosition, (void)duplicateFlag;
    }
    void UpdateFade() {}
    void ResizeTables() {}
    void StopSE(int number) { (void)number; }
    void FreeUnused(int all) { (void)all; }
    // Reads the file and keeps its sound for the kind's system-database row. The handle, or
    // -1 when the file is missing or unreadable (reported).
    int LoadSoundFile(int kind, const std::string& fileName, int row) {
        (void)kind, (void)fileName, (void)row;
        return -1;
    }
};

extern SoundManager g_SoundManager;
// Deletes every sound handle of the platform.
void DeleteAllSounds();
