#pragma once
// A wait on the display server, for tests that read what a window shows from the server itself.

// Returns once the X server has handled every request the game window's connection sent (a round
// trip): what was presented before is then on the server's screen. False without a window or on
// a display that is not X11 (headless), where there is nothing to wait for.
bool SyncWithDisplayServer();
