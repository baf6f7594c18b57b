// Game.dat from arbitrary bytes (it has no byte sum, so every input reaches the parser).
#include <cstdint>
#include <fstream>
#include <string>

#include "data/game_info.h"
#include "data/load_result.h"
#include "fuzz/input_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_LoadMessages.clear();  // the last input's reports: nobody is there to see them
    const std::string path = ScratchFolder() + ScratchFileName("game", ".dat");
    std::ofstream(path, std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
    g_GameInfo.SetDefaults();
    LoadGameDat(path, false);
    return 0;
}
