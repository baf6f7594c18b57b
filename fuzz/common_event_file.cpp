// CommonEvent.dat and appended common-event files from arbitrary bytes. The seed bytes of the
// data file stay, so the unscrambling and the byte sum run too.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/load_result.h"
#include "tools/gamedata/game_writer.h"
#include "fuzz/input_files.h"
#include "fuzz/writer_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    CommonEvent event;
    event.name = "seed";
    event.commands.push_back(MakeCommand({121, 2000001, 5, 0, 0}));
    AddSeedsToCorpus(*argc, *argv,
                     {CommonEventFileBytes({event}, ScrambledSeedForm()), CommonEventFileBytes({event}, FileForm())});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_LoadMessages.clear();  // the last input's reports: nobody is there to see them
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string appended = ScratchFolder() + ScratchFileName("common", ".common");
    std::ofstream(appended, std::ios::binary) << bytes;
    g_DataState.commonEvents = MakeCommonEventList();
    LoadAppendedCommonEvents(appended, 1);

    g_DataFolderName = ScratchFolder();
    const std::string name = ScratchFileName("common", ".dat");
    std::ofstream(g_DataFolderName + name, std::ios::binary) << bytes;
    std::vector<CommonEvent> list = MakeCommonEventList();
    (void)LoadCommonEventFile(list, name);
    // A file that failed its byte sum was renamed aside.
    std::error_code ignored;
    std::filesystem::remove(g_DataFolderName + name + ".broken", ignored);
    return 0;
}
