// A 640 x 480 Theora movie decoded and drawn once per game frame, against a memcpy of one frame
// measured in the same run (goal: at most 50 times); and its frames through the decoder process
// against the same decode in this process, timed in alternating batches: the ratio is what moving
// the movie decoder out of the player costs a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/movie.h"
#include "platform/movie_apart.h"
#include "tools/gamedata/movie_writer.h"
#include "bench/memcpy_reference.h"
#include "bench/ratio_report.h"
#include "decode/theora_movie.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kGameFrameMs = 1000.0 / 60;

// 60 frames at 60 a second of moving colour bands and a drifting disc: every game frame decodes
// a new movie frame, and every block of it changes.
std::vector<uint8_t> MovingBandsMovie() {
    MovieDescription d;
    d.width = kWidth, d.height = kHeight, d.frames = 60, d.framesPerSecondNumerator = 60;
    d.pixel = [](int f, int x, int y) -> uint32_t {
        const double t = f * 0.2;
        const bool disc = std::hypot(x - 320 - 200 * std::cos(t), y - 240 - 150 * std::sin(t)) < 80;
        const auto r = static_cast<uint32_t>(128 + 127 * std::sin(x * 0.03 + t));
        const auto g = static_cast<uint32_t>(128 + 127 * std::sin(y * 0.025 - t));
        return disc ? 0xF0F0F0u : (r << 16 | g << 8 | static_cast<uint32_t>((x + y + f * 8) & 255));
    };
    return TheoraMovieBytes(d);
}

// The movie's next game frame; the end starts it again, as a looping movie does.
void NextGameFrame(int movie) {
    AdvanceMovies(kGameFrameMs);
    if (IsMoviePlaying(movie) == 0) {
        SeekMovie(movie, 0);
        PlayMovie(movie);
    }
}

void BM_MovieFramePerGameFrame(benchmark::State& state) {
    StartGraphics(kWidth, kHeight);
    const std::vector<uint8_t> bytes = MovingBandsMovie();
    const int movie = LoadMovieFromMemory(bytes.data(), bytes.size());
    if (movie == -1) {
        state.SkipWithError("the movie does not load");
        return;
    }
    PlayMovie(movie);
    SetDrawTarget(GetBackScreen());
    MeasureFrameWork(state, kWidth, kHeight, [&] {
        NextGameFrame(movie);
        DrawImage(0, 0, movie, false);
    });
    ShutdownGraphics();
}
BENCHMARK(BM_MovieFramePerGameFrame)->Unit(benchmark::kMillisecond);

// Nanoseconds process `pid` (0: this one) has run, from the scheduler's count.
double RunNs(int pid) {
    std::ifstream in(pid > 0 ? "/proc/" + std::to_string(pid) + "/schedstat" : "/proc/self/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

// A frame a game frame through the decoder process (the request, the decode and conversion there,
// the frame through the arena into the image), against the same decode and conversion here. The
// wall-clock ratio counts the decoder's waits for a processor on a busy machine; the processor
// ratio counts the player's and the decoder's time against this process's.
void BM_MovieFrameThroughTheDecoder(benchmark::State& state) {
    StartGraphics(kWidth, kHeight);
    const std::vector<uint8_t> bytes = MovingBandsMovie();
    // The decoder's start is paid once, before the timing.
    const int movie = LoadMovieFromMemory(bytes.data(), bytes.size());
    TheoraMovie here(bytes.data(), bytes.size());
    std::string why;
    if (movie == -1 || !here.Open(why)) {
        state.SkipWithError("the movie does not load");
        return;
    }
    PlayMovie(movie);
    std::vector<uint32_t> frame(size_t{kWidth} * kHeight);
    int64_t next = 0;
    constexpr int kBatch = 8;
    using Clock = std::chrono::steady_clock;
    Clock::duration apart{}, inProcess{};
    double apartRunNs = 0, inProcessRunNs = 0, decoderRunNs = 0;
    int64_t frames = 0;
    const int decoder = MovieDecoderProcessForTests();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double startDecoderRun = RunNs(decoder);
        const double startRun = RunNs(0) + startDecoderRun;
        for (int i = 0; i < kBatch; ++i) NextGameFrame(movie);
        const Clock::time_point middle = Clock::now();
        const double middleRun = RunNs(0), middleDecoderRun = RunNs(decoder);
        apartRunNs += middleRun + middleDecoderRun - startRun;
        decoderRunNs += middleDecoderRun - startDecoderRun;
        for (int i = 0; i < kBatch; ++i) {
            next = next + 1 < here.Header().frames ? next + 1 : 0;
            here.DecodeTowards(next);
            here.ConvertRows(0, kHeight, frame.data());
        }
        const Clock::time_point end = Clock::now();
        inProcessRunNs += RunNs(0) - middleRun;
        benchmark::DoNotOptimize(frame.data());
        apart += middle - start;
        inProcess += end - middle;
        frames += kBatch;
    }
    ReportRatio(state, {"decoderProcessNs", "inProcessNs"}, apart, inProcess, static_cast<double>(frames));
    ReportRatio(state, "processorRatio", apartRunNs, inProcessRunNs);
    state.counters["decoderShare"] = apartRunNs > 0 ? decoderRunNs / apartRunNs : 0;
    ShutdownGraphics();
}
BENCHMARK(BM_MovieFrameThroughTheDecoder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
