#pragma once
// Process-wide settings filled by the start-up and read everywhere.
#include <string>
#include <vector>

extern std::string g_CommandLine;       // the tokens after the game folder, joined by blanks
extern int g_IsTestPlay;                // 1 in test play ("Test_Of_Main")
extern int g_StartOptionFlags;          // bit 0: position-error report of variable operation+ off
extern int g_ProgramVersion;            // major x 100 + minor / 10
extern std::string g_ExeFolder;         // the game folder, with a trailing "/"
extern std::string g_DataFolderName;    // "Data/" unless "-f" names another, relative to ExeFolder
extern bool g_DataFolderGiven;          // "-f" named it: the user's choice, trusted wherever it is
extern std::string g_DataPath;          // ExeFolder + DataFolderName
extern std::string g_ArchiveExtension;  // ".zant"
extern int g_ScreenWidth;
extern int g_ScreenHeight;
extern int g_ScreenScale;  // 2 when a 320 x 240 game is shown doubled
extern int g_TileSize;
extern int g_UpdateDivider;  // 60 / game update rate
extern int g_MidiEnabled;
extern int g_DesktopColorDepth;
extern int g_PictureDrawMode;  // 0 nearest, 1 smooth
extern int g_KeepRunningInactive;
extern std::vector<std::string> g_PreloadedArchives;
extern std::vector<std::string> g_PrivateFontFiles;
extern bool g_GameIniLoaded;  // "Game.ini" was read: only then is it written back

// Frames of the 60 Hz clock that one game update stands for: at least one.
inline int FrameStep() { return g_UpdateDivider > 1 ? g_UpdateDivider : 1; }
