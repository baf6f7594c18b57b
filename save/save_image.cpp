// Building a save file's image in memory: two passes through the save buffer (measure, write),
// then the check byte, the scrambling and the prologue.
#include <cstdint>
#include <vector>

#include "core/save_buffer.h"
#include "data/data_file_reader.h"
#include "data/game_info.h"
#include "save/save_file_format.h"
#include "save/save_slot.h"
#include "save/save_writer.h"

// process-wide: the key bytes of saves need only vary, not start again with each game.
std::mt19937 g_SaveKeyGenerator{std::random_device{}()};

namespace {

void WriteImage(SaveSlot& slot) {
    SaveBuffer& buffer = g_SaveBuffer;
    buffer.position = kSaveScrambleStart;
    buffer.WriteByte(kSaveStartTag);
    WriteSaveHeader();
    WriteSaveBody(slot);
}

uint8_t DrawByte() { return static_cast<uint8_t>(g_SaveKeyGenerator() & 0xFF); }

// Key bytes at 0, 3 and 9, the check byte at 2, the UTF-8 tag at 6, 0 at 8, filler elsewhere.
void WritePrologue(std::vector<uint8_t>& image, const uint8_t keys[3], uint8_t check) {
    for (int i = 0; i < kSaveScrambleStart; ++i) image[static_cast<size_t>(i)] = DrawByte();
    for (int k = 0; k < 3; ++k) image[static_cast<size_t>(kSaveKeyOffsets[k])] = keys[k];
    image[kSaveCheckOffset] = check;
    image[kSaveReservedOffset] = 0;
    image[kSaveTextTagOffset] = kSaveUtf8Tag;
}

}  // namespace

bool WriteSaveHeader() {
    SaveBuffer& buffer = g_SaveBuffer;
    buffer.WriteText16(g_GameInfo.Texts.empty() ? std::string() : g_GameInfo.Texts[0]);
    buffer.version = kCurrentSaveVersion;
    buffer.WriteShort(kCurrentSaveVersion);
    return true;
}

std::vector<uint8_t> BuildSaveImage(SaveSlot& slot) {
    SaveBuffer& buffer = g_SaveBuffer;
    buffer.BeginMeasure();
    WriteImage(slot);
    const int32_t measured = buffer.position;
    // The load would refuse it: nothing a game could not read back is written.
    if (measured < 0 || measured > kMaxSaveFileBytes) {
        buffer.measureOnly = 0;
        return {};
    }
    if (buffer.data.empty()) buffer.data = TakeSpareSaveBuffer();
    buffer.BeginWrite(measured);
    WriteImage(slot);
    std::vector<uint8_t> image = std::move(buffer.data);
    image.resize(static_cast<size_t>(buffer.position));
    buffer.Release();

    uint8_t keys[3] = {DrawByte(), DrawByte(), DrawByte()};
    if (keys[0] == 0 && keys[1] == 0 && keys[2] == 0) keys[0] = DrawByte(), keys[1] = DrawByte(), keys[2] = DrawByte();
    uint8_t check = 0;
    UnscrambleAndCheckDataFile(image.data(), kSaveScrambleStart, static_cast<int32_t>(image.size()), 3, keys, -3, check,
                               std::string());
    WritePrologue(image, keys, check);
    return image;
}
