#pragma once
// The player's settings file "Game.ini" in the game folder.
#include <string>

extern int g_SoftMode;    // 1: software drawing
extern int g_WindowMode;  // 1 window, 0 full screen, -1 full screen in resolution mode 2
extern int g_SoundMode;   // 0 none, 1 SE only, 2 BGM and BGS only, 3 both
extern int g_FrameSkip;   // 0, 1, 2: game speed 1.0, 0.5, 0.25
extern std::string g_ProxyHost;
extern std::string g_ProxyPort;
extern int g_ScreenShotEnabled;
extern int g_F12ResetEnabled;
extern int g_DisplayNumber;  // 1-9 that display, 0 the one under the mouse
extern int g_OldDirectXUse;
extern int g_ClipboardEnabled;
extern int g_MainTextToClipboard;
extern int g_SelectedTextToClipboardF2;

// Reads the file (missing keys take their defaults) into the five out values and the other
// settings above.
void ReadGameIni(int* start, int* softMode, int* windowMode, int* soundMode, int* frameSkip);
// Writes every setting with the given start marker and frame skip. False (after a message box)
// when the file cannot be written.
bool WriteGameIni(int start, int frameSkip);
// Clamps to 0..2 and sets the frame skip and the game-speed factor.
void ApplyFrameSkip(int value);
