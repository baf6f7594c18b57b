#pragma once
// The save files that single-variable writes mark as pending, written at the frame's end.
#include <string>

// Writes every cached save file that single-variable writes have marked as pending, once each,
// in path order, and clears the marks. A failed write is reported and not tried again. The
// files are handed to the writer thread: WaitForSaveWrites (save_writer.h) waits for the disk.
// A call made while a flush runs (from a report it shows) does nothing: the running one writes.
void FlushPendingSaveWrites();
// Marks the save file `fullPath` for the frame's end. A further file past what the disk writes in
// about a second (SaveQueueRoom) first hands the files marked so far to the writer, waiting for
// room with the window answering: a frame writing many files on a slow disk holds at each further
// file, so a close is seen between its commands and the end waits for a few files only.
void MarkSaveWritePending(const std::string& fullPath);
// How a command looks at a game path: at the entry itself (a read, a write, a lookup), or at the
// names a folder holds.
enum class FileLook { Entry, Listing };
// Before a command looks at game files: when the look at `path` (in the game folder or whole; any
// letter case, "\\" or "/") reaches a save file handed to the writer thread, waits for every write
// handed over, so that the command finds the disk as the frames before wrote it, on a quick and a
// slow disk alike. A look reaches a save as the file itself, a folder on its way, another name in
// its folder, or a listing of its folder or of one above, however it is spelt (a folder reached
// through a link counts as the folder it leads to). The files only marked in this frame stay for its end,
// so the command finds them as they were before the frame's writes (a frame that marked more
// files than the writer had room for has handed the first of them over already: the command finds
// those as the frame wrote them).
void SettleSaveWritesReaching(const std::string& path, FileLook look = FileLook::Entry);
