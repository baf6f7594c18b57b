#include "core/process_settings.h"

std::string CommandLine;
int IsTestPlay = 0;
int StartOptionFlags = 0;
int ProgramVersion = 0;
std::string ExeFolder;
std::string DataFolderName = "Data/";
bool DataFolderGiven = false;
std::string DataPath;
std::string ArchiveExtension = ".zant";
int ScreenWidth = 640;
int ScreenHeight = 480;
int ScreenScale = 1;
int TileSize = 32;
int UpdateDivider = 1;
int MidiEnabled = 0;
int DesktopColorDepth = 32;
int PictureDrawMode = 0;
int KeepRunningInactive = 0;
std::vector<std::string> PreloadedArchives;
std::vector<std::string> PrivateFontFiles;
bool GameIniLoaded = false;
