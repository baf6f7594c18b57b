// Feeds arbitrary bytes to our read of a sound font's RIFF structure and record counts. Seeds are
// fonts of our own writer, one small and one of many presets and samples.
#include "platform/sound_font_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/gamedata/sound_font_writer.h"
#include "fuzz/writer_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    SoundFontDescription many;
    many.presets = 300;
    many.samples = 2000;
    many.toneFrames = 64;
    AddSeedsToCorpus(*argc, *argv, {SoundFontBytes(SoundFontDescription()), SoundFontBytes(many)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto read = [data, size](int64_t offset, void* out, size_t count) {
        if (offset < 0 || static_cast<uint64_t>(offset) > size || count > size - static_cast<size_t>(offset))
            return false;
        std::memcpy(out, data + offset, count);
        return true;
    };
    std::string why;
    if (!SoundFontRecordsAreSound(read, static_cast<int64_t>(size), why) && why.empty()) __builtin_trap();
    return 0;
}
