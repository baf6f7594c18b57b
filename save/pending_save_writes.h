#pragma once
// Writes every cached save file that single-variable writes have marked as pending, once each,
// in path order, and clears the marks. A failed write is reported and not tried again. The
// files are handed to the writer thread: WaitForSaveWrites (save_writer.h) waits for the disk.
void FlushPendingSaveWrites();
