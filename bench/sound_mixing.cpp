// Mixing 32 voices with pitch and volume for one second of output, against a plain loop that
// sums 32 buffers of the same length with a constant gain, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/sound.h"
#include "tools/gamedata/sound_writer.h"
#include "bench/ratio_report.h"

namespace {

constexpr int kVoices = 32;
constexpr int kFrames = kSoundOutputRate;  // one second

double PlainSumNanoseconds() {
    std::vector<std::vector<float>> inputs(kVoices, std::vector<float>(kFrames * 2, 0.25f));
    std::vector<float> out(kFrames * 2);
    double best = 1e300;
    for (int round = 0; round < 10; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::fill(out.begin(), out.end(), 0.0f);
        for (const auto& input : inputs) {
            for (int i = 0; i < kFrames * 2; ++i) out[i] += input[i] * 0.7f;
        }
        benchmark::DoNotOptimize(out.data());
        best =
            std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_MixVoices(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // game-frame mixing, no device
    OpenSoundOutput();
    const std::vector<uint8_t> wav = WavBytes(SineTone(440, 44100, 44100 * 2, 0.2, 2), 44100, 2);
    const int sound = CreateSoundFromMemory(wav.data(), wav.size(), true);
    for (int v = 0; v < kVoices; ++v) {
        const int voice = DuplicateSound(sound);
        SetSoundFrequency(voice, 30000 + v * 1000);
        SetSoundVolume(voice, 100 + v * 4);
        PlaySound(voice, true, true);
    }
    const double reference = PlainSumNanoseconds();
    // The best second, like the reference: on a shared machine an average mostly measures the others.
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames / kSamplesPerGameFrame; ++frame) AdvanceSoundFrame();
        best =
            std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    ReportRatio(state, "x_plain_sum", best, reference);
    state.counters["plain_sum_ms"] = reference / 1e6;
    CloseSoundOutput();
}

}  // namespace

BENCHMARK(BM_MixVoices)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
