#pragma once
// The frame's save writes, done on a thread of their own so that no frame waits on the disk.
// Each write is handed over whole (the file's bytes built) and written in the order given, as
// PutSaveImage writes: atomically, the old file kept on failure; a failure is reported on the
// game thread afterwards, as the write's own report would have been.
// No game can tell that the thread exists: whatever looks at game files (a load, a save, every
// file command) waits for the queue first, and every way out of the process finishes it.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "save/save_files.h"

// The bytes the queue holds (the write under way included) before a further file waits for room:
// twenty saves of a large game fit.
inline constexpr size_t kSaveQueueByteBound = size_t{16} << 20;
// Each file costs two flushes of the disk, whatever its size, and the end of the program waits
// for every file queued: a further file waits for room once the files waiting would take longer
// than this to write, timed by the last write that succeeded (or by the one under way, when it
// takes longer).
inline constexpr std::chrono::milliseconds kSaveQueueDiskTime{1000};
// Before a write was timed the disk may be a slow one: one file waits at most.
inline constexpr size_t kSaveQueueUntimedFiles = 1;
inline constexpr size_t kSaveQueueMostFiles = 64;

// Hands one file's bytes to the writer thread, which starts with the first. A write of the same
// file still waiting (any name that resolves to it, in any letter case) takes these bytes in its
// place; past the bounds it waits for room, the window answering meanwhile.
void QueueSaveWrite(SaveWriteMode mode, const std::string& fullPath, std::vector<uint8_t> image);
// How many further files the queue takes now without a wait for room: those the disk writes in
// about a second (kSaveQueueDiskTime), less those queued.
size_t SaveQueueRoom();
// The paths of the files queued and of the write under way, as they were handed over.
std::vector<std::string> QueuedSaveWritePaths();
// The buffer of a file already written, emptied, for the next file's bytes: memory in use
// already costs no new pages. Empty when there is none.
std::vector<uint8_t> TakeSpareSaveBuffer();
// Waits until every write handed over is on disk (or failed), then reports the failures. At
// once when nothing is queued.
void WaitForSaveWrites();
// Reports the writes that failed since the last report; never waits.
void ReportFailedSaveWrites();
// Before the process ends or starts again: waits for every write, reports the failures and
// ends the writer thread, so that no thread of it runs once exit() has begun.
void FinishSaveWrites();
