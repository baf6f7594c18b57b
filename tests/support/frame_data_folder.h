#pragma once
// A frame test's world: the screen settings, started graphics, fresh game records on map 1 and a
// data folder of its own in a temporary folder; all put back when the scope ends.
#include <filesystem>
#include <string>

#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/temp_folder.h"

class FrameDataFolder {
public:
    FrameDataFolder(int width, int height, int tileSize) : exeFolder_(g_ExeFolder), dataPath_(g_DataPath) {
        SetFrameScreen(width, height, tileSize);
        started_ = StartGraphics(width, height) == 0;
        StartFreshFrame();
        g_ExeFolder = temp_.path().string() + "/";
        SetGameFolder(g_ExeFolder);
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(temp_.path() / "Data");
    }
    ~FrameDataFolder() {
        ReleaseCachedGraphics();
        EndFreshFrame();
        ShutdownGraphics();
        g_ExeFolder = exeFolder_;
        SetGameFolder(g_ExeFolder);
        g_DataPath = dataPath_;
        screen_.Restore();
    }
    FrameDataFolder(const FrameDataFolder&) = delete;
    FrameDataFolder& operator=(const FrameDataFolder&) = delete;

    bool started() const { return started_; }
    const std::filesystem::path& path() const { return temp_.path(); }
    // What the error reports of the run said.
    std::string Log() const { return ReadFileText(temp_.path() / "Game_ErrorLog.txt"); }

private:
    SavedFrameScreen screen_;
    std::string exeFolder_, dataPath_;
    TempFolder temp_;
    bool started_ = false;
};
