#pragma once
// Folder and whole-file helpers for the game folder.
#include <string>
#include <vector>

#include "core/path_utils.h"

// Creates every folder named in `path` below `baseFolder` ("\" and "/" both separate; ".." is
// removed; a folder there in another letter case is the one meant, and is used) and returns the
// file name after the last "/". Every write that makes its folders makes them here. A path holding ":\", or one that would
// lead out of the game folder through a link, creates nothing and gives an empty text.
std::string CreateFoldersForPath(const std::string& path, const std::string& baseFolder);
// Moves everything in `source` (names beginning with "." excepted) into `target`, replacing
// files of the same name; the emptied sub-folders are removed, `source` itself stays. Links are
// never followed: one inside `source` is removed itself, a linked `source` is refused, and a
// destination that leads out of the game folder ends the walk. False when a folder is missing,
// both name the same folder, either lies outside the game folder, or a move fails.
bool MoveFolderContents(const std::string& source, const std::string& target);
// Replaces the file at `path` with `bytes` (through a temporary file and a rename, so a link at
// `path` is replaced, never written through); false when it cannot be written whole or its
// folder lies outside the game folder, and then the old file stays as it was and the cause is
// said on standard error, beside the caller's own report.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Writes `text` as the whole file; a failure shows a message box and gives false.
bool WriteTextFile(const std::string& text, const std::string& path);
// Names of the regular files in `folder` (and of links there that lead out or to no regular
// file, which their opening refuses) whose name ends in `extension` (any case), sorted
// by name without regard to case.
std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension);
// What a report says of a game path refused for `why`: a link that leads out of the game folder,
// a link loop, a link to nothing, a file where a folder should be, something that is no file
// where a file should be, no descriptor left, no room, a read-only file system, a half-written
// file removed by another program, the permissions, or the system's own refusal; translated. The one place where a refusal's cause becomes words.
std::string RefusedPathCause(const PathRefusal& why);
// Puts `report` and, on the next line, the words of `why` on standard error: the cause beside a
// report whose own words are the ones a game's players know.
void PrintRefusalBeside(const std::string& report, const PathRefusal& why);
