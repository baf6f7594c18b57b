#pragma once
// The folders the user named on the command line (the game folder, the "-f" data folder and the
// whole-data archive beside it), looked at by their names: they are the user's own, and no
// handle stands for them yet. Every other look at the game goes through the folder handle.
#include <string>

// Why a folder the user named is none: "cannot be read: " and the system's reason, "not a folder"
// or "no such folder"; empty when it is a folder (whether it can be listed is not asked here).
std::string NamedFolderFault(const std::string& path);
// The text NamedFolderFault gives for a folder that does not exist.
extern const char* const kNoSuchFolder;
// The folder `named` (empty: the current one) as a real absolute path, links resolved, ending in
// "/"; empty when it is no folder that can be found.
std::string RealFolderPath(const std::string& named);
// Why the data folder named with "-f" (`folder`, without its trailing "/") cannot serve: it
// cannot be read, is no folder, or is missing and has no whole-data archive beside it
// (`archive`, shown as `shownArchive`; read only as a file, a link there is not followed);
// empty when it serves.
std::string NamedDataFault(const std::string& folder, const std::string& archive, const std::string& shownArchive);
// The data folder named with "-f" as a name relative to the game folder `gameFolder`: an absolute
// name becomes the relative name of the same folder, ending in "/".
std::string DataFolderNameWithin(const std::string& gameFolder, const std::string& named);
