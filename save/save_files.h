#pragma once
// Writing a save slot to its file and loading a file into its slot.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/path_utils.h"
#include "core/scene_request.h"

// Who writes, which decides the last line of a failure report.
enum class SaveWriteMode { SaveCommand = 1, FrameEndFlush = 2 };

struct SaveFilePath;
struct SaveSlot;

// Writes `slot`, the cached slot of `path`, whole: a temporary file beside it, checked, flushed
// and renamed over the old file. On failure the old file stays as it was and the failure is
// reported. Either way the path's pending flag is cleared. A frame-end write is handed to the
// writer thread once its bytes are built (save_writer.h).
bool WriteSaveFile(SaveWriteMode mode, const SaveFilePath& path, SaveSlot& slot);
// Reads a save into its cached slot, answered from the cache when it holds the file. With
// `startReplay` the game then restarts and plays the file's input recording. A damaged file is
// renamed aside (".broken", ".anotherGame") and reported; the result says whether the file
// was read and accepted.
bool LoadSaveFile(int32_t slot, bool startReplay, const std::string& prefixOrName);
// Checks a save whole for a load into the running game, which stays untouched, as LoadSaveFile
// reads it: the load the scene applies after the frame's interpreters (save_apply.h), or none
// when the file is refused.
std::optional<SaveLoadRequest> CheckSaveForLoad(int32_t slot, const std::string& prefixOrName);
// Reads the header at the buffer's position; false for a short header, another game's save or
// a newer program's (those two are renamed aside and reported).
bool ReadSaveHeader();
// Writes a save file's bytes to `fullPath` below the game folder, as WriteSaveFile writes; no
// refusal, or its cause (the place refused, too little room, the disk's error).
PathRefusal PutSaveImage(const std::string& fullPath, const std::vector<uint8_t>& image);
// Why the place of `target` (a real path, as ResolveGamePath finds it) takes no save: its folder
// leads out or round in a loop, a file stands where the folder should be, or the file may not be
// replaced (a link, no write access); no refusal when a save may be written there.
PathRefusal WhySaveIsRefused(const std::string& target);
// Reports a failed write of `fullPath` by its cause: a full disk, no access, or the cause named.
void ReportSaveWriteFailure(SaveWriteMode mode, const std::string& fullPath, const PathRefusal& why);
// The same report where no box can be shown any more (the process is ending): to the error log
// and to standard error.
void LogSaveWriteFailure(SaveWriteMode mode, const std::string& fullPath, const PathRefusal& why);
// Shows a save failure in the error report; while the report is silent (a reset, the program's
// end) it still reaches the error log.
void ReportSaveFailure(const std::string& line1, const std::string& line2, const std::string& line3);
// The name a report shows for a save: below the game folder, the name as the game gave it,
// wherever the report is made (the command, the writer thread, the log at the program's end).
std::string ShownSaveName(const std::string& fullPath);
// Creates the folders `target` needs, below the game folder only; the real names of existing
// folders are used whatever their case.
void CreateSaveFolders(const std::string& target);
