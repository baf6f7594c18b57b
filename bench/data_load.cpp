// Cold load of a generated game (200 maps, 10,000 database rows, common events, tilesets) as a
// ratio to reading the same files' bytes from disk in the same run. Both sides read every file
// whole through the file layer; the load side also unscrambles, checks and parses them. A map
// page's commands are checked at load but read when the page is first used, and their texts kept
// in the game's code page until first read: using every page of every map once after the load
// (reading its commands and their texts) is reported as a ratio of its own.
// The raw read comes first in each pass, right after the previous pass's data was freed: it reads
// faster when the loader used less memory, so a loader that saves memory gains less in the ratio
// than in its own time (the bench's manual time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/map_file.h"
#include "data/tileset.h"
#include "tools/gamedata/game_writer.h"
#include "bench/ratio_report.h"

namespace {

constexpr int kMaps = 200;

MapData BenchMap(int number) {
    MapData map;
    map.settings.name = "マップ" + std::to_string(number);
    map.settings.width = 40;
    map.settings.height = 30;
    for (MapLayer& layer : map.layers) layer = MapLayer(40, 30, number);
    for (int e = 0; e < 20; ++e) {
        MapEventDef event;
        event.eventId = e;
        event.name = "イベント" + std::to_string(e);
        event.x = e;
        event.y = e % 30;
        EventPage page;
        page.graphicFile = "CharaChip/npc.png";
        for (int c = 0; c < 12; ++c) {
            page.commands.push_back(MakeCommand({101}, {"こんにちは、旅の方。ここは村です。"}));
            page.commands.push_back(MakeCommand({121, 1000000 + c, 0, c, 0x100}));
        }
        event.pages = {page, page};
        map.events.push_back(event);
    }
    return map;
}

DatabaseTypeDesc BenchType(const std::string& name, int rows) {
    DatabaseTypeDesc type;
    type.name = name;
    type.fields = {{"名前", true}, {"値1"}, {"値2"}, {"値3"}, {"説明", true}};
    for (int r = 0; r < rows; ++r) {
        type.rows.push_back({"行" + std::to_string(r),
                             {std::string("アイテム") + std::to_string(r), r, r * 2, r * 3, std::string("説明文")}});
    }
    return type;
}

std::vector<std::string> WriteBenchGame(const std::string& folder) {
    GameDescription game;
    game.form.utf8 = false;
    game.form.scrambled = true;
    game.form.seeds = {12, 34, 56};
    for (int c = 0; c < 100; ++c) {
        CommonEvent event;
        event.name = "コモン" + std::to_string(c);
        for (int i = 0; i < 30; ++i) event.commands.push_back(MakeCommand({101}, {"共通の処理です"}));
        game.commonEvents.push_back(event);
    }
    std::vector<DatabaseTypeDesc> user, variable, system;
    for (int t = 0; t < 10; ++t) user.push_back(BenchType("ユーザー" + std::to_string(t), 600));
    for (int t = 0; t < 5; ++t) variable.push_back(BenchType("変数" + std::to_string(t), 400));
    for (int t = 0; t < 10; ++t) system.push_back(BenchType("システム" + std::to_string(t), 200));
    game.databases[0] = DescribeDatabase(user);
    game.databases[1] = DescribeDatabase(variable);
    game.databases[2] = DescribeDatabase(system);
    for (DatabaseFiles& files : game.databases) files.form = game.form;
    for (int t = 0; t < 8; ++t) {
        Tileset tileset;
        tileset.name = "タイル" + std::to_string(t);
        game.tilesets.tilesets.push_back(tileset);
    }
    game.tilesets.form = game.form;
    std::vector<std::string> mapNames;
    for (int m = 0; m < kMaps; ++m) {
        MapFileDescription map;
        map.fileName = "MapData/Map" + std::to_string(m) + ".mps";
        map.form = game.form;
        map.map = BenchMap(m);
        game.maps.push_back(map);
        mapNames.push_back(map.fileName);
    }
    WriteGame(folder, game);
    return mapNames;
}

void BM_ColdLoadAgainstRawRead(benchmark::State& state) {
    const std::string folder = (std::filesystem::temp_directory_path() / "zant_bench_data_load").string();
    std::filesystem::remove_all(folder);
    const std::vector<std::string> mapNames = WriteBenchGame(folder);
    g_DataFolderName = folder + "/Data/";
    g_DataPath = g_DataFolderName;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(g_DataPath)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    int64_t bytes = 0;
    int64_t mapsLoaded = 0;
    int64_t databaseRows = 0;
    double readSeconds = 0, loadSeconds = 0, firstUseSeconds = 0;
    int64_t textBytes = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // The previous pass's data is freed and the empty records made before the clock starts:
        // only reading and parsing are measured, as the raw read measures only reading.
        g_DataState.systemDatabase = Database();
        g_DataState.userDatabase = Database();
        g_DataState.variableDatabase = Database();
        std::vector<MapData> maps(mapNames.size());
        std::vector<CommonEvent> events = MakeCommonEventList();
        std::vector<Tileset> tilesets = MakeTilesetList();

        auto start = Clock::now();
        std::vector<uint8_t> buffer;
        for (const std::string& file : files) {
            ReadWholeGameFile(file, buffer);
            bytes += static_cast<int64_t>(buffer.size());
            benchmark::DoNotOptimize(buffer.data());
        }
        auto middle = Clock::now();
        LoadGameDat(g_DataPath + "BasicData/Game.dat", false);
        const bool loaded = LoadDatabases(false) == kLoadRead &&
                            LoadCommonEventFile(events, "BasicData/CommonEvent.dat") == kLoadRead &&
                            LoadTilesetFile(tilesets) == kLoadRead;
        if (!loaded) {
            state.SkipWithError("the game's data did not load");
            break;
        }
        for (size_t m = 0; m < maps.size(); ++m) {
            mapsLoaded += maps[m].Load(mapNames[m]) ? 1 : 0;
            benchmark::DoNotOptimize(maps[m].events.data());
        }
        auto end = Clock::now();
        // Pages are read when first used, their texts converted when first read: what that costs
        // once for every page of every map is reported beside the load.
        for (const MapData& map : maps) {
            for (const MapEventDef& event : map.events) {
                for (const EventPage& page : event.pages) {
                    for (const EventCommand& command : page.commands) {
                        for (std::string_view text : command.texts) textBytes += static_cast<int64_t>(text.size());
                    }
                }
            }
        }
        firstUseSeconds += std::chrono::duration<double>(Clock::now() - end).count();
        readSeconds += std::chrono::duration<double>(middle - start).count();
        loadSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
        for (const Database* db :
             {&g_DataState.userDatabase, &g_DataState.variableDatabase, &g_DataState.systemDatabase}) {
            for (const DatabaseTypeTable& type : db->types) databaseRows += static_cast<int64_t>(type.rows.size());
        }
    }
    state.SetBytesProcessed(bytes);
    ReportRatio(state, "load_to_read_ratio", loadSeconds, readSeconds);
    ReportRatio(state, "first_use_to_read_ratio", firstUseSeconds, readSeconds);
    state.counters["text_bytes_per_pass"] = static_cast<double>(textBytes) / static_cast<double>(state.iterations());
    // A load that silently failed would make the figure meaningless.
    state.counters["maps_loaded_per_pass"] = static_cast<double>(mapsLoaded) / static_cast<double>(state.iterations());
    state.counters["database_rows_per_pass"] =
        static_cast<double>(databaseRows) / static_cast<double>(state.iterations());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ColdLoadAgainstRawRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
