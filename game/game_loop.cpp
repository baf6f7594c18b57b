#include "game/game_loop.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/program_start.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/game_font_files.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/archive_reader.h"
#include "data/data_state.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/tileset.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/system_values.h"
#include "world/load_messages.h"
#include "world/world_state.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/screen_mask.h"
#include "screen/screen_state.h"
#include "screen/screen_transition.h"
#include "sound/midi_synth.h"
#include "sound/spare_sound_slots.h"
#include "devtools/debug_window.h"
#include "net/download.h"
#include "save/pending_save_writes.h"
#include "save/save_state.h"
#include "save/save_writer.h"
#include "game/game_main.h"
#include "game/game_scene.h"
#include "game/startup_title.h"

namespace {

bool firstPass = true;

// Game.dat again and the settings and font faces taken from it.
void ReloadGameDat() {
    if (LoadShown(LoadGameDat(g_ExeFolder + g_DataFolderName + "BasicData/" + "Game.dat", false)) == 0) {
        LoadShown(LoadGameDat(g_ExeFolder + "Game.dat", true));
    }
    if (!g_GameInfo.SystemLanguageName.empty() && g_GameInfo.SystemLanguageName != "Japanese") g_UiLanguage = 1;
    g_PictureDrawMode = g_GameInfo.Options[18];
    g_KeepRunningInactive = g_GameInfo.Options[19];
    SetKeepRunningInactive(g_KeepRunningInactive != 0);
    // The state record is still the ending game's: the cursor stays as that game left it, and
    // the interface face the font choice writes into it goes with the reset.
    SetMouseCursorVisible(g_CoreState.systemState.mouseCursorShown != 0);
    SelectFontFaceByLanguage(g_FontCache);
}

// Before the layers' resets: the fresh variable store is sized for the game's common events.
void ReloadCommonEvents() {
    g_DataState.commonEventNameIndex.clear();
    g_DataState.appendedCommonEventFiles.clear();
    g_DataState.commonEvents = MakeCommonEventList();
    // The game cannot run without its common events; the loader has said why.
    if (LoadShown(LoadCommonEventFile(g_DataState.commonEvents, "BasicData/CommonEvent.dat")) != kLoadRead) {
        ShutdownAndExit(1);
    }
    RebuildCommonEventNameIndex();
    SetStartupWindowTitle(2);
}

// The user and system databases (already read by the start-up on the first pass outside test
// play). Before the layers' resets: the fresh variable store is sized from the system database,
// which the author may have changed since the game that ends read it.
void ReloadDatabases() {
    if (!(firstPass && g_IsTestPlay == 0)) {
        StopOnFatalLoad(LoadDatabases(false));
        ConnectDatabases();
    }
    firstPass = false;
}

// The icons, and the transition screens of the fresh run-time record.
void ReloadIconsAndScreens() {
    LoadIconList();
    MakeTransitionScreens(g_CoreState.runtime);
}

// The variable database read into a fresh record, whatever the database reload left there.
void ReloadVariableDatabase() {
    g_DataState.variableDatabase = MakeDatabaseOfKind(1);
    ConnectDatabases();
    StopOnFatalLoad(g_DataState.variableDatabase.LoadFiles("BasicData/CDataBase"));
}

// What the fresh records take from the game's data and the player's settings.
void ApplyStartSettings() {
    ResetSpareSoundSlots(g_CoreState.runtime.spareSound);
    g_WorldState.player.SetGraphic(g_GameInfo.Texts[7]);
    for (int id = 1; id <= 4; ++id) SetSystemValue(g_InterpreterState.variables, id, -1);
    g_WorldState.player.ApplySystemSettings();
    ApplyFrameSkip(g_FrameSkip);
}

// The game starts at the system database's start position.
void PlaceAtStartPosition() {
    g_CoreState.runtime.request.Run();
    g_WorldState.currentMap.mapId = -1;
    g_CoreState.runtime.request.StartAt(g_DataState.systemDatabase.ReadNumber(7, 0, 0),
                                        g_DataState.systemDatabase.ReadNumber(7, 0, 1) * 2,
                                        g_DataState.systemDatabase.ReadNumber(7, 0, 2) * 2);
    MakeTransitionScreens(g_CoreState.runtime);
}

void ReloadTilesets() {
    StopOnFatalLoad(LoadTilesetFile(g_WorldState.currentMap.tilesets));
    if (g_IsTestPlay == 1) {
        LinkDatabases();
        g_CoreState.runtime.windowTitleMode = 1;
    } else {
        g_CoreState.runtime.windowTitleMode = -10;
    }
    SetStartupWindowTitle(3);
}

void StartMainInterpreter() {
    PrecompileCommonEvents();
    SetStartupWindowTitle(4);
    g_InterpreterState.mainInterpreter.Reset(1);
    ConnectDatabases();
}

// Only a reset starts the mask afresh: a load keeps what the game drew into it.
void StartMaskAfresh() {
    g_ScreenMask.Clear();
    CreateMaskScreen();
}

// A reset of the game: the previous run's graphics go and its data files are read again, every
// layer's state starts fresh, then what the game's data fills in is read again.
void Reinitialise(GameScene& scene) {
    ReleaseGameGraphics(scene);
    StartMaskAfresh();
    ReloadGameDat();
    ReloadCommonEvents();
    EndRunningGame();
    ReloadDatabases();
    ResetEveryLayer();
    ReloadIconsAndScreens();
    ReloadVariableDatabase();
    ApplyStartSettings();
    PlaceAtStartPosition();
    ReloadTilesets();
    StartMainInterpreter();
}

}  // namespace

void EndRunningGame() {
    // A request of the game that ends here must not land in the next one.
    EndDownloads();
    // Variable writes into saves made in the frame that reset the game still reach their files,
    // before the next game reads them.
    FlushPendingSaveWrites();
    WaitForSaveWrites();
    // A cancelled input writes into its variable, which may be a database cell: before the
    // databases are read again.
    CloseEveryStringInput();
}

void ResetGameObjects() {
    EndRunningGame();
    ResetEveryLayer();
}

void ReleaseGameGraphics(GameScene& scene) {
    // A reset can come while the screen filters draw elsewhere; that screen is released below.
    SetDrawTarget(GetBackScreen());
    ReleaseCachedGraphics();
    DeleteAllImages();
    MakeTransitionScreens(g_CoreState.runtime);
    g_ScreenState.pictureList.Clear(true);
    scene.ReloadWindowImages();
    SetMaskUse(false);
}

void RunGame(GameScene& scene) {
    for (;;) {
        Reinitialise(scene);
        for (;;) {
            if (ProcessMessages() != 0) return;
            if (g_CoreState.runtime.request.Running()) scene.RunFrameLoop();
            if (g_CoreState.runtime.request.Resetting()) {
                g_CoreState.runtime.reloadMark = true;
                break;
            }
            if (g_CoreState.runtime.request.Quitting()) return;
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
    if (g_GameIniLoaded) WriteGameIni(0, g_CoreState.systemState.frameSkipSetting);
    WaitMilliseconds(100);
    ShutDownPlatformParts();
    // A map that could not be loaded ended the game: the caller must not take that for success.
    std::exit(status != 0 ? status : (g_WorldState.currentMap.loadFailed ? 1 : 0));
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
    if (g_GameIniLoaded) WriteGameIni(0, g_CoreState.systemState.frameSkipSetting);
    UnregisterPrivateFonts();
    // The new program runs on after this one has exited; if it cannot start, this one ends anyway.
    // Its arguments are this one's as received: no folder name is split or cut on the way, and
    // no code changes the current folder that a relative game folder is found from.
    StartThisProgram(g_CommandLine);
    std::exit(0);
}
