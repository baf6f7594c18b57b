#pragma once
// The message and choice windows, built in place inside the game scene; their addresses are
// published for the interpreter. Until the text engine exists they show nothing.
struct MessageWindow {
    void LoadWaitCursor() {}
    // Advances the shown message each frame.
    void Update() {}
    void Draw() {}
    // Empties the window and the message hand-over, releasing the waiting context.
    void Clear() {}
};

struct ChoiceWindow {
    void LoadImages() {}
    // Cursor blink and input each frame.
    void Update() {}
    void Draw() {}
    // Hands the decided value to the waiting context and empties the choice.
    void Clear() {}
};

extern MessageWindow* g_MessageWindow;
extern ChoiceWindow* g_ChoiceWindow;
