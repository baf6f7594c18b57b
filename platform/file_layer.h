#pragma once
// The file layer: every game file is read through it. Archive members are looked up first
// (when an archive reader is installed), then plain files. Game paths use "\" or "/" and are
// matched case-insensitively, since games are made on a case-insensitive system.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The game folder: every relative path given to this layer names a file in it, whatever the
// process's current folder (which nothing changes). An absolute folder, ending in "/", opened
// once as the handle every game file is reached beneath; while it is empty, paths are used as
// they are and relative ones stay relative to the current folder.
void SetGameFolder(const std::string& folder);
// `path` with "/" separators, a relative one placed in the game folder: the whole name a path
// stands for, which the calls of this layer, the writes and the reports take.
std::string GameFolderPath(const std::string& path);

// Opens a game file for reading. A handle above 0, or 0 on failure.
int OpenGameFile(const std::string& path);
int64_t GetGameFileSize(int handle);
// Reads up to `size` bytes at the current position; returns the count read, -1 on error.
int64_t ReadGameFile(int handle, void* buffer, int64_t size);
int SeekGameFile(int handle, int64_t position);
void CloseGameFile(int handle);
// Opens a file on disk (no archive lookup, no case matching) for reading, beneath the game
// folder's handle, checking the opened file itself: a descriptor, or -1 when it is refused, missing or
// no regular file (a FIFO, device or folder is refused at once, without waiting for a writer).
// errno then tells which: EXDEV or ELOOP (it leads out), ENOENT (missing or no regular file), or
// another. `size` (when given) receives the opened file's size.
int OpenRegularFile(const std::string& path, int64_t* size = nullptr);
// What OpenRegularFile answers for `path` now: 0 when it opens (it is closed again), else errno.
int RegularFileOpenError(const std::string& path);
// The same as a stream, for readers that seek and read with stdio; nullptr on failure.
std::FILE* OpenRegularFileStream(const std::string& path);
// Opens a file of the system's (an installed font or sound font), never a game file, by `path` as
// given, with the same check: a descriptor, or -1 when it is missing or no regular file.
int OpenInstalledFile(const std::string& path, int64_t* size = nullptr);
// How a whole-file read ended.
enum class WholeFileRead { Read, Missing, TooLarge, Unreadable, Stopped };
// Whole file in one call. A file of more than `maxBytes` is refused before any of it is read.
// Only regular files (and archive members) are read: a folder, FIFO or device is Missing.
// `size` (when given) receives the file's size whenever it was opened. A file on disk is read a
// mebibyte at a time; `mustStop` (when set) is asked before each piece, and true ends the read
// (Stopped, nothing kept).
WholeFileRead ReadWholeGameFileWithin(const std::string& path, std::vector<uint8_t>& out, int64_t maxBytes,
                                      int64_t* size = nullptr, const std::function<bool()>& mustStop = nullptr);
// The same without a size limit; false when it cannot be opened or read.
bool ReadWholeGameFile(const std::string& path, std::vector<uint8_t>& out);
bool GameFileExists(const std::string& path);

// Finds the real path of a game path on disk: "\" becomes "/", a run of "/" one, and each
// component that does not exist as written is matched case-insensitively. Returns the input
// (so slashed) when nothing matches.
std::string ResolveGamePath(const std::string& path);

// Whether a regular file (never an archive member), or a folder, stands on disk at `path` beneath
// the game folder's handle, found as ResolveGamePath finds it; a link counts as what it names only
// when that lies beneath the handle too.
bool IsGameDiskFile(const std::string& path);
bool IsGameFolder(const std::string& path);
// Whether both paths, found as IsGameFolder finds them, name the same file or folder on disk.
bool IsSameGameEntry(const std::string& a, const std::string& b);
// An entry of a folder; a link counts as what it names when that lies beneath the handle, and
// as neither folder nor regular file when it leads out.
struct GameFolderEntry {
    std::string name;
    bool folder = false;
    bool regular = false;
    bool link = false;
};
// How far a listing may go, for a caller that hands the names on as one text: past `mostBytes`
// (the names with one separator each) it stops gathering and fails with `passedBytes` set to the
// bytes gathered when it stopped; `mustStop` (when set) is asked at each name read, kept or not,
// and true ends it.
// `wanted` (when set) picks the names kept: the others are passed over, neither held nor counted,
// so a caller looking for a few names in a crowded folder holds only those.
struct ListingBounds {
    size_t mostBytes = SIZE_MAX;
    std::function<bool()> mustStop;
    size_t passedBytes = 0;
    std::function<bool(const std::string& name)> wanted = nullptr;
};
// The entries of a folder ("." and ".." left out) in the order the file system lists them;
// false, with `entries` empty, when it is no folder beneath the handle, holds more than
// kMostFolderNames entries, or passes `bounds`.
bool ListGameFolder(const std::string& path, std::vector<GameFolderEntry>& entries, ListingBounds* bounds = nullptr);

// Archive lookup used before plain files. The reader returns 1 and fills `out` when `path`
// is an archive member, 0 when no archive holds it, -1 when the member exists but cannot be read.
using ArchiveMemberReader = std::function<int(const std::string& path, std::vector<uint8_t>& out)>;
// Tells whether an archive holds `path` (without reading it).
using ArchiveMemberLookup = std::function<bool(const std::string& path)>;
void SetArchiveReader(ArchiveMemberReader reader, ArchiveMemberLookup lookup);
void SetArchivesEnabled(bool enabled);
