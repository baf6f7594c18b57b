// A 20-minute Ogg Vorbis BGM (48 kHz stereo) played from its compressed bytes: the memory each
// stream takes against the song decoded whole, and the time one second of it takes to decode and
// mix against the same second mixed from sound held decoded, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <malloc.h>

#include "platform/sound.h"
#include "tools/gamedata/sound_writer.h"
#include "bench/ratio_report.h"

namespace {

constexpr int kRate = 48000;
constexpr int kSongSeconds = 20 * 60;
constexpr int kPlaySeconds = 30;
constexpr int kDuplicates = 16;

// Two tones a fifth apart, swelling, so that the encoder has some music to code.
std::vector<int16_t> Song(int seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds) * kRate * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double swell = 0.5 + 0.4 * std::sin(2 * M_PI * t / 7);
        samples[i * 2] = static_cast<int16_t>(9000 * swell * std::sin(2 * M_PI * 220 * t));
        samples[i * 2 + 1] = static_cast<int16_t>(9000 * swell * std::sin(2 * M_PI * 330 * t));
    }
    return samples;
}

const std::vector<uint8_t>& SongBytes() {
    static const std::vector<uint8_t> bytes = OggVorbisBytes(Song(kSongSeconds), kRate, 2, {}, 0.3f);
    return bytes;
}

// Bytes the process has allocated (the decoder libraries' own included); resident pages would
// hide allocations that reuse memory freed before.
int64_t AllocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// Seconds of steady-clock time `frames` game frames of sound take.
double PlayFrames(int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) AdvanceSoundFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StreamTwentyMinuteOgg(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // game-frame mixing: decoding runs in the timed frames
    const std::vector<uint8_t>& ogg = SongBytes();
    const std::vector<uint8_t> held = WavBytes(Song(kPlaySeconds), kRate, 2);
    OpenSoundOutput();
    double streamedSeconds = 0, heldSeconds = 0;
    int64_t firstBytes = 0, duplicateBytes = 0;
    for (auto _ : state) {
        const int64_t before = AllocatedBytes();
        const int sound = CreateSoundFromMemory(ogg.data(), ogg.size(), false);
        if (GetSoundLengthMs(sound) < kSongSeconds * 1000 - 100) state.SkipWithError("not the whole song");
        firstBytes = AllocatedBytes() - before;
        std::vector<int> copies;
        for (int d = 0; d < kDuplicates; ++d) copies.push_back(DuplicateSound(sound));
        duplicateBytes = (AllocatedBytes() - before - firstBytes) / kDuplicates;
        for (int copy : copies) DeleteSound(copy);
        SetSoundPositionMs(sound, 600000);  // from the middle: a seek, then steady decoding
        PlaySound(sound, true, false);
        streamedSeconds += PlayFrames(kPlaySeconds * 60);
        if (std::abs(GetSoundPositionMs(sound) - 600000 - kPlaySeconds * 1000) > 20)
            state.SkipWithError("did not play");
        DeleteSound(sound);

        const int reference = CreateSoundFromMemory(held.data(), held.size(), true);
        PlaySound(reference, true, true);
        heldSeconds += PlayFrames(kPlaySeconds * 60);
        DeleteSound(reference);
    }
    const double rounds = static_cast<double>(state.iterations());
    const double decodedBytes = static_cast<double>(kSongSeconds) * kRate * 2 * 2;
    state.counters["ogg_MiB"] = ogg.size() / 1048576.0;
    state.counters["decoded_MiB"] = decodedBytes / 1048576.0;
    state.counters["first_stream_MiB"] = firstBytes / 1048576.0;  // the bytes' copy, one decoder, one window
    state.counters["each_more_stream_KiB"] = duplicateBytes / 1024.0;
    ReportRatio(state, "memory_x_decoded", static_cast<double>(firstBytes), decodedBytes);
    state.counters["cpu_percent_per_stream"] = 100 * streamedSeconds / rounds / kPlaySeconds;
    ReportRatio(state, "x_held", streamedSeconds, heldSeconds);
    CloseSoundOutput();
}

}  // namespace

BENCHMARK(BM_StreamTwentyMinuteOgg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
