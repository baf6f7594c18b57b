#include "save/save_apply.h"

#include <utility>

#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/input_switches.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/game_variables.h"
#include "interpreter/main_interpreter.h"
#include "save/save_file_format.h"
#include "save/save_manager.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/picture_list.h"
#include "screen/screen_transition.h"
#include "sound/sound_manager.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/load_messages.h"

std::optional<SaveLoadRequest> g_SaveLoadRequest;

namespace {

// Test play: common events edited since the start take effect with the load.
void ReloadCommonEvents() {
    g_AppendedCommonEventFiles.clear();
    g_CommonEventNameIndex.clear();
    if (g_CommonEventList.empty()) g_CommonEventList.emplace_back();
    if (LoadShown(LoadCommonEventFile(g_CommonEventList, "BasicData/CommonEvent.dat")) == kLoadFatal) {
        g_Runtime.request.EndOnError();
    }
    RebuildCommonEventNameIndex();
    PrecompileCommonEvents();
}

void ResetRunningGame(const std::function<void()>& releaseGraphics) {
    for (int kind : {0, 1}) g_SoundManager.Play(kind, -1, 0, 0, -1);
    // The report stays silent while the game is rebuilt: the running game is being replaced.
    g_Runtime.reloadMark = true;
    releaseGraphics();
    g_CurrentMap.Reset();
    SelectFontFaceByLanguage(g_FontCache);
    g_FontCache.Clear();
    LoadIconList();
    g_SystemState = Game_SystemState();
    RebuildMainInterpreter();
    g_Variables = Game_Variables();
    g_Player = Game_Player();
    g_VariableDatabase = Database();
    g_VariableDatabase.kind = 1;
    g_PictureList.Clear(true);
    if (g_IsTestPlay != 0) ReloadCommonEvents();
    g_SoundManager.seQueue.clear();
    if (LoadShown(LoadDatabases(false)) == kLoadFatal) g_Runtime.request.EndOnError();
    LinkDatabases();
}

// What the read records carry to the rest of the program.
void ApplyRecords() {
    RestoreKeyEnableSwitches(g_SystemState);
    g_CurrentMap.refreshPages = 1;
    if (!g_Player.shadowIndex.empty())
        g_Player.shadowIndex[0] = static_cast<uint8_t>(g_SystemState.heroShadowIndex & 0xFF);
    SetTransitionImage(g_Runtime.transition, g_SystemState.transitionImage, g_SystemState.transitionValue,
                       g_SystemState.transitionFlag);
    for (size_t i = 0; i < g_SystemState.fontFaceSlots.size(); ++i) {
        SetFontFaceSlot(static_cast<int>(i), g_SystemState.fontFaceSlots[i]);
    }
    if (g_IsTestPlay == 0) g_Runtime.windowTitleMode = -10;
}

}  // namespace

void ApplySaveLoad(SaveLoadRequest& request, const std::function<void()>& releaseGraphics) {
    const int32_t frameSkip = g_SystemState.frameSkipSetting;
    ResetRunningGame(releaseGraphics);
    ApplyFrameSkip(frameSkip);
    g_SaveBuffer = std::move(request.body);
    ReadSaveRecords({g_CurrentMap, g_SystemState, g_Variables, g_Player, g_PictureList, g_VariableDatabase,
                     g_InputReplay},
                    true);
    ApplyRecords();
    g_SaveBuffer.Release();
    g_SystemState.lastSaveSlot = request.slot;
    g_SaveManager.Clear();
}
