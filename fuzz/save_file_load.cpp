// Feeds whole save files to LoadSaveFile, as a save menu reads them: the file and the game's
// variable database are served from memory through the file layer, so nothing is renamed on
// disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "core/process_settings.h"
#include "core/save_buffer.h"
#include "data/game_info.h"
#include "save/save_file_format.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "tools/gamedata/database_writer.h"
#include "fuzz/input_files.h"
#include "fuzz/writer_seeds.h"

namespace {

const std::string kGameFolder = "/fuzz-game/";
const std::string kSavePath = kGameFolder + "f.sav";
std::vector<uint8_t> saveBytes;
std::vector<uint8_t> datBytes;
std::vector<uint8_t> projectBytes;

DatabaseFiles VariableDatabase() {
    return DescribeDatabase(
        {DatabaseTypeDesc{"type", {{"number"}, {"text", true}}, {{"row", {7, std::string("seven")}}}}});
}

void ServeGameFromMemory() {
    g_ExeFolder = kGameFolder;
    g_DataFolderName = kGameFolder + "Data/";
    const std::string dat = g_DataFolderName + "BasicData/CDataBase.dat";
    const std::string project = g_DataFolderName + "BasicData/CDataBase.project";
    ServeFilesFromMemory({{kSavePath, &saveBytes}, {dat, &datBytes}, {project, &projectBytes}});
    g_GameInfo.SetDefaults();
    g_GameInfo.Texts[0] = "Quest";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const DatabaseFiles files = VariableDatabase();
    datBytes = DatabaseDatBytes(files);
    projectBytes = DatabaseProjectBytes(files);
    ServeGameFromMemory();
    SaveSlot slot;
    slot.variableDb.types = files.types;
    slot.variables.SetNumber(2000000 + 1, 5, &slot.variableDb);
    slot.variables.SetString(3000000 + 1, &slot.variableDb, "text");
    AddSeedsToCorpus(*argc, *argv, {BuildSaveImage(slot)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    saveBytes.assign(data, data + size);
    g_SaveState.saveManager = SaveManager();
    LoadSaveFile(0, false, "f.sav");
    // The buffer is given up on every path.
    if (!g_SaveBuffer.data.empty()) __builtin_trap();
    g_SaveBuffer.Release();
    DeleteAllImages();
    return 0;
}
