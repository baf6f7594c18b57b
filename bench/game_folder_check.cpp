// Cost of the game-folder check that every file write and event-command read passes, against a
// plain prefix compare of the same path strings measured in the same run. The "ratio" counter is
// check time / compare time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "bench/ratio_report.h"

namespace {

namespace fs = std::filesystem;

// A game folder with a sub-folder, a link inside it and a link out, and the paths a game asks for.
struct GameFolder {
    fs::path root;
    std::vector<std::string> paths;
    GameFolder() {
        root = fs::temp_directory_path() / ("zant-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(root / "game" / "Data" / "BasicData");
        fs::create_directories(root / "outside");
        std::ofstream(root / "game" / "Data" / "BasicData" / "Game.dat") << "x";
        fs::create_directory_symlink("Data", root / "game" / "Alias");
        fs::create_directory_symlink(root / "outside", root / "game" / "Out");
        g_ExeFolder = (root / "game").string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        SetGameFolder(g_ExeFolder);  // as the player installs it: checked beneath the folder's handle
        for (const char* name : {"Game.ini", "Data/BasicData/Game.dat", "Save/SaveData01.sav", "Alias/BasicData/x.txt",
                                 "Out/diary.txt", "result.txt"}) {
            paths.push_back(g_ExeFolder + name);
        }
    }
    ~GameFolder() {
        SetGameFolder("");
        std::error_code error;
        fs::remove_all(root, error);
    }
};

// One folder for both benchmarks: the game folder installed is a single one.
const GameFolder& TheGameFolder() {
    static const GameFolder folder;
    return folder;
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0;
}

void BM_IsInsideGameFolder(benchmark::State& state) {
    const GameFolder& folder = TheGameFolder();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsInsideGameFolder(folder.paths[i]));
        i = (i + 1) % folder.paths.size();
    }
}
BENCHMARK(BM_IsInsideGameFolder);

// Both measured in alternating batches inside one benchmark, so the ratio sees the same machine state.
void BM_CheckRatio(benchmark::State& state) {
    const GameFolder& folder = TheGameFolder();
    constexpr int kBatch = 256;
    using Clock = std::chrono::steady_clock;
    Clock::duration checkTime{}, compareTime{};
    const size_t count = folder.paths.size();
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int n = 0; n < kBatch; ++n) benchmark::DoNotOptimize(IsInsideGameFolder(folder.paths[n % count]));
        auto t1 = Clock::now();
        for (int n = 0; n < kBatch; ++n)
            benchmark::DoNotOptimize(StartsWithFolder(folder.paths[n % count], g_ExeFolder));
        auto t2 = Clock::now();
        checkTime += t1 - t0;
        compareTime += t2 - t1;
    }
    ReportRatio(state, {"check_ns", "compare_ns"}, checkTime, compareTime,
                static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_CheckRatio);

}  // namespace

BENCHMARK_MAIN();
