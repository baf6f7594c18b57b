#pragma once
// Process-wide settings filled by the start-up and read everywhere.
#include <string>
#include <vector>

extern std::string CommandLine;       // the tokens after the game folder, joined by blanks
extern int IsTestPlay;                // 1 in test play ("Test_Of_Main")
extern int StartOptionFlags;          // bit 0: position-error report of variable operation+ off
extern int ProgramVersion;            // major x 100 + minor / 10
extern std::string ExeFolder;         // the game folder, with a trailing "/"
extern std::string DataFolderName;    // "Data/" unless "-f" names another, relative to ExeFolder
extern bool DataFolderGiven;          // "-f" named it: the user's choice, trusted wherever it is
extern std::string DataPath;          // ExeFolder + DataFolderName
extern std::string ArchiveExtension;  // ".zant"
extern int ScreenWidth;
extern int ScreenHeight;
extern int ScreenScale;               // 2 when a 320 x 240 game is shown doubled
extern int TileSize;
extern int UpdateDivider;             // 60 / game update rate
extern int MidiEnabled;
extern int DesktopColorDepth;
extern int PictureDrawMode;           // 0 nearest, 1 smooth
extern int KeepRunningInactive;
extern std::vector<std::string> PreloadedArchives;
extern std::vector<std::string> PrivateFontFiles;
extern bool GameIniLoaded;             // "Game.ini" was read: only then is it written back
