#pragma once
// Appending to the player's own log files.
// Each file is opened beneath the game folder's handle (platform/folder_handle.h).
#include <string>
#include <string_view>

// Appends `bytes` to the regular file at `path`, creating it when missing. Refuses (false) a
// FIFO, device or folder there, without waiting on it. A symlink at `path`, or a file that has
// another name too (a hard link), is replaced by a fresh file, never written through.
bool AppendToRegularFile(const std::string& path, std::string_view bytes);
