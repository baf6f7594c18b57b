#pragma once
// What the game's frame is asked to do next, by commands, keys and failures below it.
#include <cstdint>
#include <optional>
#include <utility>

#include "core/save_buffer.h"

// Error: a fatal data failure (reported) found where no caller can stop the program; it ends
// with status 1.
enum class ProgramEndRequest : uint8_t { None, End, Restart, Error };

// What the scene does next: runs the game's frames, resets it to the beginning, or quits.
enum class SceneState : uint8_t { Reset, Run, Quit };

// A save the load command checked whole, applied by the scene once the frame's interpreters have
// run, when no interpreter context that the load replaces is still in use.
struct SaveLoadRequest {
    int32_t slot = 0;  // becomes the game's last save slot
    SaveBuffer body;   // the checked, unscrambled file, positioned at its first body record
    bool operator==(const SaveLoadRequest&) const = default;
};

// A map transfer that waits for the frame; position in half tiles.
struct MapTransferRequest {
    uint8_t pending = 0;
    int map = 0;
    int x = 0;
    int y = 0;
    int direction = 0;  // the player's direction when the transfer was asked for
    bool operator==(const MapTransferRequest&) const = default;
};

// The scene's requests, one value. Several can stand at once (a transfer with a screen-mode
// change; an end always with the quit); each is taken where the frame honours it: the quit and
// the reset by the frame loop, the end after every update step and once the game loop has ended,
// the transfer in the frame's transfer step (or at its start while no map is loaded), the screen
// mode after the update pass, the load after the frame's interpreters, the clearing of the screen
// when an applied save is taken in.
struct SceneRequest {
    SceneState scene = SceneState::Reset;
    // A command's request to end the program, carried out by the game once the interpreters have
    // stopped; no interpreter runs while one stands.
    ProgramEndRequest end = ProgramEndRequest::None;
    // A command's change of screen mode (0-2), carried out by the game once the frame's interpreters
    // have run; -1 none.
    int screenMode = -1;
    int clearScreen = 0;  // the applied save clears the shown screen
    MapTransferRequest transfer;
    std::optional<SaveLoadRequest> load;
    // A save was loaded (or its replay started) in this frame: the rest of the frame's update
    // pass, the remaining map events included, is skipped, until the loaded state is taken in.
    uint8_t loadedThisFrame = 0;

    bool Running() const { return scene == SceneState::Run; }
    bool Quitting() const { return scene == SceneState::Quit; }
    bool Resetting() const { return scene == SceneState::Reset; }
    bool Stopped() const { return scene != SceneState::Run; }  // a reset or a quit stands
    bool Ending() const { return end != ProgramEndRequest::None; }

    void Run() { scene = SceneState::Run; }
    void ResetGame() { scene = SceneState::Reset; }
    void Quit() { scene = SceneState::Quit; }
    // Nothing more of the game runs; the program ends (or restarts) once the game loop has ended.
    void EndProgram(ProgramEndRequest kind) {
        scene = SceneState::Quit;
        end = kind;
    }

    // The last load asked for in a frame is the one applied; the rest of the frame is skipped.
    void Load(SaveLoadRequest request) {
        load = std::move(request);
        MarkLoaded();
    }
    std::optional<SaveLoadRequest> TakeLoad() { return std::exchange(load, std::nullopt); }
    void MarkLoaded() { loadedThisFrame = 1; }
    bool LoadedThisFrame() const { return loadedThisFrame != 0; }
    // The loaded state is taken in: the frames run whole again.
    void TakeLoaded() { loadedThisFrame = 0; }
    // A fatal failure (already reported) found where no caller can stop the program: nothing more
    // of the game runs, and it ends with status 1.
    void EndOnError() { EndProgram(ProgramEndRequest::Error); }

    void ChangeScreenMode(int mode) { screenMode = mode; }
    // The asked-for screen mode, or -1 when none stands; the request is cleared.
    int TakeScreenMode() {
        const int mode = screenMode;
        screenMode = -1;
        return mode;
    }

    void ClearScreen() { clearScreen = 1; }
    bool TakeClearScreen() {
        const bool asked = clearScreen != 0;
        clearScreen = 0;
        return asked;
    }

    // The first transfer asked for stands until the frame carries it out.
    void Transfer(int map, int x, int y, int direction) { transfer = {1, map, x, y, direction}; }
    // Where a new game starts: taken by its first frame, which has no map yet.
    void StartAt(int map, int x, int y) { transfer = {0, map, x, y, 0}; }
    MapTransferRequest TakeTransfer() {
        MapTransferRequest taken = transfer;
        transfer.pending = 0;
        return taken;
    }
    bool operator==(const SceneRequest&) const = default;
};
