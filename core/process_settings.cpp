/*
 * Holds the process-wide settings and the values they have before start-up or "Game.ini" changes
 * them.
 */
#include "core/process_settings.h"

#include "core/game_ini_keys.h"

std::vector<std::string> g_CommandLine;
int g_IsTestPlay = 0;
int g_StartOptionFlags = 0;
int g_ProgramVersion = 0;
std::string g_ExeFolder;
// Ends in "/" because file names are appended to it directly.
std::string g_DataFolderName = "Data/";
bool g_DataFolderGiven = false;
std::string g_DataPath;
std::string g_ArchiveExtension = ".zant";
int g_ScreenWidth = 640;
int g_ScreenHeight = 480;
int g_ScreenScale = 1;
int g_TileSize = 32;
// 1 stands for one update per frame of the 60 Hz clock; FrameStep() also turns anything lower into
// 1.
int g_UpdateDivider = 1;
int g_MidiEnabled = 0;
int g_DesktopColorDepth = 32;
int g_PictureDrawMode = 0;
int g_KeepRunningInactive = 0;
std::vector<std::string> g_PreloadedArchives;
std::vector<std::string> g_PrivateFontFiles;
bool g_GameIniLoaded = false;

// The variable's own address picks its default. With constinit the build fails unless that is
// worked out at compile time, so these values stand before any static initialiser runs.
constinit int g_SoftMode = GameIniDefault(&g_SoftMode);
constinit int g_WindowMode = GameIniDefault(&g_WindowMode);
constinit int g_SoundMode = GameIniDefault(&g_SoundMode);
constinit int g_FrameSkip = GameIniDefault(&g_FrameSkip);
std::string g_ProxyHost;
std::string g_ProxyPort;
constinit int g_ScreenShotEnabled = GameIniDefault(&g_ScreenShotEnabled);
constinit int g_F12ResetEnabled = GameIniDefault(&g_F12ResetEnabled);
constinit int g_DisplayNumber = GameIniDefault(&g_DisplayNumber);
constinit int g_OldDirectXUse = GameIniDefault(&g_OldDirectXUse);
constinit int g_ClipboardEnabled = GameIniDefault(&g_ClipboardEnabled);
constinit int g_MainTextToClipboard = GameIniDefault(&g_MainTextToClipboard);
constinit int g_SelectedTextToClipboardF2 = GameIniDefault(&g_SelectedTextToClipboardF2);
