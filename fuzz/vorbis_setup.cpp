// A Vorbis setup header of arbitrary bytes inside a real Ogg Vorbis stream (pages whose checksums
// hold, which mutations of a whole file never keep): our read of the setup, and for what it
// passes, libvorbis's own through the sound decoder, which builds every book. The first byte picks
// the channel count (bit 0: one or two, bit 2: three) and whether the setup's stream is the second
// link of a chain after a link of another rate and channel count (bit 1). Seeds are libvorbisenc's
// own setups, alone and chained.
#include "decode/vorbis_setup.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/gamedata/sound_writer.h"
#include "fuzz/writer_seeds.h"
#include "decode/sound_decode.h"

namespace {

constexpr int kRate = 44100;

int ChannelsOf(uint8_t first) { return first & 4 ? 3 : (first & 1) + 1; }

}  // namespace

// libvorbisfile loses what it read of a chain (a link's headers, the list of serial numbers)
// when a later link fails to open: the library's leak, on damaged input only. The libraries are
// built without frame pointers, so their frames are all a report shows.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\nleak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t first : {0, 1, 2, 3, 6}) {
        for (float quality : {-0.1f, 0.5f, 1.0f}) {
            std::vector<uint8_t> seed = {first};
            const std::vector<uint8_t> setup = VorbisSetupHeader(kRate, ChannelsOf(first), quality);
            seed.insert(seed.end(), setup.begin(), setup.end());
            seeds.push_back(seed);
        }
    }
    AddSeedsToCorpus(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int channels = ChannelsOf(data[0]);
    const std::vector<uint8_t> setup(data + 1, data + size);
    if (!VorbisSetupIsSound(setup.data(), setup.size(), channels)) return 0;
    std::vector<VorbisLinkDescription> links;
    if (data[0] & 2)
        links.push_back({std::vector<int16_t>(512 * (3 - channels % 2), 0), 22050, 3 - channels % 2, {}, {}});
    links.push_back({std::vector<int16_t>(1024 * channels, 0), kRate, channels, {}, setup});
    const std::vector<uint8_t> file = ChainedOggVorbisBytes(links);
    if (auto decoder = OpenSoundDecoder(file.data(), file.size())) {
        std::vector<int16_t> out(4096 * 2);
        for (int i = 0; i < 4 && decoder->Read(out.data(), 4096) > 0; ++i) {}
    }
    return 0;
}
