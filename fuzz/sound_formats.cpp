// Feeds arbitrary bytes to the sound format sniffing and the Ogg Vorbis, Opus and MP3 openers
// on memory, decoding a bounded amount of what opens and seeking in it. The first byte picks the
// container header put in front, so that every decoder is reached. Seeds are whole files of each
// kind from our own writer (first byte 0: nothing put in front), among them chains whose links
// change their channels and rate.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/gamedata/sound_writer.h"
#include "fuzz/writer_seeds.h"
#include "decode/sound_decode.h"

// libvorbisfile loses what it read of a chain (a link's headers, the list of serial numbers)
// when a later link fails to open, and libopusfile a few bytes of a damaged chain's headers: the
// libraries' leaks, on damaged input only, with the handle freed. The libraries are built without
// frame pointers, so their frames are all a report shows.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\nleak:libvorbisfile.so\nleak:libopusfile.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::vector<int16_t> tone = SineTone(440, 22050, 4410, 0.4, 2);
    std::vector<std::vector<uint8_t>> seeds = {
        OggVorbisBytes(tone, 22050, 2, {"LOOPSTART=100"}),
        OggOpusBytes(SineTone(440, 48000, 4800, 0.4, 2), 2, {"LOOPLENGTH=2000"}),
        Mp3Bytes(tone, 22050, 2, 64),
        ChainedOggVorbisBytes({{SineTone(440, 22050, 2205, 0.4, 1), 22050, 1, {}, {}}, {tone, 22050, 2, {}, {}}}),
        ChainedOggVorbisBytes({{SineTone(440, 8000, 800, 0.4, 1), 8000, 1, {}, {}},
                               {SineTone(440, 48000, 4800, 0.4, 6), 48000, 6, {}, {}},
                               {SineTone(440, 32000, 3200, 0.4, 3), 32000, 3, {}, {}}}),
        ChainedOggVorbisBytes({{tone, 22050, 2, {}, {}}, {SineTone(440, 44100, 4410, 0.4, 1), 44100, 1, {}, {}}}),
    };
    for (std::vector<uint8_t>& seed : seeds) seed.insert(seed.begin(), 0);
    AddSeedsToCorpus(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kHeads[] = {"", "OggS", "ID3", "\xFF\xFB\x90\x64"};
    const char* head = kHeads[data[0] % 4];
    std::vector<uint8_t> bytes(head, head + std::strlen(head));
    bytes.insert(bytes.end(), data + 1, data + size);
    SniffSoundFormat(bytes.data(), bytes.size());
    if (auto decoder = OpenSoundDecoder(bytes.data(), bytes.size())) {
        std::vector<int16_t> out(4096 * std::max(decoder->channels(), 1));
        for (int i = 0; i < 64 && decoder->Read(out.data(), 4096) > 0; ++i) {}
        // Streamed music jumps to its loop points: back, past the end, before the start.
        const int64_t known = std::max<int64_t>(decoder->declaredFrames(), 0);
        for (int64_t frame : {known / 3, int64_t{data[size - 1]} * 977, known + 1, int64_t{-1}}) {
            decoder->Seek(frame);
            for (int i = 0; i < 4 && decoder->Read(out.data(), 4096) > 0; ++i) {}
        }
    }
    return 0;
}
