#pragma once

#include <filesystem>
#include <string>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"

// Starts a w x h screen for picture benchmarks over a data folder of their own in the temporary
// folder, with default game information, a fresh system state and an empty picture list.
inline void StartPictureBenchScreen(const std::string& folderName, int w, int h) {
    const std::string folder = (std::filesystem::temp_directory_path() / folderName).string() + "/";
    std::filesystem::create_directories(folder + "Data");
    g_ExeFolder = folder;
    g_DataPath = folder + "Data/";
    g_ScreenWidth = w;
    g_ScreenHeight = h;
    g_ScreenScale = 1;
    g_UpdateDivider = 1;
    StartGraphics(w, h);
    g_GameInfo.SetDefaults();
    g_CoreState.systemState = Game_SystemState();
    g_ScreenState.pictureList = Game_PictureList();
}
