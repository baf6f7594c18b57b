/*
 * Drives the scene loop: RunScene enters RunFrameLoop, which waits out the frame time, presents,
 * reads input and steps the frame. It ends when the scene value leaves 1 or ProcessMessages
 * returns nonzero. Frame marks its result for presenting, so a frame appears on the pass after it
 * and the first pass presents nothing.
 */
#include "core/game_scene.h"

#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "devtools/function_keys.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "save/pending_save_writes.h"

int SkipRestOfFrame = 0;

namespace {
void DoNothing() {}
}  // namespace

GameScene::GameScene() {
    sceneTable_[0] = nullptr;
    sceneTable_[1] = &GameScene::RunFrameLoop;
}

GameScene::~GameScene() = default;

void GameScene::RunScene(int scene) {
    // Slot 0 is null and must not be called, so other scene values bypass the table.
    if (scene == 1) (this->*sceneTable_[1])();
    else DoNothing();
}

void GameScene::ReloadWindowImages() {}

void GameScene::RunFrameLoop() {
    int64_t frequency = GetHighResFrequency();
    int64_t lastStart = GetHighResCounter();
    while (g_Runtime.scene == 1) {
        if (ProcessMessages() != 0) return;
        // Hold each frame to 1/60 s: sleep most of it, then spin on the high-resolution counter.
        int64_t elapsedUs = (GetHighResCounter() - lastStart) * 1000000 / frequency;
        // With 5000 µs elapsed this sleeps 10 ms; the spin covers the rest up to 16650 µs.
        if (elapsedUs < 15000) WaitMilliseconds(static_cast<int>((15000 - elapsedUs) / 1000));
        while ((GetHighResCounter() - lastStart) * 1000000 / frequency < 16650) {
        }
        // Restarted before the frame's work, so that work counts towards the next wait.
        lastStart = GetHighResCounter();
        if (presentPending_) PresentScreen();
        UpdateInput();
        Frame();
        if (g_Runtime.scene == -1) return;
        HandleFunctionKeys();
    }
}

void GameScene::Frame() {
    // The command budget is per frame, so counting restarts here.
    g_Runtime.commandCounter = 0;
    FlushPendingSaveWrites();
    presentPending_ = true;
}
