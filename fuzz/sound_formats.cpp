// Feeds arbitrary bytes to the sound format sniffing and the Ogg Vorbis, Opus and MP3 openers
// on memory, decoding a bounded amount of what opens. The first byte picks the container
// header put in front, so that every decoder is reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sound_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kHeads[] = {"", "OggS", "ID3", "\xFF\xFB\x90\x64"};
    const char* head = kHeads[data[0] % 4];
    std::vector<uint8_t> bytes(head, head + std::strlen(head));
    bytes.insert(bytes.end(), data + 1, data + size);
    SniffSoundFormat(bytes.data(), bytes.size());
    if (auto decoder = OpenSoundDecoder(bytes.data(), bytes.size())) {
        std::vector<int16_t> out(4096 * 2);
        for (int i = 0; i < 64 && decoder->Read(out.data(), 4096) > 0; ++i) {
        }
    }
    return 0;
}
