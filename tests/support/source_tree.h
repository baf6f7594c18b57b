#pragma once
// The program's own sources, for the checks that read them.
#include <filesystem>
#include <vector>

// Every top-level folder of the source tree but the tests, hidden folders and build folders
// (those holding a CMakeCache.txt), sorted by name.
std::vector<std::filesystem::path> ProgramSourceFolders();
// Every .cpp and .h file below `folder`, sorted.
std::vector<std::filesystem::path> SourceFilesBelow(const std::filesystem::path& folder);
