#pragma once
// F2: the text the player sees onto the clipboard.

// The highlighted choice while a choice is open, else the topmost drawn string picture under the
// mouse cursor, without its display codes. Nothing when "Game.ini" forbids it or nothing fits.
void CopyShownTextToClipboard();
