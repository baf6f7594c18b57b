#pragma once
// The memory pictures hold and its bound: the records with their texts and queues, the images
// they show and their filtered copies. A runaway loop (pictures shown to a million numbers, a
// filtered picture copied to thousands) is refused here instead of taking all memory; the
// game goes on without that show or copy.
#include <cstddef>
#include <string>

struct Game_Picture;

// What a game's pictures hold at once (records, images, filtered copies), checked before an
// image is decoded. Far above what the pictures of a real game hold: two hundred pictures of full
// 1280 x 720 images of their own take 740 MB. A file shown by several pictures, whatever their
// divisions, is decoded and held once.
constexpr size_t kMaxPictureBytes = size_t{1} << 30;

// The bytes of an image's pixels.
size_t ImageMemoryBytes(int width, int height);
// What a record holds besides itself: its texts and its lists.
size_t PictureHeapBytes(const Game_Picture& p);
// Counts what the pictures hold now; once a frame, and after the list was replaced.
void CountPictureMemory();
// The bytes that still fit within the bound: an image is refused on its file's declared size
// past it, before its pixels are decoded.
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
