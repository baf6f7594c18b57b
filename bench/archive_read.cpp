// Reading every member of a 100 MB archive, resident and on disk, as a ratio to memcpy of the
// same bytes timed in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "data/archive_reader.h"
#include "tools/gamedata/archive_writer.h"
#include "bench/ratio_report.h"

namespace {

// Both benchmarks read one archive, generated on first use in a temporary folder and deleted when
// the process ends. ReadAll preloads it for the resident case only, then in each iteration times a
// memcpy followed by a read of the members in the order they were written. The two sums give the
// ratio, while the benchmark's own time counts the reading alone.
constexpr size_t kMembers = 100;
constexpr size_t kMemberSize = 1 << 20;  // 100 members of 1 MiB, about 100 MB

struct BenchArchive {
    std::string folder;
    std::vector<std::string> paths;
    BenchArchive() {
        folder = (std::filesystem::temp_directory_path() / ("zant-bench-" + std::to_string(std::random_device{}())))
                     .string();
        std::filesystem::create_directories(folder);
        std::vector<ArchiveMemberSpec> members(kMembers);
        std::mt19937 random(1);
        for (size_t i = 0; i < kMembers; ++i) {
            members[i].path = "Folder" + std::to_string(i % 7) + "/member" + std::to_string(i) + ".bin";
            members[i].data.resize(kMemberSize);
            for (auto& b : members[i].data) b = static_cast<uint8_t>(random());
            // These paths lead through a Data folder that is not created here; the members are
            // written to Data.zant beside it, under the part of the path after Data/.
            paths.push_back(folder + "/Data/" + members[i].path);
        }
        ArchiveWriteOptions options;
        options.coding = ArchiveCoding::Plain;  // game data in archives is mostly already-compressed media
        WriteArchiveFile(folder + "/Data.zant", members, options);
    }
    ~BenchArchive() {
        CloseAllArchives();
        // With an error_code, remove_all reports a failure instead of throwing out of the
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

BenchArchive& Archive() {
    static BenchArchive archive;
    return archive;
}

void ReadAll(benchmark::State& state, bool resident) {
    BenchArchive& archive = Archive();
    // Both benchmarks share the process and the file, so the on-disk run must not start with the
    // archive the resident run preloaded.
    CloseAllArchives();
    SetArchiveKeyText(nullptr);
    if (resident && PreloadArchive(archive.folder + "/Data.zant") != 0) {
        state.SkipWithError("preload failed");
        return;
    }
    // Filling both vectors here touches their memory before the clock starts, so the first memcpy
    // does not pay for new pages.
    std::vector<uint8_t> source(kMemberSize * kMembers, 1), target(kMemberSize * kMembers);
    double readSeconds = 0, copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
        auto copied = Clock::now();
        size_t offset = 0;
        for (const std::string& path : archive.paths) {
            const int handle = OpenArchiveMember(path);
            // Members are laid end to end: after two full reads the offset is 2 x 1048576 =
            // 2097152. The total must reach 104857600, the size of target, or the pass counts as
            // short.
            offset += static_cast<size_t>(ReadArchiveMember(target.data() + offset, 1, kMemberSize, handle));
            CloseArchiveMember(handle);
        }
        benchmark::ClobberMemory();
        auto read = Clock::now();
        if (offset != target.size()) state.SkipWithError("short read");
        const double readTime = std::chrono::duration<double>(read - copied).count();
        copySeconds += std::chrono::duration<double>(copied - start).count();
        readSeconds += readTime;
        state.SetIterationTime(readTime);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemberSize * kMembers));
    ReportRatio(state, "ratio_to_memcpy", readSeconds, copySeconds);
}

void BM_ReadResidentArchive(benchmark::State& state) { ReadAll(state, true); }
void BM_ReadArchiveOnDisk(benchmark::State& state) { ReadAll(state, false); }

}  // namespace

BENCHMARK(BM_ReadResidentArchive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchiveOnDisk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
