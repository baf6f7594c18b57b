#pragma once
// Makes a folder the game folder for one test: files there are the player's own (it may rename a
// damaged one), files elsewhere are not.
#include <filesystem>
#include <string>

#include "platform/file_layer.h"
#include "core/process_settings.h"

class GameFolderScope {
public:
    explicit GameFolderScope(const std::filesystem::path& folder) : saved_(g_ExeFolder) {
        g_ExeFolder = folder.string() + "/";
        SetGameFolder(g_ExeFolder);
    }
    ~GameFolderScope() {
        g_ExeFolder = saved_;
        SetGameFolder(saved_);
    }
    GameFolderScope(const GameFolderScope&) = delete;
    GameFolderScope& operator=(const GameFolderScope&) = delete;

private:
    std::string saved_;
};
