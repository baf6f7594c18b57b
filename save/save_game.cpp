#include "save/save_game.h"

#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/process_settings.h"
#include "data/database.h"
#include "i18n/message_dictionary.h"
#include "interpreter/game_variables.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "screen/picture_list.h"
#include "world/current_map.h"
#include "world/game_player.h"

bool SaveGame(int32_t slotNumber, const std::string& prefixOrName) {
    if (g_ReplayPlaying != 0) return true;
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
    SaveSlot& slot = g_SaveManager.Slot(path.key);
    slot.variables = g_Variables;
    slot.state = g_SystemState;
    slot.map = g_CurrentMap;
    slot.party = g_Player;
    slot.pictures = g_PictureList;
    slot.variableDb = g_VariableDatabase;
    slot.Relink();
    // After the copy: the slot keeps the value from before this save.
    g_SystemState.lastSaveSlot = slotNumber;
    return WriteSaveFile(SaveWriteMode::SaveCommand, path, slot);
}
