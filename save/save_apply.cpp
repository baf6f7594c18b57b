/*
 * Replaces the running game's state with the one held in a save body. The work goes in three
 * steps: the global records are rebuilt empty and the databases loaded again, the body is read
 * into those records through the shared save buffer, and values the records carry are then handed
 * to the fonts, the transition and the key switches. The order matters, because the reset would
 * wipe anything read or applied before it.
 */
#include "save/save_apply.h"

#include <utility>

#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/input_switches.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/load_messages.h"
#include "world/world_state.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "screen/screen_transition.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "save/save_file_format.h"
#include "save/save_manager.h"
#include "save/save_state.h"

namespace {

// Test play: common events edited since the start take effect with the load.
void ReloadCommonEvents() {
    g_DataState.appendedCommonEventFiles.clear();
    g_DataState.commonEventNameIndex.clear();
    // The loader is handed a list with at least one entry, even when no common events were held
    // before.
    if (g_DataState.commonEvents.empty()) g_DataState.commonEvents.emplace_back();
    if (LoadShown(LoadCommonEventFile(g_DataState.commonEvents, "BasicData/CommonEvent.dat")) == kLoadFatal) {
        g_CoreState.runtime.request.EndOnError();
    }
    // The name index was emptied above, so it is built again from the events just loaded.
    RebuildCommonEventNameIndex();
    PrecompileCommonEvents();
}

void ResetRunningGame(const std::function<void()>& releaseGraphics) {
    for (int kind : {0, 1}) g_SoundState.soundManager.Play(kind, -1, 0, 0, -1);
    // The report stays silent while the game is rebuilt: the running game is being replaced.
    g_CoreState.runtime.reloadMark = true;
    releaseGraphics();
    g_WorldState.currentMap.Reset();
    SelectFontFaceByLanguage(g_FontCache);
    g_FontCache.Clear();
    LoadIconList();
    // This also discards the frame-skip setting, which is why ApplySaveLoad copies it beforehand.
    g_CoreState.systemState = Game_SystemState();
    RebuildMainInterpreter();
    g_InterpreterState.variables = Game_Variables();
    g_WorldState.player = Game_Player();
    g_DataState.variableDatabase = Database();
    // The assignment above replaced the whole object, so its kind has to be set again.
    g_DataState.variableDatabase.kind = 1;
    g_ScreenState.pictureList.Clear(true);
    if (g_IsTestPlay != 0) ReloadCommonEvents();
    g_SoundState.soundManager.seQueue.clear();
    // A fatal result only requests the end: linking and the reading of the save still run in this
    // call.
    if (LoadShown(LoadDatabases(false)) == kLoadFatal) g_CoreState.runtime.request.EndOnError();
    LinkDatabases();
}

// What the read records carry to the rest of the program.
void ApplyRecords() {
    RestoreKeyEnableSwitches(g_CoreState.systemState);
    g_WorldState.currentMap.refreshPages = 1;
    // Only the low byte is kept: an index of 258 is stored as 2, and -1 as 255.
    if (!g_WorldState.player.shadowIndex.empty())
        g_WorldState.player.shadowIndex[0] = static_cast<uint8_t>(g_CoreState.systemState.heroShadowIndex & 0xFF);
    SetTransitionImage(g_CoreState.runtime.transition, g_CoreState.systemState.transitionImage,
                       g_CoreState.systemState.transitionValue, g_CoreState.systemState.transitionFlag);
    // Must follow the read, since the slots come from the loaded system state.
    for (size_t i = 0; i < g_CoreState.systemState.fontFaceSlots.size(); ++i) {
        SetFontFaceSlot(static_cast<int>(i), g_CoreState.systemState.fontFaceSlots[i]);
    }
    if (g_IsTestPlay == 0) g_CoreState.runtime.windowTitleMode = -10;
}

}  // namespace

void ApplySaveLoad(SaveLoadRequest& request, const std::function<void()>& releaseGraphics) {
    const int32_t frameSkip = g_CoreState.systemState.frameSkipSetting;
    ResetRunningGame(releaseGraphics);
    ApplyFrameSkip(frameSkip);
    // From here until the release below, a non-empty buffer makes FlushPendingSaveWrites return at
    // once, so no pending write replaces the bytes being read.
    g_SaveBuffer = std::move(request.body);
    ReadSaveRecords({g_WorldState.currentMap, g_CoreState.systemState, g_InterpreterState.variables,
                     g_WorldState.player, g_ScreenState.pictureList, g_DataState.variableDatabase,
                     g_CoreState.inputReplay},
                    true);
    ApplyRecords();
    g_SaveBuffer.Release();
    // Set after the reset and the read, both of which write the system state.
    g_CoreState.systemState.lastSaveSlot = request.slot;
    g_SaveState.saveManager.Clear();
}
