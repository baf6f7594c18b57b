#pragma once
// Whole-file writes that never leave a file half-written: the bytes go to a temporary file in
// the same folder, are checked and flushed, and only then replace the old file by a rename.
#include <string>
#include <string_view>

// Replaces the file at `path` with `bytes`. On any failure the temporary file is removed, the
// old file stays as it was, `error` (when given) says which step failed, and the result is
// false. A symlink at `path` is replaced by the new file, never written through.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Removes what writes of `path` left behind when they were cut off (a kill, a power cut): the
// temporary files beside it. Only while no other write of the same file can be under way.
void RemoveUnfinishedWrites(const std::string& path);
// The same for every file written below `folder` (links are not followed): each file named as
// those temporary files are is removed. Only at start, before any write.
void RemoveUnfinishedWritesWithin(const std::string& folder);
// Makes a file-size limit (RLIMIT_FSIZE) fail the write that passes it, as a full disk does,
// instead of killing the process. Called once at start.
void IgnoreFileSizeLimitSignal();
