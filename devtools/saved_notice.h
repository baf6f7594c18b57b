#pragma once
// The notice that the player saved a file on request (a screenshot, the debug log), drawn over
// the game screen until the player answers. It is no error: neither its look nor a log says so.
#include <string>

// Draws `message` and, below it, `fileName` (none when empty) in a band across the middle of the
// screen and waits for the decide key, Esc or a mouse button. F11 or F12 held ends the wait
// through the function keys. True when the player answered, or nobody can (headless); false
// when a function key ended the wait or the window is closing (then the game ends). Inside
// another notice's or report's wait none is shown (true).
bool ShowSavedNotice(const std::string& message, const std::string& fileName);
// Test hook, left empty by the player: called at each step of the wait for an answer, before the
// keys are read (tests answer there, once the notice waits).
extern void (*g_TestSavedNoticeWaits)();
