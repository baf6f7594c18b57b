#pragma once
// The frame's save writes, done on a thread of their own so that no frame waits on the disk.
// Each write is handed over whole (the file's bytes built) and written in the order given, as
// PutSaveImage writes: atomically, the old file kept on failure; a failure is reported on the
// game thread afterwards, as the write's own report would have been.
#include <cstdint>
#include <string>
#include <vector>

#include "save/save_files.h"

// Hands one file's bytes to the writer thread, which starts with the first.
void QueueSaveWrite(SaveWriteMode mode, const std::string& fullPath, std::vector<uint8_t> image);
// The buffer of a file already written, emptied, for the next file's bytes: memory in use
// already costs no new pages. Empty when there is none.
std::vector<uint8_t> TakeSpareSaveBuffer();
// Waits until every write handed over is on disk (or failed), then reports the failures.
void WaitForSaveWrites();
// Reports the writes that failed since the last report; never waits.
void ReportFailedSaveWrites();
