// A sound decoded through the decoder process (the open, each block asked for and copied out of
// the arena) against the same decode in this process, timed in alternating batches: the ratio is
// what moving the sound decoders out of the player costs. Music is read in the blocks a stream's
// window is filled with; an effect is opened and read whole, as a sound effect is held.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/decoder_connection.h"
#include "platform/owned_fd.h"
#include "platform/sound_apart.h"
#include "tools/gamedata/sound_writer.h"
#include "bench/alternating_batches.h"
#include "decode/sound_decode.h"

namespace {

// Every frame of `decoder`, in blocks of `blockFrames`; the count read.
int64_t ReadAll(SoundDecoder* decoder, int blockFrames) {
    if (!decoder) return -1;
    std::vector<int16_t> block(static_cast<size_t>(blockFrames) * 2);
    int64_t frames = 0;
    for (int got; (got = decoder->Read(block.data(), blockFrames)) > 0;) frames += got;
    benchmark::DoNotOptimize(block.data());
    return frames;
}

void BM_SoundThroughTheDecoder(benchmark::State& state) {
    const int seconds10 = static_cast<int>(state.range(0));  // tenths of a second
    const int frames = 48000 * seconds10 / 10;
    const int blockFrames = static_cast<int>(state.range(1));
    const std::vector<uint8_t> bytes = OggVorbisBytes(SineTone(440, 48000, frames, 0.3, 2), 48000, 2, {}, 0.4f);
    const auto file = std::make_shared<const OwnedFd>(SealedBytes(bytes.data(), bytes.size()));
    // The decoder's start is paid once, before the timing.
    if (ReadAll(OpenSoundApart(file).get(), blockFrames) !=
        ReadAll(OpenSoundDecoder(bytes.data(), bytes.size()).get(), blockFrames)) {
        state.SkipWithError("the decoder's length differs from this process's");
        return;
    }
    TimeInAlternatingBatches(
        state, {"decoderProcessNs", "inProcessNs"}, 4, [&] { ReadAll(OpenSoundApart(file).get(), blockFrames); },
        [&] { ReadAll(OpenSoundDecoder(bytes.data(), bytes.size()).get(), blockFrames); });
}
// An effect of half a second read as a held sound is (a second at a time), and ten seconds of
// music read as a stream's window is filled (8,192 frames at a time).
BENCHMARK(BM_SoundThroughTheDecoder)->Args({5, 48000})->Args({100, 8192})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
