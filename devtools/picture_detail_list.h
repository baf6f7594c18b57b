#pragma once
// F7 in test play: a block of text and a position sketch for every shown picture, paged over the
// darkened game frame.
#include <string>

struct Game_Picture;

// The page the next opening starts on: written when the list is left, kept for the life of the
// process (clamped to the last page when drawn).
extern int g_PictureListRememberedPage;

// Modal until left; outside test play nothing happens. A window closing during it sets scene -1.
void ShowPictureDetailList();

// A string picture's source text as the list shows it: codes removed, at most 150 bytes (never
// half a character), line feeds as "\n".
std::string PictureListText(const std::string& workText);
