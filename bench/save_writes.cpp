// Cost of writing saves. A whole save of a large game (a 10,000-row variable database, 2,000
// string variables) written by WriteSaveFile, against writing the same bytes with one write(2)
// into a temporary file, fsync, rename and folder fsync; the flushes are measured apart. And
// one frame's 100 variable writes into 20 saves with the frame-end flush, against the 16.7 ms of
// a frame; the flush hands the files to the writer thread, whose time is shown apart as what a
// frame that waited for the disk would take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/process_settings.h"
#include "data/game_info.h"
#include "save/pending_save_writes.h"
#include "save/save_file_format.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"
#include "save/slot_variables.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct LargeGame {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zant-bench-save-" + std::to_string(getpid()));
    SaveSlot model;

    LargeGame() {
        std::filesystem::create_directories(folder / "Save");
        g_ExeFolder = folder.string() + "/";
        g_GameInfo.SetDefaults();
        g_GameInfo.Texts[0] = "Bench";
        DatabaseTypeTable table;
        table.slotKinds = {1000, 1001, 2000};
        DatabaseRow row;
        row.numbers = {1, 2};
        row.strings = {"a row's text"};
        table.rows.assign(10000, row);
        model.variableDb.types = {table};
        model.variables.stringVariables.assign(2000, std::string(40, 's'));
        model.variables.numberedSets.assign(1, std::vector<int32_t>(10000, 7));
    }
    ~LargeGame() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

LargeGame& Game() {
    static LargeGame game;
    return game;
}

// The reference: the same bytes in one write(2) and the rename; with `flush` the file and its
// folder are flushed to disk as a save's are.
void WriteOnce(const std::string& path, const std::vector<uint8_t>& bytes, bool flush) {
    const std::string temporary = path + ".reference";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    if (flush) ::fsync(fd);
    ::close(fd);
    std::rename(temporary.c_str(), path.c_str());
    if (flush) {
        const int folder = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(folder);
        ::close(folder);
    }
}

void BM_SaveWriteRatio(benchmark::State& state) {
    LargeGame& game = Game();
    const std::string path = game.folder.string() + "/Save/SaveData01.sav";
    const SaveFilePath file{path, SaveKeyOf(path)};
    SaveSlot& slot = g_SaveState.saveManager.Slot(file.key);
    slot = game.model;
    Clock::duration build{}, save{}, reference{}, unflushed{};
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::vector<uint8_t> image = BuildSaveImage(slot);
        const auto t1 = Clock::now();
        if (!WriteSaveFile(SaveWriteMode::SaveCommand, file, slot)) state.SkipWithError("the save was not written");
        const auto t2 = Clock::now();
        WriteOnce(game.folder.string() + "/Save/reference.sav", image, true);
        const auto t3 = Clock::now();
        WriteOnce(game.folder.string() + "/Save/reference.sav", image, false);
        const auto t4 = Clock::now();
        build += t1 - t0;
        save += t2 - t1;
        reference += t3 - t2;
        unflushed += t4 - t3;
        bytes = image.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["save_ms"] = Milliseconds(save) / n;
    state.counters["write_flush_rename_ms"] = Milliseconds(reference) / n;
    state.counters["flush_ms"] = (Milliseconds(reference) - Milliseconds(unflushed)) / n;
    state.counters["image_build_ms"] = Milliseconds(build) / n;
    state.counters["ratio"] = Milliseconds(save) / Milliseconds(reference);
    state.counters["ratio_unflushed"] =
        (Milliseconds(save) - Milliseconds(reference) + Milliseconds(unflushed)) / Milliseconds(unflushed);
}
BENCHMARK(BM_SaveWriteRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 100 variable writes spread over 20 cached saves of the large game, then the frame-end flush.
void BM_HundredVariableWritesIntoTwentySaves(benchmark::State& state) {
    LargeGame& game = Game();
    for (int slot = 1; slot <= 20; ++slot) {
        const SaveFilePath path = MakeSaveFilePath(slot, kNumberedSavePrefix);
        SaveSlot& cached = g_SaveState.saveManager.Slot(path.key);
        cached = game.model;
        WriteSaveFile(SaveWriteMode::FrameEndFlush, path, cached);
    }
    WaitForSaveWrites();
    Clock::duration frame{}, disk{};
    int32_t value = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int write = 0; write < 100; ++write) {
            WriteSaveSlotVariable(1 + write % 20, 2000000 + write, ++value, kNumberedSavePrefix);
        }
        FlushPendingSaveWrites();
        const auto t1 = Clock::now();
        // Not the frame's: the writer thread's time, which a frame that waited would have taken.
        WaitForSaveWrites();
        frame += t1 - t0;
        disk += Clock::now() - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double ms = Milliseconds(frame) / n;
    state.counters["frame_ms"] = ms;
    state.counters["frames_of_16.7ms"] = ms / (1000.0 / 60.0);
    state.counters["waited_frames_of_16.7ms"] = (ms + Milliseconds(disk) / n) / (1000.0 / 60.0);
}
BENCHMARK(BM_HundredVariableWritesIntoTwentySaves)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
BENCHMARK_MAIN();
