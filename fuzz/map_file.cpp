// Map files from arbitrary bytes: the reader must refuse or read them without touching memory
// outside the file. The seed bytes stay, so the unscrambling and the byte sum run too.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/process_settings.h"
#include "data/map_file.h"
#include "fuzz/program_end_guard.h"
#include "fuzz/writer_seeds.h"
#include "tools/gamedata/game_writer.h"

namespace {
// Parallel fuzzing jobs must not share their scratch file.
const std::string& ThreadTag() {
    static const std::string tag = std::to_string(std::random_device{}());
    return tag;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    MapData map;
    map.settings.width = 2;
    map.settings.height = 2;
    for (MapLayer& layer : map.layers) layer = MapLayer(2, 2);
    MapEventDef event;
    event.eventId = 1;
    event.pages[0].commands = {MakeCommand({121, 2000001, 5, 0, 0})};
    map.events.push_back(event);
    AddSeedsToCorpus(*argc, *argv, {MapFileBytes(map, ScrambledSeedForm()), MapFileBytes(map, FileForm())});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    DataPath = std::filesystem::temp_directory_path().string() + "/";
    const std::string name = "zant_fuzz_map_" + ThreadTag() + ".mps";
    std::ofstream(DataPath + name, std::ios::binary) << bytes;
    MapData map;
    RunUntilProgramEnd([&] { map.Load(name); });
    // A file that failed its byte sum was renamed aside.
    std::error_code ignored;
    std::filesystem::remove(DataPath + name + ".broken", ignored);
    return 0;
}
