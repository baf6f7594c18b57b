#pragma once
// The one reader of an open folder's names: every walk, listing and sweep of a folder reads it
// here, each entry with its kind as the entry itself is (a link is a link, never what it names).
#include <functional>
#include <string>
#include <vector>

enum class EntryKind { Other, Folder, Regular, Link };

struct FolderName {
    std::string name;
    EntryKind kind = EntryKind::Other;
    // Where the read of the folder stood before this entry: a read started there
    // (VisitFolderNamesFrom) meets it first while the folder is unchanged.
    long position = 0;
};

// More names than any folder a game ships: a folder past this is not read at all.
constexpr size_t kMostFolderNames = 1 << 20;
// Deeper than any folder a game ships or makes: walks down a tree stop below this, so that a
// hostile tree costs neither the stack nor a descriptor per level.
constexpr int kDeepestGameFolder = 64;

// Whether `name` (one component) is an entry of the open folder `folder`, a link itself included.
bool IsFolderEntry(int folder, const std::string& name);
// How a visit of a folder's entries ended.
enum class FolderVisit { Whole, Stopped, Unreadable };
// Hands the entries of the open folder `fd` ("." and ".." left out) to `visit` one at a time, in
// the order the file system lists them, until `visit` returns false or the window is asked to
// close (Stopped): no more than one name is held at a time. `fd` stays open and unmoved. Unreadable when the folder cannot be read
// or a read fails part-way.
FolderVisit VisitFolderNames(int fd, const std::function<bool(const FolderName&)>& visit);
// The same from `position`, a FolderName's of an earlier read of that folder.
FolderVisit VisitFolderNamesFrom(int fd, long position, const std::function<bool(const FolderName&)>& visit);
// The entries of the open folder `fd` ("." and ".." left out) in the order the file system lists
// them. `fd` stays open and unmoved (a fresh descriptor of the folder is read); it may be an
// O_PATH one. False, with `names` empty, when the folder cannot be read, holds more than
// kMostFolderNames entries, or the close cut the read short.
bool ReadFolderNames(int fd, std::vector<FolderName>& names);
