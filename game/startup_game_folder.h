#pragma once
// Whether the game folder holds a game at all, decided before anything is written into it or a
// window opens: a folder that is no game is named in one report and left as it was.
#include <string>
#include <vector>

// Before the archive settings: whether the start is refused because the game folder cannot be
// read, or the data in effect, the folder named with "-f" (`namedDataFolder` as the user gave
// it) or else the game's "Data/", can neither be read as a folder nor has its whole-data archive
// beside it (a "-f" folder must be a folder when it exists, and a link at its archive is not
// followed). The game's own folders are looked at through the folder handle only: a link out is
// left to the start's report of it, never followed to explain a refusal. A refusal is reported on
// the terminal, naming the folder as the user gave it (`namedGameFolder`; empty: the current
// folder), and a relative "-f" name with the folder looked for inside the game folder.
bool GameDataRefused(const std::string& namedGameFolder, const std::string& namedDataFolder);
// The entries the game data is read from below `data` (the data folder, as resolved, without its
// trailing "/"): each is checked as the data folder is, so a link out there gets the start's
// report of links out, not one of missing data.
std::vector<std::string> GameDataEntriesWithin(const std::string& data);
// After the archive settings: the reason why the data holds no basic data file ("Game.dat" in
// "BasicData/", as a file or in an archive, or beside the game); empty when it does.
std::string MissingBasicData();
// The one report of such a refusal, naming the folder as the user gave it (empty: the current
// folder) and why.
void ReportNoGameIn(const std::string& namedFolder, const std::string& reason);
