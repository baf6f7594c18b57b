// Game.dat from arbitrary bytes (it has no byte sum, so every input reaches the parser).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "data/game_info.h"
#include "data/load_result.h"

namespace {
// Parallel fuzzing jobs must not share their scratch file.
const std::string& ThreadTag() {
    static const std::string tag = std::to_string(std::random_device{}());
    return tag;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_LoadMessages.clear();  // the last input's reports: nobody is there to see them
    const std::string path =
        std::filesystem::temp_directory_path().string() + "/zant_fuzz_game_" + ThreadTag() + ".dat";
    std::ofstream(path, std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
    g_GameInfo.SetDefaults();
    LoadGameDat(path, false);
    return 0;
}
