// CommonEvent.dat and appended common-event files from arbitrary bytes. The seed bytes of the
// data file are cleared, since a byte-sum mismatch ends the program.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/process_settings.h"
#include "data/common_event.h"

namespace {
// Parallel fuzzing jobs must not share their scratch file.
const std::string& ThreadTag() {
    static const std::string tag = std::to_string(std::random_device{}());
    return tag;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string appended =
        std::filesystem::temp_directory_path().string() + "/zant_fuzz_common_" + ThreadTag() + ".common";
    std::ofstream(appended, std::ios::binary) << bytes;
    CommonEventList = MakeCommonEventList();
    LoadAppendedCommonEvents(appended, 1);

    for (size_t at : {0, 3, 9}) {
        if (at < bytes.size()) bytes[at] = 0;
    }
    DataFolderName = std::filesystem::temp_directory_path().string() + "/";
    const std::string name = "zant_fuzz_common_" + ThreadTag() + ".dat";
    std::ofstream(DataFolderName + name, std::ios::binary) << bytes;
    std::vector<CommonEvent> list = MakeCommonEventList();
    LoadCommonEventFile(list, name);
    return 0;
}
