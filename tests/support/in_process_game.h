#pragma once
// A game written on disk and started in process as the start-up starts it (its Game.dat,
// databases, common events, tilesets and first map), with the scene that runs its frames;
// the folders and screen settings are put back when it ends. Header-only, as fresh_frame.h.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/load_result.h"
#include "data/tileset.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/load_messages.h"
#include "world/world_state.h"
#include "screen/screen_transition.h"
#include "game/game_loop.h"
#include "game/game_scene.h"
#include "tests/support/fresh_frame.h"

class InProcessGame {
public:
    // The game's folder (the executable's folder of the run); graphics on a screen of this size.
    InProcessGame(const std::filesystem::path& folder, int width, int height) {
        SetFrameScreen(width, height, 16);
        started_ = StartGraphics(width, height) == 0;
        g_ExeFolder = folder.string() + "/";
        SetGameFolder(g_ExeFolder);
        g_DataFolderName = g_ExeFolder + "Data/";
        g_DataPath = g_DataFolderName;
        StartFreshFrame();
    }
    ~InProcessGame() {
        scene.reset();
        g_DataState.commonEvents.clear();
        g_DataState.commonEventNameIndex.clear();
        // The cached tiles and chips end with the graphics: the next game must load its own.
        ReleaseCachedGraphics();
        EndFreshFrame();
        ShutdownGraphics();
        screen_.Restore();
        g_ExeFolder = saved_[0];
        SetGameFolder(g_ExeFolder);
        g_DataFolderName = saved_[1];
        g_DataPath = saved_[2];
        g_GameInfo.SetDefaults();
    }
    InProcessGame(const InProcessGame&) = delete;
    InProcessGame& operator=(const InProcessGame&) = delete;

    // Fresh game records, the written game loaded, its common events ready to start and its first
    // map entered. False when a file
    // of the game does not load.
    bool Start() {
        scene.reset();
        StartFreshFrame();
        if (!started_ || LoadShown(LoadGameDat(g_DataPath + "BasicData/Game.dat", false)) != 1) return false;
        if (LoadShown(LoadDatabases(false)) != kLoadRead) return false;
        g_DataState.commonEvents = MakeCommonEventList();
        if (LoadShown(LoadCommonEventFile(g_DataState.commonEvents, "BasicData/CommonEvent.dat")) != kLoadRead)
            return false;
        RebuildCommonEventNameIndex();
        // The records again, sized by the game's databases and common events.
        ResetGameObjects();
        // The scene loads its window images before the game runs, where a missing one is not
        // reported, as the player's start does.
        scene = std::make_unique<GameScene>();
        g_CoreState.runtime.request.scene = SceneState::Run;
        MakeTransitionScreens(g_CoreState.runtime);
        if (LoadShown(g_DataState.variableDatabase.LoadFiles("BasicData/CDataBase")) != kLoadRead) return false;
        g_WorldState.currentMap = CurrentMap();
        g_WorldState.currentMap.tilesets = MakeTilesetList();
        if (LoadShown(LoadTilesetFile(g_WorldState.currentMap.tilesets)) != kLoadRead ||
            !g_WorldState.currentMap.Load(0))
            return false;
        PrecompileCommonEvents();
        g_InterpreterState.mainInterpreter.Reset(1);
        scene->RebuildSprites();
        return true;
    }
    // Frames with their draw pass.
    void DrawnFrames(int count) {
        for (int i = 0; i < count; ++i) {
            scene->pacing.drawThisFrame = true;
            scene->Frame();
        }
    }

    std::unique_ptr<GameScene> scene;

private:
    SavedFrameScreen screen_;
    std::string saved_[3] = {g_ExeFolder, g_DataFolderName, g_DataPath};
    bool started_ = false;
};
