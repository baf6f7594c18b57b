// Cost of loading a save into the running game: a large game (200 pictures, a map of 1,000
// events, full databases) saved once, then loaded into the running game (checked, the game
// reset, databases, map and picture images read again) against reading the same file into its
// cache slot only.
#include "save/save_apply.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/graphics.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "save/save_files.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "game/game_loop.h"
#include "bench/ratio_report.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"

namespace {

using Clock = std::chrono::steady_clock;
// Picture i uses image i % kImages, so each of the 20 files serves ten pictures. kPictures and
// kEvents are also the counts the benchmark expects to find after each load.
constexpr int kPictures = 200, kEvents = 1000, kImages = 20, kRows = 5000;

// The game on disk and running in process, saved into slot 1.
struct LargeGame {
    // Members initialise in declaration order: `game` takes `folder`, and `ready` needs both, so
    // they must stay in this order. The process id keeps runs at the same time out of each other's
    // folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zant-bench-apply-" + std::to_string(getpid()));
    InProcessGame game{folder, 640, 480};
    // The chain stops at the first step that fails, leaving `ready` false for the benchmark to
    // report. The save comes last because it must capture the pictures shown in the started game.
    bool ready = WriteGame(folder.string(), Describe()) && WriteImages() && game.Start() && ShowPicturesAndSave();

    ~LargeGame() {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder, error);
    }

    static GameDescription Describe() {
        ResultWorld world = OneMapWorld(100, 100);
        for (int i = 0; i < kEvents; ++i) {
            MapEventDef event;
            event.eventId = i;
            event.name = "event " + std::to_string(i);
            // One event per tile, filling rows 0 to 9 of the 100 x 100 map: event 999 stands at
            // (99, 9).
            event.x = i % 100;
            event.y = i / 100;
            world.maps[0].first.map.events.push_back(event);
        }
        GameDescription description = ResultGame({}, "", world);
        description.commonEvents[0].trigger = 0x20;  // called only
        // Full databases: user and variable database with many rows of numbers and texts.
        DatabaseTypeDesc full{"table", {{"a"}, {"b"}, {"c", true}}, {}};
        // The values follow the column order: numbers for a and b, the text for c. With two such
        // types in each of two databases this makes 20,000 rows.
        full.rows.assign(kRows, DatabaseRowDesc{"row", {int32_t{1}, int32_t{2}, std::string("a row's text")}});
        description.databases[0] = DescribeDatabase({full, full});
        description.databases[1] = DescribeDatabase({full, full});
        return description;
    }
    static bool WriteImages() {
        const int image = CreateImage(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                SetImagePixel(image, x, y, 0xFF000000u | static_cast<uint32_t>(x * 4 << 8 | y * 4));
        bool ok = true;
        for (int i = 0; i < kImages; ++i)
            ok = ok && SaveImagePng(image, g_DataPath + "p" + std::to_string(i) + ".png") == 0;
        DeleteImage(image);
        return ok;
    }
    static bool ShowPicturesAndSave() {
        for (int i = 0; i < kPictures; ++i) {
            PictureShowArgs args;
            // A grid of 20 columns and 10 rows: the last picture, i = 199, gets x = 570 and y =
            // 360, within the 640 x 480 screen.
            args.x = i % 20 * 30, args.y = i / 20 * 40, args.angle = i, args.opacity = 200;
            args.source = "p" + std::to_string(i % kImages) + ".png";
            ShowPictureRange(i + 1, i + 1, args);
        }
        return SaveGame(1, kNumberedSavePrefix);
    }
};

// Made and removed by main, while the program's own records still live.
LargeGame* TheGame = nullptr;

void BM_ApplySaveAgainstReadingIt(benchmark::State& state) {
    LargeGame& game = *TheGame;
    if (!game.ready) {
        state.SkipWithError("the game could not be set up");
        return;
    }
    Clock::duration applied{}, read{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Emptying the cached slots counts as part of the read, so every iteration starts from the
        // file and not from the slot filled by the last one.
        g_SaveState.saveManager.Clear();
        if (!LoadSaveFile(1, false, kNumberedSavePrefix)) state.SkipWithError("the save was not read");
        const auto t1 = Clock::now();
        std::optional<SaveLoadRequest> load = CheckSaveForLoad(1, kNumberedSavePrefix);
        if (!load) {
            state.SkipWithError("the save was not checked");
            // SkipWithError does not leave a range-for loop by itself, and an empty `load` must
            // not be dereferenced below.
            break;
        }
        // The release of the running scene's graphics goes in as a callback, so ApplySaveLoad
        // decides when it happens. The check above is timed as part of applying too.
        ApplySaveLoad(*load, [&game] { ReleaseGameGraphics(*game.game.scene); });
        const auto t2 = Clock::now();
        read += t1 - t0;
        applied += t2 - t1;
        // Runs after t2, so it adds to neither sum; it catches a load that is fast because it
        // dropped pictures or events.
        if (g_ScreenState.pictureList.pictures.size() != kPictures ||
            g_WorldState.currentMap.events.size() != kEvents) {
            state.SkipWithError("the load lost records");
        }
    }
    state.counters["save_bytes"] = static_cast<double>(std::filesystem::file_size(game.folder / "Save/SaveData01.sav"));
    ReportRatio(state, RatioCounters{"apply_ns", "read_ns"}, applied, read, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ApplySaveAgainstReadingIt)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    {
        // Built here and not in the benchmark function, which the library may call several times
        // while it settles on an iteration count. The inner block destroys the game before
        // Shutdown.
        LargeGame game;
        TheGame = &game;
        benchmark::RunSpecifiedBenchmarks();
        TheGame = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
