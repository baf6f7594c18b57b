// Feeds arbitrary bytes to our WAV reader and decodes what it accepts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const WavLayout layout = ReadWavLayout(data, size);
    if (layout.ok && layout.dataOffset + layout.dataSize > size) __builtin_trap();
    std::vector<uint8_t> copy(data, data + size);
    if (auto decoder = OpenSoundDecoder(copy.data(), copy.size())) {
        std::vector<int16_t> out(4096 * 2);
        while (decoder->Read(out.data(), 4096) > 0) {}
    }
    return 0;
}
