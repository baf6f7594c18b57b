#pragma once
// A save carried into the running game. The save/load command checks the file whole and leaves
// it here; the scene applies it after the frame's interpreters have run, when no interpreter
// context that the load replaces is still in use.
#include <cstdint>
#include <functional>
#include <optional>

#include "core/save_buffer.h"

struct SaveLoadRequest {
    int32_t slot = 0;  // becomes the game's last save slot
    SaveBuffer body;   // the checked, unscrambled file, positioned at its first body record
};

// Resets the running game to newly built records, reads the save into them and gives the rest
// of the program what they carry (key enables, fonts, transition image, common events in test
// play). The frame-skip setting stays as it was. `releaseGraphics` releases every image the
// scene holds; the next frame finishes the load (sound, sprites, windows).
void ApplySaveLoad(SaveLoadRequest& request, const std::function<void()>& releaseGraphics);
