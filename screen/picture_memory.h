#pragma once
// The memory pictures hold, charged to the ledger of what the player holds decoded: the
// records with their texts and queues, the images they show and their filtered copies. A runaway
// loop (pictures shown to a million numbers, a filtered picture copied to thousands) is refused
// here instead of taking all memory; the game goes on without that show or copy. A file shown by
// several pictures, whatever their divisions, is decoded and held once.
#include <cstddef>
#include <string>

#include "platform/decoded_memory.h"

struct Game_Picture;

// What a record holds besides itself: its texts and its lists.
size_t PictureHeapBytes(const Game_Picture& p);
// Counts what the pictures hold now; once a frame, and after the list was replaced.
void CountPictureMemory();
// The bytes that still fit under the ledger's ceiling, after what no one shows was let go: an
// image is refused on its file's declared size past it, before its pixels are decoded.
size_t PictureMemoryRoom();
// The report of a refusal for want of room (one between two counts), naming `what`.
void ReportPictureMemoryFull(const std::string& what);
// True when `bytes` more fit within the bound; they count as taken until the next count.
// Otherwise false after a report (one between two counts): the caller leaves its show or copy
// undone.
bool TakePictureMemory(size_t bytes);
// Takes the memory of `more` new records of the list, each holding `heapBytesEach` besides
// itself; false (after the report) when they do not fit within the bound.
bool TakePictureRecords(size_t more, size_t heapBytesEach);
