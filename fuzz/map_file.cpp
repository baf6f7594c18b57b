// Map files from arbitrary bytes: the reader must refuse or read them without touching memory
// outside the file. The seed bytes are cleared, since a byte-sum mismatch ends the program.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/process_settings.h"
#include "data/map_file.h"

namespace {
// Parallel fuzzing jobs must not share their scratch file.
const std::string& ThreadTag() {
    static const std::string tag = std::to_string(std::random_device{}());
    return tag;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t at : {0, 3, 9}) {
        if (at < bytes.size()) bytes[at] = 0;
    }
    DataPath = std::filesystem::temp_directory_path().string() + "/";
    const std::string name = "zant_fuzz_map_" + ThreadTag() + ".mps";
    std::ofstream(DataPath + name, std::ios::binary) << bytes;
    MapData map;
    map.Load(name);
    return 0;
}
