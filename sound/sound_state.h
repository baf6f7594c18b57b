#pragma once
// The sound's per-game state: the music and sound effects playing and their loaded files.
#include <map>
#include <string>

#include "sound/sound_manager.h"

struct SoundState {
    // The two file-handle tables: full path (DataFolderName + file name) -> handle; BGM and BGS
    // share the first, SE use the second. A fresh sound manager empties them.
    std::map<std::string, int> musicFileHandles;
    std::map<std::string, int> seFileHandles;
    SoundManager soundManager;

    // Stops the music, the background sound and the sound effects with their fades settled,
    // releases every loaded sound and starts a fresh record, its tables sized for the game.
    void Reset();
    bool operator==(const SoundState&) const = default;
};

extern SoundState g_SoundState;

// Sound's state fresh, after the states its reset reads (core, data).
void ResetThroughSound();
