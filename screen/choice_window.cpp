// The choice window's hand-over: one line per choice, the cursor wraps within the choice count,
// and the decided value goes back to the waiting context as its case number.
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "interpreter/event_interpreter.h"
#include "screen/message_windows.h"

void ChoiceWindow::Update() {
    if (g_Runtime.choiceText.empty()) {
        shownFrames = 0;
        return;
    }
    if (shownFrames == 0) cursor = 0;
    const bool ready = shownFrames > 0;  // the key press that opened it decides nothing
    ++shownFrames;
    const int count = g_Runtime.choiceCount > 0 ? g_Runtime.choiceCount : 1;
    if (InputState.upPressed) cursor = (cursor + count - 1) % count;
    if (InputState.downPressed) cursor = (cursor + 1) % count;
    if (g_Runtime.choiceWindowClose) {
        decided = (g_Runtime.choiceOptions & 4) ? 100 : cursor;
    } else if (ready && InputState.decidePressed) {
        decided = cursor;
    } else if (ready && InputState.cancelPressed && g_Runtime.choiceCancelValue != -1) {
        decided = g_Runtime.choiceCancelValue;
    } else {
        return;
    }
    Clear();
}

void ChoiceWindow::Clear() {
    if (g_Runtime.choiceIndent != -1 && g_Runtime.choiceOwner) {
        g_Runtime.choiceOwner->BranchSlot(g_Runtime.choiceIndent) = decided + 2;
        g_Runtime.choiceOwner->messageWait = 0;
    }
    g_Runtime.choiceText.clear();
    g_Runtime.choiceIndent = -1;
    g_Runtime.choiceOwner = nullptr;
    g_Runtime.choiceWindowClose = 0;
    g_Runtime.messageWindowClose = 0;
    shownFrames = 0;
    decided = 0;
}
