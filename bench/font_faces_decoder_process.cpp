// The start's reading of a game's font files (the faces each holds, added to the game's set)
// with the faces read in the decoder process against the same reading in this process, timed in
// alternating batches: the ratio is what moving the reading out of the player costs a start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/font_face_client.h"
#include "platform/private_fonts.h"
#include "tools/gamedata/one_face_collection.h"
#include "tools/gamedata/windows_bitmap_font.h"
#include "bench/ratio_report.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLargeFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A few game fonts: a Windows bitmap font, and with `large` IPA Gothic alone and as a
// collection of two faces.
std::vector<std::string> WriteFonts(const fs::path& folder, bool large) {
    fs::create_directories(folder);
    std::vector<std::string> files;
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        files.push_back((folder / name).string());
    };
    write("own.fnt", WindowsBitmapFont("OwnBitmap"));
    if (large) {
        std::ifstream in(kLargeFont, std::ios::binary);
        const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        write("large.ttf", font);
        write("pair.ttc", OneFaceCollection(font, 2));
    }
    return files;
}

// One start's reading of `files`: the faces added, forgotten again at the end.
int64_t ReadFonts(const std::vector<std::string>& files) {
    int64_t added = 0;
    for (const std::string& file : files) added += AddPrivateFontFile(file);
    RemovePrivateFontFiles();
    return added;
}

void BM_FontFacesThroughTheDecoder(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("zant-bench-fonts-" + std::to_string(getpid()));
    const std::vector<std::string> files = WriteFonts(folder, state.range(0) != 0);
    // The decoder's start is paid once, before the timing.
    if (ReadFonts(files) != static_cast<int64_t>(files.size())) state.SkipWithError("a font was not read");
    constexpr int kBatch = 2;
    using Clock = std::chrono::steady_clock;
    Clock::duration apart{}, inProcess{};
    int64_t starts = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(ReadFonts(files));
        const Clock::time_point middle = Clock::now();
        ReadFontFacesHereForTests(true);
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(ReadFonts(files));
        ReadFontFacesHereForTests(false);
        const Clock::time_point end = Clock::now();
        apart += middle - start;
        inProcess += end - middle;
        starts += kBatch;
    }
    ReportRatio(state, {"decoderProcessNs", "inProcessNs"}, apart, inProcess, static_cast<double>(starts));
    fs::remove_all(folder);
}
// A bitmap font alone; with a large font alone and twice in a collection.
BENCHMARK(BM_FontFacesThroughTheDecoder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
