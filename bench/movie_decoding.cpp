// A 640 x 480 Theora movie decoded and drawn once per game frame, against a memcpy of one frame
// measured in the same run (goal: at most 50 times).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/graphics.h"
#include "platform/movie.h"
#include "tools/gamedata/movie_writer.h"
#include "bench/memcpy_reference.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

void BM_MovieFramePerGameFrame(benchmark::State& state) {
    StartGraphics(kWidth, kHeight);
    // 60 frames at 60 a second of moving colour bands and a drifting disc: every game frame decodes
    // a new movie frame, and every block of it changes.
    MovieDescription d;
    d.width = kWidth, d.height = kHeight, d.frames = 60, d.framesPerSecondNumerator = 60;
    d.pixel = [](int f, int x, int y) -> uint32_t {
        const double t = f * 0.2;
        const bool disc = std::hypot(x - 320 - 200 * std::cos(t), y - 240 - 150 * std::sin(t)) < 80;
        const auto r = static_cast<uint32_t>(128 + 127 * std::sin(x * 0.03 + t));
        const auto g = static_cast<uint32_t>(128 + 127 * std::sin(y * 0.025 - t));
        return disc ? 0xF0F0F0u : (r << 16 | g << 8 | static_cast<uint32_t>((x + y + f * 8) & 255));
    };
    const std::vector<uint8_t> bytes = TheoraMovieBytes(d);
    const int movie = LoadMovieFromMemory(bytes.data(), bytes.size());
    if (movie == -1) {
        state.SkipWithError("the movie does not load");
        return;
    }
    PlayMovie(movie);
    SetDrawTarget(GetBackScreen());
    MeasureFrameWork(state, kWidth, kHeight, [&] {
        // The end starts it again, as a looping movie does.
        AdvanceMovies(1000.0 / 60);
        if (IsMoviePlaying(movie) == 0) {
            SeekMovie(movie, 0);
            PlayMovie(movie);
        }
        DrawImage(0, 0, movie, false);
    });
    ShutdownGraphics();
}
BENCHMARK(BM_MovieFramePerGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
