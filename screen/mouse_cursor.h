#pragma once
// The mouse cursor over the game window.

// Shows or hides the cursor; it always shows while the window is inactive. Nothing happens
// before the platform has started.
void ApplyMouseCursorShown(bool shown);
