#pragma once
// Whole-file writes that never leave a file half-written: the bytes go to a temporary file in
// the same folder, are checked and flushed, and only then replace the old file by a rename. Each
// folder is opened beneath the game folder's handle (platform/folder_handle.h) and the temporary
// file is created and renamed within it, so no write lands outside the game folder.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/path_refusal.h"

// Why a write failed: which step, the system's error number (ENOSPC, EACCES ...) and its cause.
struct FileWriteError {
    std::string text;
    int code = 0;
    PathRefusal why;
};

// Replaces the file at `path` with `bytes`. On any failure the temporary file is removed, the
// old file stays as it was, `error` (when given) says which step failed, and the result is
// false. A symlink at `path` is replaced by the new file, never written through. A temporary file
// removed under the write (not by a sweep: it skips what a writer holds), or lost before its lock,
// makes it start again. Nothing another process holds makes it wait.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileWriteError* error = nullptr);
// Replaces the file at `destination` with a copy of the regular file at `source` on disk, as
// WriteFileAtomically does.
bool CopyFileAtomically(const std::string& source, const std::string& destination, FileWriteError* error = nullptr);
// Creates the folder `path` in its existing parent; true when a folder stands there afterwards
// (a link to one beneath the game folder's handle counts).
bool MakeFolder(const std::string& path);
// Removes the file (or, with `folder`, the empty folder) at `path`; a link is removed itself.
bool RemoveEntry(const std::string& path, bool folder);
// Whether the entry at `path` is a link itself, found in its folder opened beneath the game
// folder's handle; false when there is none or the folder leads out.
bool IsLinkEntry(const std::string& path);
// Bytes free to this process on the file system that holds `path`'s folder; -1 when unknown.
int64_t FreeBytesBeside(const std::string& path);
// Whether a file may be put at `path` without harming what is there: an existing regular file
// of this process's own account that it may write, or no entry at all, in a folder it may write.
// Opens nothing, so an existing file keeps its bytes. False with errno set to the system's error
// (EPERM for a link, a device or another account's file).
bool MayReplaceFile(const std::string& path);
// Why not: none when it may; else OtherAccount for another account's plain file, NotAFile for a
// folder, a link, a FIFO or a device, or what the system answers (its permissions, a read-only
// file system ...).
PathRefusal WhyFileMayNotBeReplaced(const std::string& path);
// Why the entry at `path` cannot be read as a regular file: none when there is no entry, a link
// that names nothing beneath the game folder (a write replaces the link itself) or one that can
// be; else a link out or round in a loop, NotAFile for a folder, FIFO or device, or what opening
// it answers (its permissions, no descriptor left ...).
PathRefusal WhyFileCannotBeRead(const std::string& path);
// Renames `from` to `to` only when no entry is named `to`; an existing one is never replaced.
// False with `errorCode` (when given) set to the system's error number, EEXIST for a taken name.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, int* errorCode = nullptr);
// Removes what writes of `path` left behind when they were cut off (a kill, a power cut): the
// temporary files beside it. A writer holds its temporary file locked until the rename, so a
// write under way in another player of the same game keeps its file.
void RemoveUnfinishedWrites(const std::string& path);
// The same for every file written below `folder` (links are not followed): each file named as
// those temporary files are, that no writer holds, is removed as the names are read, in folders
// up to 64 levels below `folder`; deeper ones are left alone, and a line on stderr says so. A
// close (IsWindowClosing) stops it, the rest left for the next start.
void RemoveUnfinishedWritesWithin(const std::string& folder);
// Makes a file-size limit (RLIMIT_FSIZE) fail the write that passes it, as a full disk does,
// instead of killing the process. Called once at start.
void IgnoreFileSizeLimitSignal();
