#pragma once
// Whether the game folder holds a game at all, decided before anything is written into it or a
// window opens: a folder that is no game is named in one report and left as it was.
#include <string>

// The data folder named with "-f" as a name relative to the game folder (`g_ExeFolder`), as every
// data path is built: an absolute name becomes the relative name of the same folder.
std::string DataFolderNameFromGameFolder(const std::string& named);
// Why the data folder named with "-f" (`g_DataPath`; `named` as the user gave it) cannot serve: not
// a folder, cannot be read (the system's reason), or missing with no whole-data archive beside it
// (a link there is not followed); empty when it serves.
std::string UnusableUserDataFolder(const std::string& named);
// Before the archive settings: the reason (one line) why the game folder or the data folder in
// effect cannot be read, or why there is neither a data folder nor a whole-data archive; empty
// when both can be read.
std::string UnreadableOrMissingGameData();
// After the archive settings: the reason why the data holds no basic data file ("Game.dat" in
// "BasicData/", as a file or in an archive, or beside the game); empty when it does.
std::string MissingBasicData();
// The one report of such a refusal, naming the folder as the user gave it (empty: the current
// folder) and why.
void ReportNoGameIn(const std::string& namedFolder, const std::string& reason);
