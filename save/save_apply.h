#pragma once
// A save carried into the running game. The save/load command checks the file whole and leaves
// it in the scene's request (core/scene_request.h); the scene applies it after the frame's
// interpreters have run.
#include <functional>

#include "core/scene_request.h"

// Resets the running game to newly built records, reads the save into them and gives the rest
// of the program what they carry (key enables, fonts, transition image, common events in test
// play). The frame-skip setting stays as it was. `releaseGraphics` releases every image the
// scene holds; the next frame finishes the load (sound, sprites, windows).
void ApplySaveLoad(SaveLoadRequest& request, const std::function<void()>& releaseGraphics);
