#pragma once
// The game folder and the kinds and safety of paths that game data names.
#include <string>

#include "platform/path_refusal.h"  // the type of a refusal's cause

// The folder that plays the executable's role (the game folder), ending in "/".
std::wstring GetExeFolderWide();
std::string GetExeFolder();
// Kind 0 or 2: the path itself; kind 1: the game folder; any other kind: empty.
std::string ResolvePathKind(const std::string& path, int kind);
// False for a path that could leave the game folder: empty, absolute, a drive or share, any
// ":" or "%", a ".." component or ".." past the first byte, "./" or ".\", a NUL byte.
// `strict` 1 or more also refuses "../" and "..\" anywhere.
bool IsSafeGamePath(const std::string& path, int strict);
// Whether `path` (relative paths: in the game folder) lies inside the game folder, or inside the
// data folder that the user named with "-f" (or is its whole-data archive), as the kernel
// resolves it beneath their handles (platform/folder_handle.h): a link that leads out is refused.
// For choosing a command's report; reads and writes refuse by themselves.
bool IsInsideGameFolder(const std::string& path);

// Why `path` does not lie inside the game folders, as IsInsideGameFolder finds it; none when it does.
PathRefusal WhyOutsideGameFolder(const std::string& path);
// Why the game file `path` (found whatever its letter case) that could not be read is not there to
// read: none when nothing stands there; else a link to nothing, something that is no file, a link
// out or round in a loop, or what opening it answers (no access, no descriptor left).
PathRefusal WhyUnreadable(const std::string& path);
// The folder part of `path`, up to its last "/" (without it); "." for a bare name.
std::string FolderOfPath(const std::string& path);
// True for "*.avi", "*.mp4", "*.mpg" and "*.ogv" in any case.
bool IsMovieFileName(const std::string& name);
