// Feeds arbitrary bytes to our WAV reader and decodes what it accepts. Seeds are WAV files of our
// own writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/gamedata/sound_writer.h"
#include "fuzz/writer_seeds.h"
#include "decode/sound_decode.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddSeedsToCorpus(*argc, *argv,
                     {WavBytes(SineTone(440, 8000, 400, 0.4), 8000, 1),
                      WavBytes(SineTone(440, 22050, 800, 0.4, 2), 22050, 2)});
    return 0;
}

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
