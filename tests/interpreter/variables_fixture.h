#pragma once
// A small game for the variable store: two common events, a system database whose types
// 14-23 size the numbered sets, user and variable databases with one number/number/text type,
// and an error log in a temporary game folder so that reports can be read back.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/character_properties.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "save/save_state.h"
#include "../support/temp_folder.h"

// A type with item 0 and 1 numbers and item 2 a text, `rows` rows.
inline DatabaseTypeTable MakeCellType(int rows) {
    DatabaseTypeTable table;
    table.slotKinds = {1000, 1001, 2000};
    DatabaseRow row;
    row.numbers = {0, 0};
    row.strings = {std::string()};
    table.rows.assign(static_cast<size_t>(rows), row);
    return table;
}

class VariableStoreTest : public testing::Test {
protected:
    TempFolder folder;

    void SetUp() override {
        g_ExeFolder = folder.path().string() + "/";
        SetGameFolder(g_ExeFolder);
        g_IsTestPlay = 0;
        g_TileSize = 16;
        g_ScreenScale = 1;
        g_ScreenWidth = 640;
        g_ScreenHeight = 480;
        g_GameInfo.SetDefaults();
        g_GameInfo.Values[15] = 320;
        ResetEveryLayer();
        g_CoreState.runtime.request.scene = SceneState::Run;  // reports are shown only while the game runs
        g_WorldState.currentMap.mapId = 4;
        g_WorldState.player.followers.resize(2);
        g_DataState.commonEvents.assign(2, CommonEvent());

        g_DataState.systemDatabase = Database();
        g_DataState.systemDatabase.kind = 2;
        g_DataState.systemDatabase.types.assign(24, MakeCellType(1));
        g_DataState.systemDatabase.types[14] = MakeCellType(100);  // normal variables
        g_DataState.systemDatabase.types[17] = MakeCellType(5);    // spare set 3
        g_DataState.systemDatabase.types[23] = MakeCellType(0);    // spare set 9: no storage
        g_DataState.userDatabase = Database();
        g_DataState.userDatabase.kind = 0;
        g_DataState.userDatabase.types.assign(4, MakeCellType(10));
        g_DataState.variableDatabase.types.assign(2, MakeCellType(3));
        ConnectDatabases();
        g_InterpreterState.variables = Game_Variables();
    }

    void TearDown() override {
        ResetEveryLayer();   // before the graphics stop: the records may hold images
        ShutdownGraphics();  // the error report draws into a back screen it starts on demand
        g_ExeFolder.clear();
        SetGameFolder("");
    }

    // Everything reported since the last call.
    std::string TakeErrorLog() {
        std::string log = ReadFileText(folder.file("Game_ErrorLog.txt"));
        std::filesystem::remove(folder.file("Game_ErrorLog.txt"));
        return log;
    }
};
