// Feeds arbitrary bytes to the tileset loader, served from memory through the file layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "data/load_result.h"
#include "data/tileset.h"
#include "tools/gamedata/tileset_writer.h"
#include "fuzz/input_files.h"
#include "fuzz/writer_seeds.h"

namespace {
// The file layer is handed this vector's address once, so each input refills the same object
// instead of making a new one.
std::vector<uint8_t> fileBytes;
const std::string kPath = "fuzz/BasicData/TileSetData.dat";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    TilesetFile file;
    file.form = ScrambledSeedForm();
    Tileset tileset;
    tileset.name = "seed";
    tileset.tileTags.assign(8, 1);
    tileset.tileFlags.assign(8, 2);
    file.tilesets = {tileset};
    std::vector<std::vector<uint8_t>> seeds = {TilesetFileBytes(file)};
    // The second seed keeps the scrambled form but holds no tilesets, so mutations also start from
    // an empty list.
    file.tilesets.clear();
    seeds.push_back(TilesetFileBytes(file));
    AddSeedsToCorpus(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_LoadMessages.clear();  // the last input's reports: nobody is there to see them
    fileBytes.assign(data, data + size);
    // Later inputs skip the registration, since refilling fileBytes is enough to change what is
    // served.
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_DataPath = "fuzz/";
        ServeFilesFromMemory({{kPath, &fileBytes}});
    }
    // Starting from a new list keeps one input's tilesets out of the next load.
    std::vector<Tileset> list = MakeTilesetList();
    (void)LoadTilesetFile(list);
    return 0;
}
