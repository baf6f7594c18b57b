#include "devtools/saved_notice.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/answer_wait.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "devtools/function_keys.h"

namespace {

// Both message steps run; the second one's answer counts.
bool WindowClosing() {
    ProcessMessages();
    if (ProcessMessages() == 0) return false;
    g_CoreState.runtime.commandCounter = kFrameCommandBudget;
    g_CoreState.runtime.request.Quit();
    return true;
}

void DrawSavedNotice(const std::string& message, const std::string& fileName) {
    const int font = CreateFontHandle("", 12, -1, 0);
    const int w1 = GetStringWidth(message, font), w2 = GetStringWidth(fileName, font);
    const int scale = std::max(1, g_ScreenScale);
    const int h = g_ScreenHeight / scale;
    SetDrawBlendMode(BlendMode::Alpha, 180);
    DrawBox(0, static_cast<int>(h * 0.4 * scale), g_ScreenWidth / scale * scale, static_cast<int>(h * 0.6 * scale),
            0x005A00, true);
    SetDrawBlendMode(BlendMode::None, 255);
    const int shift = g_TileSize == 16 ? (scale == 1 ? -10 : (scale == 2 ? -20 : 0)) : 0;
    const int centre = g_ScreenWidth / scale / 2 * scale;
    DrawString(centre - w1 / 2, shift + static_cast<int>(h / 2.1) * scale, message, 0xFFFFFF, font, 0);
    if (!fileName.empty())
        DrawString(centre - w2 / 2, shift + static_cast<int>(h / 1.9) * scale, fileName, 0xFFFFFF, font, 0);
    if (font != -1) DeleteFontHandle(font);
    PresentScreen();
}

}  // namespace

void (*g_TestSavedNoticeWaits)() = nullptr;

bool ShowSavedNotice(const std::string& message, const std::string& fileName) {
    // Inside another wait (the debug log saved from its button while a notice waits) the file is
    // saved and the wait under way goes on: that one is the player's to answer.
    if (WaitingForAnswer()) return true;
    DrawSavedNotice(message, fileName);
    if (WindowClosing()) return false;
    // Headless nobody can answer: the notice stays until the next frame.
    if (IsHeadless()) return true;
    const AnswerWait wait;
    for (;;) {
        if (g_TestSavedNoticeWaits) g_TestSavedNoticeWaits();
        UpdateInput();
        const InputStateRecord& in = g_CoreState.inputState;
        if (in.f12Held != 0 || in.f11Held != 0) {
            HandleFunctionKeys();
            return false;
        }
        if (in.decidePressed != 0 || in.escapePressed != 0 || in.mouseLeftPressed != 0 || in.mouseRightPressed != 0)
            return true;
        WaitMilliseconds(16);
        if (WindowClosing()) return false;
    }
}
