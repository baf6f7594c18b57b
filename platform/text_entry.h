#pragma once
// A text-entry box the player types into: the window's text events fill the active box until
// Enter confirms it or Escape cancels it. Handles are positive; 0 is never a box.
#include <string>

enum TextEntryState { kTextEntryCancelled = -1, kTextEntryRunning = 0, kTextEntryEntered = 1 };

// Opens a box holding at most `maxBytes` bytes of UTF-8 and makes it the active one, which the
// typed text goes to. `initialUtf8` is cut to the limit at a character boundary.
int OpenTextEntry(int maxBytes, bool cancellable, const std::string& initialUtf8);
// A TextEntryState; an unknown handle reads as cancelled.
int PollTextEntry(int handle);
std::string GetTextEntryText(int handle);
// The input method's unfinished text, shown after the typed text until it is committed.
std::string GetTextEntryComposition(int handle);
void DeleteTextEntry(int handle);

// The font the boxes are drawn with (type as CreateFontHandle takes it).
void SetTextEntryFont(const std::string& faceUtf8, int size, int thickness, int type);
void SetTextEntryFontType(int type);
// A font handle for the settings above, made again when they changed; -1 when none can be made.
int TextEntryFont();
