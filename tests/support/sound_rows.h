#pragma once
// Sound tests in one process: a system database whose BGM, BGS and SE types hold `rows` rows
// plus the ten spare rows, and a data folder in a temporary folder for the sound files.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "sound/spare_sound_slots.h"
#include "tools/gamedata/byte_writer.h"
#include "tests/support/temp_folder.h"

class SoundRows {
public:
    explicit SoundRows(int rows = 10) : savedFolder_(g_DataFolderName), savedPath_(g_DataPath) {
        g_DataFolderName = folder_.path().string() + "/Data/";
        g_DataPath = g_DataFolderName;
        // The sound files are the game's own: reached beneath this folder's handle.
        SetGameFolder(folder_.path().string());
        DatabaseTypeTable type;
        type.slotKinds = {2000, 1000, 1001, 1002};
        DatabaseRow row;
        row.numbers = {0, 0, 0};
        row.strings = {std::string()};
        type.rows.assign(rows + 10, row);
        if (g_DataState.systemDatabase.types.size() < 4) g_DataState.systemDatabase.types.resize(4);
        for (int t = 1; t <= 3; ++t) g_DataState.systemDatabase.types[t] = type;
        ResetSpareSoundSlots(g_CoreState.runtime.spareSound);
        g_SoundMode = 3;
    }
    ~SoundRows() {
        g_DataFolderName = savedFolder_;
        g_DataPath = savedPath_;
        SetGameFolder(g_ExeFolder);
    }
    // Row `index` of the kind's type (0 BGM, 1 BGS, 2 SE) names `file` (and writes it when given).
    void Set(int kind, int index, const std::string& file, int volume = 0, int pitch = 0, int loop = 0) {
        g_DataState.systemDatabase.WriteString(kind + 1, index, 0, file);
        g_DataState.systemDatabase.WriteNumber(kind + 1, index, 1, volume);
        g_DataState.systemDatabase.WriteNumber(kind + 1, index, 2, pitch);
        g_DataState.systemDatabase.WriteNumber(kind + 1, index, 3, loop);
    }
    void Write(const std::string& file, const std::vector<uint8_t>& bytes) const {
        WriteBytesToFile(g_DataFolderName + file, bytes);
    }

private:
    TempFolder folder_;
    std::string savedFolder_, savedPath_;
};
