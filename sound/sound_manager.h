#pragma once
#include <string>
#include <vector>

// The sound manager: BGM (kind 0), BGS (1) and SE (2). Until sound plays for real it records
// what it was asked.
struct SoundManager {
    std::vector<std::string> calls;

    // Plays (or with row -1 stops) a sound of the kind by system-database row.
    void Play(int kind, int row, int fadeFrames, int startPosition, int duplicateFlag);
    // Puts the file into a spare row of the kind and returns the row to play; -10 when the
    // caller has nothing more to do ("INITIALIZE" stops BGM and BGS and resets the manager).
    int PlayByFileName(int kind, int fadeFrames, int loopStart, int volume, int pitch, int startPosition,
                       const std::string& fileName);
    void LoadSound(int kind, int row);
    void UnloadSound(int kind, int row);
    void UpdateFade() {}
    void ResizeTables() {}
    void StopSE(int number) { (void)number; }
    void FreeUnused(int all) { calls.push_back(all != 0 ? "FreeUnused 1" : "FreeUnused 0"); }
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
