#pragma once
// Finding a name in a folder without regard to ASCII letter case. A folder's names are read once
// into an index by their lower-case form and kept while the folder is the same one, unchanged
// (device, inode and change time, which no one can set back); all the kept indexes together stay
// within a byte budget. A folder whose index would pass kMostFullIndexBytes keeps only the hashes
// of its names: a name it lacks is known missing at once, a name it holds is found by one read of
// the folder, comparing while reading. A folder of more than kMostFolderNames names is not read: only names spelled as
// on disk are found there, and a line on standard error says so once. Every read of a folder
// looks at the close (VisitFolderNames).
#include <cstddef>
#include <string>

// What the kept indexes may hold together, and one folder's full index (its names and table),
// also while it is being read.
inline constexpr size_t kFolderIndexBudget = size_t{64} << 20;
inline constexpr size_t kMostFullIndexBytes = size_t{12} << 20;

// The entry of the open folder `fd` whose name matches `name` without regard to ASCII case (of
// names that differ only by case, the smallest), or empty when there is none, the folder cannot
// be read, or the close cut the read short. `shown` names the folder in a report. The caller
// serialises the calls.
std::string FindInFolderIgnoringCase(int fd, const std::string& name, const std::string& shown);
// Drops every kept index (a new game folder).
void ForgetFolderIndexes();
