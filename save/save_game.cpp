/*
 * Takes a snapshot of the running game into the cached slot of the named file and has
 * WriteSaveFile put that slot on disk. The copies are made before the disk is touched, so when the
 * write fails the cache already holds the new state.
 */
#include "save/save_game.h"

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"

bool SaveGame(int32_t slotNumber, const std::string& prefixOrName) {
    if (g_ReplayPlaying != 0) return true;
    // With slot 0 the text is the whole file name, so it is tested before any slot is touched.
    // Outside test play the refusal shows only in the false result.
    if (slotNumber == 0 &&
        (prefixOrName.find(':') != std::string::npos || prefixOrName.find("..") != std::string::npos)) {
        if (g_IsTestPlay != 0) {
            ShowErrorBox(true,
                         TranslateMessageUtf8(
                             L"[セーブ処理] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                         TranslateMessageUtf8(L"ゲームフォルダ外部にはファイル出力できません。"),
                         DescribeExecutionPoint());
        }
        return false;
    }
    const SaveFilePath path = MakeSaveFilePath(slotNumber, prefixOrName);
    SaveSlot& slot = g_SaveState.saveManager.Slot(path.key);
    // The slot's input recording is not among these copies; it stays as the slot had it.
    slot.variables = g_InterpreterState.variables;
    slot.state = g_CoreState.systemState;
    slot.map = g_WorldState.currentMap;
    slot.party = g_WorldState.player;
    slot.pictures = g_ScreenState.pictureList;
    slot.variableDb = g_DataState.variableDatabase;
    // The variable store was just assigned from the running game's, so it is tied again to
    // slot.state, which its system values must come from.
    slot.Relink();
    // After the copy: the slot keeps the value from before this save.
    g_CoreState.systemState.lastSaveSlot = slotNumber;
    return WriteSaveFile(SaveWriteMode::SaveCommand, path, slot);
}
