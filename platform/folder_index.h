#pragma once
// Finding a name in a folder without regard to ASCII letter case. A folder's names are read once
// into an index by their lower-case form and kept while the folder is the same one, unchanged
// (device, inode and change time, which no one can set back); all the kept indexes together stay
// within a byte budget; the player's own new entries are added to it (NoteOwnChange). A folder
// whose index would pass kMostFullIndexBytes keeps only short hashes of its names, each with its
// place in the folder: a name it lacks is known missing at once, a name it holds is read from
// where it stands, a few hundred names, never the whole folder. A folder of more than
// kMostFolderNames names is not read: only names spelled as on disk are found there, and a line
// on standard error says so once. Every read of a folder looks at the close (VisitFolderNames).
#include <cstddef>
#include <functional>
#include <string>

#include <time.h>

#include "platform/folder_names.h"

// What the kept indexes may hold together, and one folder's full index (its names and table),
// also while it is being read.
inline constexpr size_t kFolderIndexBudget = size_t{64} << 20;
inline constexpr size_t kMostFullIndexBytes = size_t{12} << 20;

// The entry of the open folder `fd` whose name matches `name` without regard to ASCII case (of
// names that differ only by case, the smallest), or empty when there is none, the folder cannot
// be read, or the close cut the read short. `shown` names the folder in a report.
std::string FindInFolderIgnoringCase(int fd, const std::string& name, const std::string& shown);
// Hands the entries of the open folder `fd` to `visit` as VisitFolderNames does, and fills the
// folder's kept index in the same read, so that a search of a folder and the lookups in it that
// follow cost one read. The index is kept only when the read went to the end.
FolderVisit VisitFolderNamesIndexing(int fd, const std::string& shown,
                                     const std::function<bool(const FolderName&)>& visit);
// The change time of the open folder `fd` (zero when unknown), taken right before a change the
// player makes there, for NoteOwnChange.
struct timespec FolderChangeTime(int fd);
// Tells the kept index of the open folder `fd` that the player itself has just changed it, since
// `before` (FolderChangeTime right before the change), making the entry `made` when not empty (a
// temporary file makes none a game looks for). An index that stood as it was at `before` is kept
// with the name added, so the player's own new files never make it read the folder again; one
// changed by someone else too is dropped. A later read that finds the folder as the player's own
// change left it trusts its misses at once.
void NoteOwnChange(int fd, const struct timespec& before, const std::string& made);
// Drops every kept index (a new game folder).
void ForgetFolderIndexes();
