// Feeds arbitrary bytes to the "Game.ini" reader, served from memory through the file layer.
#include "core/game_ini.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "fuzz/input_files.h"

namespace {
std::vector<uint8_t> fileBytes;
const std::string kPath = "fuzz/Game.ini";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fileBytes.assign(data, data + size);
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_ExeFolder = "fuzz/";
        ServeFilesFromMemory({{kPath, &fileBytes}});
    }
    ReadGameIni();
    return 0;
}
