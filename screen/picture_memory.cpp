/*
 * Adds up the heap bytes held by picture records, their texts and queues and the registered
 * images, and charges the sum to a ledger of decoded memory. A full count replaces the charge and
 * clears the running tally and the report flag; between counts, each granted request raises both
 * charge and tally. Requests for new records are turned into bytes and end in the same check as
 * plain byte requests.
 */
#include "screen/picture_memory.h"

#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/image_files.h"
#include "core/error_report.h"
#include "core/string_utils.h"
#include "screen/picture_images.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"

namespace {

// process-wide: the running game's pictures as the ledger holds them, the last count and what
// was taken since.
DecodedCharge g_PictureCharge;

// Each block the allocator hands out costs about this much beside its bytes.
constexpr size_t kBlockBytes = 16;
// One record of the list: its block, and its entries in the list's index of blocks. While the
// index grows, the old index (one entry a record) stands beside the new one of twice its size.
constexpr size_t kRecordBytes = sizeof(Game_Picture) + kBlockBytes + 3 * sizeof(void*);

// Text of up to 15 characters lies inside the string object, already part of its holder's size, so
// it costs nothing extra. A capacity of 31 costs 31 + 1 + 16 = 48.
size_t Bytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 + kBlockBytes : 0; }
template <class T>
size_t Bytes(const std::vector<T>& v) {
    return v.capacity() == 0 ? 0 : v.capacity() * sizeof(T) + kBlockBytes;
}
template <class T>
size_t NestedBytes(const std::vector<std::vector<T>>& lists) {
    // The outer block already covers the inner vector objects; the loop adds only the blocks they
    // point to.
    size_t bytes = Bytes(lists);
    for (const std::vector<T>& list : lists) bytes += Bytes(list);
    return bytes;
}

}  // namespace

void ReportPictureMemoryFull(const std::string& what) {
    if (g_ScreenState.pictureList.refusalReported) return;
    g_ScreenState.pictureList.refusalReported = true;
    ShowErrorBox(true,
                 FormatString(TranslateMessageUtf8(
                                  L"ピクチャのメモリが上限の %d MB を超えるため、表示・コピーを行いませんでした"),
                              static_cast<int>(kMaxDecodedBytes >> 20)),
                 what, DescribeExecutionPoint());
}

size_t PictureMemoryRoom() { return DecodedByteRoom(static_cast<size_t>(kMaxImagePixels) * 4); }

size_t PictureHeapBytes(const Game_Picture& p) {
    const TextObject& t = p.text;
    size_t bytes = Bytes(p.subImages) + Bytes(p.previousSubImages) + Bytes(p.unfilteredSubImages) +
                   Bytes(p.heldFileName) + Bytes(p.fileName) + NestedBytes(p.delayedOperations) +
                   NestedBytes(p.filters) + Bytes(t.workText) + Bytes(t.text) + Bytes(t.lastText) +
                   Bytes(t.lineWidths) + Bytes(t.lineTops) + Bytes(t.lineHeights) + Bytes(t.lineWidthsScaled) +
                   Bytes(t.colorTable) + Bytes(p.delayedTexts);
    // The sum above took in only the outermost block of the delayed texts; two more levels, the
    // lists and their strings, follow here.
    for (const std::vector<std::string>& texts : p.delayedTexts) {
        bytes += Bytes(texts);
        for (const std::string& s : texts) bytes += Bytes(s);
    }
    return bytes;
}

void CountPictureMemory() {
    const PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    size_t bytes = pictures.size() * kRecordBytes;
    for (const Game_Picture& p : pictures) bytes += PictureHeapBytes(p);
    // Entries that borrow their image or share pixels are skipped, so the same pixels are not
    // charged twice.
    for (const PictureImageEntry& e : g_PictureImageRegistry.entries)
        if (e.ownsImage && !e.sharesPixels) bytes += ImageMemoryBytes(e.width, e.height);
    for (const FilteredPictureImage& f : g_PictureImageRegistry.filtered) bytes += ImageMemoryBytes(f.width, f.height);
    g_ScreenState.pictureList.countedBytes = bytes;
    g_ScreenState.pictureList.takenBytes = 0;
    g_ScreenState.pictureList.refusalReported = false;
    // Set gets the whole total, which already includes what was taken since the last count; hence
    // takenBytes restarts at 0.
    g_PictureCharge.Set(bytes);
}

bool TakePictureMemory(size_t bytes) {
    if (bytes == 0) return true;
    // When the first take fails, room is asked for, and the second take is tried only if that room
    // is enough.
    if (!g_PictureCharge.Take(bytes) && (DecodedByteRoom(bytes) < bytes || !g_PictureCharge.Take(bytes))) {
        ReportPictureMemoryFull(std::to_string(bytes));
        return false;
    }
    g_ScreenState.pictureList.takenBytes += bytes;
    return true;
}

bool TakePictureRecords(size_t more, size_t heapBytesEach) {
    const size_t record = kRecordBytes + heapBytesEach;
    // Dividing the room keeps the product in the final call from wrapping: with room for 1000
    // bytes and 300 a record, 3 pass and 4 are refused.
    if (more > DecodedMemoryRoom() / record) {
        ReportPictureMemoryFull(std::to_string(more * record));
        return false;
    }
    return TakePictureMemory(more * record);
}
