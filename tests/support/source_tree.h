#pragma once
// The program's own sources, for the checks that read them.
#include <filesystem>
#include <string>
#include <vector>

// Every top-level folder of the source tree but the tests, hidden folders and build folders
// (those holding a CMakeCache.txt), sorted by name.
std::vector<std::filesystem::path> ProgramSourceFolders();
// Every .cpp and .h file below `folder`, sorted.
std::vector<std::filesystem::path> SourceFilesBelow(const std::filesystem::path& folder);

// A letter, a digit or an underscore: a character of a code name.
bool IsNameChar(char c);

enum class Blank { Comments, CommentsDirectivesAndLiterals };
// The code of a source: its comments become blanks, and its preprocessor lines and the insides of
// its literals too unless only comments are asked for. Lines and lengths stay.
std::string CodeOnly(const std::string& source, Blank blank = Blank::CommentsDirectivesAndLiterals);
