#pragma once
// The message and choice windows, built in place inside the game scene; their addresses are
// published for the interpreter. Until the text engine exists they draw nothing: the message
// closes with the decide key and the choice is decided with the cursor keys and decide/cancel.
struct MessageWindow {
    int shownFrames = 0;  // frames the current message has been open

    void LoadWaitCursor() {}
    // Advances the shown message each frame.
    void Update();
    void Draw() {}
    // Empties the window and the message hand-over, releasing the waiting context.
    void Clear();
};

struct ChoiceWindow {
    int shownFrames = 0;  // frames the current choice has been open
    int cursor = 0;
    int decided = 0;      // the value Clear hands to the waiting context

    void LoadImages() {}
    // Cursor blink and input each frame.
    void Update();
    void Draw() {}
    // Hands the decided value to the waiting context and empties the choice.
    void Clear();
};

extern MessageWindow* g_MessageWindow;
extern ChoiceWindow* g_ChoiceWindow;
