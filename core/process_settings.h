#pragma once
// Process-wide settings: what outlives a reset of the game. Each layer's per-game state is in
// its state record (`g_CoreState`, `g_DataState`, ...), which a reset renews.
#include <string>
#include <vector>

// The command line and the game's folders: the program runs one game folder until it exits.
// The process's arguments after its name, as received: a restart starts the program with them.
extern std::vector<std::string> g_CommandLine;
extern int g_IsTestPlay;                // 1 in test play ("Test_Of_Main")
extern int g_StartOptionFlags;          // bit 0: position-error report of variable operation+ off
extern int g_ProgramVersion;            // major x 100 + minor / 10
extern std::string g_ExeFolder;         // the game folder, with a trailing "/"
extern std::string g_DataFolderName;    // "Data/" unless "-f" names another, relative to ExeFolder
extern bool g_DataFolderGiven;          // "-f" named it: the user's choice, trusted wherever it is
extern std::string g_DataPath;          // ExeFolder + DataFolderName
extern std::string g_ArchiveExtension;  // ".zant"
// The screen and drawing: the window is made once for them; a reset keeps the window.
extern int g_ScreenWidth;
extern int g_ScreenHeight;
extern int g_ScreenScale;  // 2 when a 320 x 240 game is shown doubled
extern int g_TileSize;
extern int g_UpdateDivider;  // 60 / game update rate
extern int g_MidiEnabled;
extern int g_DesktopColorDepth;
// Taken again from Game.dat at every reset, by the reset.
extern int g_PictureDrawMode;  // 0 nearest, 1 smooth
extern int g_KeepRunningInactive;
// Archives and fonts opened at start-up stay open until the program exits.
extern std::vector<std::string> g_PreloadedArchives;
extern std::vector<std::string> g_PrivateFontFiles;
extern bool g_GameIniLoaded;  // "Game.ini" was read: only then is it written back

// The player's settings from "Game.ini" (core/game_ini.h reads and writes the file): the
// player's, not the game's, so a reset keeps them; the file is written back at exit.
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

// Frames of the 60 Hz clock that one game update stands for: at least one.
inline int FrameStep() { return g_UpdateDivider > 1 ? g_UpdateDivider : 1; }
