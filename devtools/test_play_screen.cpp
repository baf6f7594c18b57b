/*
 * Gives the modal test-play screens a copy of the game frame, a darkened background made from it,
 * a message step that asks the game to quit when the window closes, and a page flip.
 */
#include "devtools/test_play_screen.h"

#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"

int CaptureGameFrame() {
    const int frame = CreateDrawScreen(g_ScreenWidth, g_ScreenHeight, false);
    if (frame != -1) CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, frame);
    return frame;
}

void DrawDarkenedFrame(int frame) {
    SetDrawBlendMode(BlendMode::None, 255);
    // Without a copy (-1), the black goes over whatever the screen holds already.
    if (frame != -1) DrawImage(0, 0, frame, false);
    SetDrawBlendMode(BlendMode::Alpha, 190);
    DrawBox(0, 0, g_ScreenWidth, g_ScreenHeight, 0, true);
    SetDrawBlendMode(BlendMode::None, 255);
}

void (*g_TestPlayScreenStep)() = nullptr;

bool ScreenWindowClosing() {
    if (g_TestPlayScreenStep) g_TestPlayScreenStep();
    if (ProcessMessages() == 0) return false;
    g_CoreState.runtime.request.Quit();
    return true;
}

void (*g_TestPlayPageShown)() = nullptr;

void PresentPage() {
    PresentScreen();
    if (g_TestPlayPageShown) g_TestPlayPageShown();
}
