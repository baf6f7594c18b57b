// The message window's hand-over: it shows the run-time record's message text until the player
// confirms it, then releases the context that waits for it.
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "interpreter/event_interpreter.h"
#include "screen/message_windows.h"

void MessageWindow::Update() {
    if (g_Runtime.messageText.empty()) {
        shownFrames = 0;
        return;
    }
    // A chained choice keeps the message open until it is decided.
    if (g_Runtime.messageChoiceChaining != 0) {
        if (g_Runtime.choiceText.empty()) Clear();
        return;
    }
    // The key press that started the message must not also close it.
    const bool confirmed = shownFrames > 0 && InputState.decidePressed;
    ++shownFrames;
    if (g_Runtime.messageWindowClose || confirmed) Clear();
}

void MessageWindow::Clear() {
    g_Runtime.messageText.clear();
    if (g_Runtime.messageOwnerState == 1 && g_Runtime.messageOwner) g_Runtime.messageOwner->messageWait = 0;
    g_Runtime.messageOwnerState = -1;
    g_Runtime.messageOwner = nullptr;
    g_Runtime.messageWindowClose = 0;
    g_Runtime.messageChoiceChaining = 0;
    shownFrames = 0;
}
