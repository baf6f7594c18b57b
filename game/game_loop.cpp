#include "game/game_loop.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/debug_text.h"
#include "core/execution_point.h"
#include "devtools/debug_window.h"
#include "game/game_main.h"
#include "core/game_font_files.h"
#include "core/game_ini.h"
#include "core/command_tokens.h"
#include "core/game_runtime.h"
#include "game/game_scene.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/input_replay.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "game/startup_title.h"
#include "data/archive_reader.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/tileset.h"
#include "i18n/message_dictionary.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/main_interpreter.h"
#include "interpreter/system_values.h"
#include "net/download.h"
#include "platform/program_start.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "save/pending_save_writes.h"
#include "save/save_apply.h"
#include "save/save_manager.h"
#include "save/save_writer.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/picture_list.h"
#include "screen/screen_mask.h"
#include "screen/screen_transition.h"
#include "sound/midi_synth.h"
#include "sound/sound_manager.h"
#include "sound/spare_sound_slots.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/load_messages.h"

namespace {

bool firstPass = true;

// Re-reads what a reset must re-read and replaces every long-lived game object by a fresh one,
// so that nothing of the previous run is left behind.
void Reinitialise(GameScene& scene) {
    ReleaseGameGraphics(scene);

    // 2-4: Game.dat again and the settings taken from it.
    if (LoadShown(LoadGameDat(g_ExeFolder + g_DataFolderName + "BasicData/" + "Game.dat", false)) == 0) {
        LoadShown(LoadGameDat(g_ExeFolder + "Game.dat", true));
    }
    if (!g_GameInfo.SystemLanguageName.empty() && g_GameInfo.SystemLanguageName != "Japanese") g_UiLanguage = 1;
    g_PictureDrawMode = g_GameInfo.Options[18];
    g_KeepRunningInactive = g_GameInfo.Options[19];
    SetKeepRunningInactive(g_KeepRunningInactive != 0);
    SetMouseCursorVisible(g_SystemState.mouseCursorShown != 0);

    // 5-6: common events.
    g_CommonEventNameIndex.clear();
    g_AppendedCommonEventFiles.clear();
    g_CommonEventList = MakeCommonEventList();
    // The game cannot run without its common events; the loader has said why.
    if (LoadShown(LoadCommonEventFile(g_CommonEventList, "BasicData/CommonEvent.dat")) != kLoadRead) ShutdownAndExit(1);
    RebuildCommonEventNameIndex();
    SetStartupWindowTitle(2);

    // 7: sound.
    for (int kind = 0; kind < 3; ++kind) g_SoundManager.Play(kind, -1, 0, 0, -1);
    for (int i = 0; i < 3; ++i) g_SoundManager.UpdateFade();
    DeleteAllSounds();
    g_SoundManager = SoundManager();
    g_SoundManager.ResizeTables();
    g_SoundManager.UpdateFade();

    // 8-9: frame flag and input replay.
    g_LoadedThisFrame = 0;
    if (g_ReplayPlaying == 0) {
        g_InputReplay = InputReplay();
    } else {
        g_InputReplay.RestoreStartSeed();
    }

    // 10-11: databases (already loaded by the start-up on the first pass outside test play).
    if (!(firstPass && g_IsTestPlay == 0)) StopOnFatalLoad(LoadDatabases(false));
    firstPass = false;
    SelectFontFaceByLanguage(g_FontCache);
    LoadIconList();
    MakeTransitionScreens(g_Runtime);

    // 12: rebuild by value, then what the fresh objects take from the game's data.
    ResetGameObjects();
    ResetSpareSoundSlots(g_Runtime);
    StopOnFatalLoad(g_VariableDatabase.LoadFiles("BasicData/CDataBase"));
    g_Player.SetGraphic(g_GameInfo.Texts[7]);
    for (int id = 1; id <= 4; ++id) SetSystemValue(g_Variables, id, -1);
    g_Player.ApplySystemSettings();
    g_SystemState.frameSkipSetting = g_FrameSkip;
    ApplyFrameSkip(g_FrameSkip);

    // 13: the game starts at the system database's start position.
    g_Runtime.scene = 1;
    g_CurrentMap.mapId = -1;
    g_Runtime.pendingTransfer = 0;
    g_Runtime.transferMap = g_SystemDatabase.ReadNumber(7, 0, 0);
    g_Runtime.transferX = g_SystemDatabase.ReadNumber(7, 0, 1) * 2;
    g_Runtime.transferY = g_SystemDatabase.ReadNumber(7, 0, 2) * 2;
    MakeTransitionScreens(g_Runtime);

    // 14-18: tilesets, links, precompiled common events, the main interpreter.
    StopOnFatalLoad(LoadTilesetFile(g_CurrentMap.tilesets));
    if (g_IsTestPlay == 1) {
        LinkDatabases();
        g_Runtime.windowTitleMode = 1;
    } else {
        g_Runtime.windowTitleMode = -10;
    }
    SetStartupWindowTitle(3);
    PrecompileCommonEvents();
    SetStartupWindowTitle(4);
    g_MainInterpreter.Reset(1);
    ConnectDatabases();
}

}  // namespace

void ResetGameObjects() {
    // A request of the game that ends here must not land in the next one.
    EndDownloads();
    // Variable writes into saves made in the frame that reset the game still reach their files,
    // before the next game reads them.
    FlushPendingSaveWrites();
    WaitForSaveWrites();
    g_Runtime = Game_Runtime();
    g_VariableDatabase = Database();
    g_VariableDatabase.kind = 1;
    g_Variables = Game_Variables();
    g_SystemState = Game_SystemState();
    RebuildMainInterpreter();
    g_Player = Game_Player();
    g_CurrentMap = CurrentMap();
    g_PictureList = Game_PictureList();
    ResetInputState();
    g_SaveManager = SaveManager();
    g_SaveLoadRequest.reset();
    // A read past a database's end outside any command (a start map that did not load) belongs
    // to the game that ended; the next one's first command must not be blamed for it.
    g_DatabaseOutOfRangeFlag = 0;
    // Likewise an error outside any command must not name the last event the previous game ran.
    ResetExecutionPoint();
    g_Variables.systemState = &g_SystemState;
    ConnectDatabases();
}

void ReleaseGameGraphics(GameScene& scene) {
    // A reset can come while the screen filters draw elsewhere; that screen is released below.
    SetDrawTarget(GetBackScreen());
    ReleaseCachedGraphics();
    DeleteAllImages();
    g_ScreenMask.Clear();
    MakeTransitionScreens(g_Runtime);
    g_PictureList.Clear(true);
    scene.ReloadWindowImages();
}

void RunGame(GameScene& scene) {
    for (;;) {
        Reinitialise(scene);
        for (;;) {
            if (ProcessMessages() != 0) return;
            scene.RunScene(g_Runtime.scene);
            if (g_Runtime.scene == 0) {
                g_Runtime.reloadMark = true;
                break;
            }
            if (g_Runtime.scene == -1) return;
        }
    }
}

namespace {

void ReleaseGameResources() {
    if (g_DebugWindowOpen) CloseDebugWindow();
    EndDownloads();
    for (const std::string& path : g_PreloadedArchives) ReleaseArchive(path);
    g_PreloadedArchives.clear();
    DeleteMaskScreen();
    DeleteAllImages();
    DeleteAllFontHandles();
    DeleteAllSounds();
    if (g_MidiEnabled == 1) MidiClearList();
}

void ShutDownPlatformParts() {
    UnregisterPrivateFonts();
    ShutdownGraphics();
    ShutdownPlatform();
}

// Every way out of the process passes here first: the frame's variable writes reach their files,
// failures are reported, and the writer thread is gone before exit() runs the destructors of the
// globals it reads.
void FinishGameFiles() {
    FlushPendingSaveWrites();
    FinishSaveWrites();
}

}  // namespace

void ShutdownAndExit(int status) {
    FinishGameFiles();
    ReleaseGameResources();
    // A start refused before "Game.ini" was read must not overwrite the player's settings.
    if (g_GameIniLoaded) WriteGameIni(0, g_SystemState.frameSkipSetting);
    WaitMilliseconds(100);
    ShutDownPlatformParts();
    // A map that could not be loaded ended the game: the caller must not take that for success.
    std::exit(status != 0 ? status : (g_CurrentMap.loadFailed ? 1 : 0));
}

void StopOnFatalLoad(int32_t loadResult) {
    ShowLoadMessages();
    if (loadResult == kLoadFatal) ShutdownAndExit(1);
}

void RestartProgram() {
    FinishGameFiles();
    if (g_DebugWindowOpen) CloseDebugWindow();
    EndDownloads();
    DeleteMaskScreen();
    DeleteAllImages();
    DeleteAllFontHandles();
    DeleteAllSounds();
    ShutdownGraphics();
    ShutdownPlatform();
    if (g_GameIniLoaded) WriteGameIni(0, g_SystemState.frameSkipSetting);
    UnregisterPrivateFonts();
    std::vector<std::string> arguments = {g_ExeFolder};
    for (const std::string& token : ScanCommandTokens(g_CommandLine)) {
        if (!token.empty()) arguments.push_back(token);  // the scan pads its fixed count with empties
    }
    // The new program runs on after this one has exited; if it cannot start, this one ends anyway.
    StartThisProgram(arguments);
    std::exit(0);
}
