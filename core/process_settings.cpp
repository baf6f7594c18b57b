#include "core/process_settings.h"

std::vector<std::string> g_CommandLine;
int g_IsTestPlay = 0;
int g_StartOptionFlags = 0;
int g_ProgramVersion = 0;
std::string g_ExeFolder;
std::string g_DataFolderName = "Data/";
bool g_DataFolderGiven = false;
std::string g_DataPath;
std::string g_ArchiveExtension = ".zant";
int g_ScreenWidth = 640;
int g_ScreenHeight = 480;
int g_ScreenScale = 1;
int g_TileSize = 32;
int g_UpdateDivider = 1;
int g_MidiEnabled = 0;
int g_DesktopColorDepth = 32;
int g_PictureDrawMode = 0;
int g_KeepRunningInactive = 0;
std::vector<std::string> g_PreloadedArchives;
std::vector<std::string> g_PrivateFontFiles;
bool g_GameIniLoaded = false;

int g_SoftMode = 0;
int g_WindowMode = 1;
int g_SoundMode = 3;
int g_FrameSkip = 0;
std::string g_ProxyHost;
std::string g_ProxyPort;
int g_ScreenShotEnabled = 1;
int g_F12ResetEnabled = 1;
int g_DisplayNumber = 0;
int g_OldDirectXUse = 0;
int g_ClipboardEnabled = 1;
int g_MainTextToClipboard = 0;
int g_SelectedTextToClipboardF2 = 0;
