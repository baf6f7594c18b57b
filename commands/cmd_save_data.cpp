// The save-data commands: save, load and replay-load (code 220), and reading (221) and writing (222)
// one variable inside a save file.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_switches.h"
#include "core/internal_codes.h"
#include "core/path_utils.h"
#include "core/scene_request.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "save/pending_save_writes.h"
#include "save/save_files.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "save/slot_variables.h"
#include "commands/command_handlers.h"

namespace {

enum SaveLoadOperation { kSave = 0, kLoad = 1, kReplayLoad = 2 };
constexpr int32_t kIndirectSaveVariable = 1;  // bit 0 of int 4: int 3 names a variable holding the ID

int32_t Arg(const EventInterpreter& context, size_t i) {
    const auto& args = context.currentCommand->args;
    return i < args.size() ? args[i] : 0;
}

// Backslash tokens become "\", and every run of backslashes one.
std::string NormaliseSaveName(std::string name) {
    name = RestoreBackslashCodes(std::move(name));
    size_t pair;
    while ((pair = name.find("\\\\")) != std::string::npos) name.erase(pair, 1);
    return name;
}

struct SaveTarget {
    int32_t slot = 0;
    std::string name = kNumberedSavePrefix;
};

// Reports a name that could leave the game folder; true when the name may be used.
bool IsSafeSaveName(const SaveTarget& target) {
    if (IsSafeGamePath(target.name, 1)) return true;
    ShowErrorBox(true,
                 TranslateMessageUtf8(L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                 target.name, DescribeExecutionPoint());
    return false;
}

// Codes 221 and 222: a number names the slot, a string variable the whole file name.
SaveTarget TargetOfVariableCommand(EventInterpreter& context) {
    SaveTarget target;
    const int32_t source = Arg(context, 2);
    if (IsNumericVariableId(source)) {
        target.slot = context.ReadValue(source);
    } else {
        target.name = NormaliseSaveName(context.ReadString(source));
    }
    return target;
}

// The variable ID inside the save; read through a variable only in the five-argument form.
int32_t SaveVariableId(EventInterpreter& context) {
    const int32_t id = Arg(context, 3);
    const bool indirect = context.currentCommand->args.size() >= 5 && (Arg(context, 4) & kIndirectSaveVariable) != 0;
    return indirect ? context.ReadValue(id) : id;
}

}  // namespace

uint8_t CmdSaveLoad(EventInterpreter& context) {
    FlushPendingSaveWrites();
    SaveTarget target;
    const int32_t slotArgument = Arg(context, 2);
    const std::string text = context.ReadString(slotArgument);
    if (text == "<<ERROR>>") {
        target.slot = context.ReadValue(slotArgument);
    } else {
        target.name = NormaliseSaveName(text);
    }
    if (!IsSafeSaveName(target)) return 1;
    switch (Arg(context, 1)) {
        case kSave:
            StoreKeyEnableSwitches(g_CoreState.systemState);
            SaveGame(target.slot, target.name);
            break;
        case kLoad:
            if (context.parallelFlag >= 1) {
                ShowErrorBox(true,
                             TranslateMessageUtf8(
                                 L"【エラー】クラッシュの危険があるため、並列実行イベント内でのロードはできません！"),
                             DescribeExecutionPoint(), "");
                break;
            }
            // A checked save is applied by the scene once the frame's interpreters have run:
            // the contexts it replaces (this one among them) are no longer in use then.
            if (std::optional<SaveLoadRequest> load = CheckSaveForLoad(target.slot, target.name)) {
                context.Request().Load(std::move(*load));
            }
            break;
        case kReplayLoad:
            if (LoadSaveFile(target.slot, true, target.name)) context.Request().MarkLoaded();
            break;
        default: break;
    }
    return 1;
}

uint8_t CmdReadSaveData(EventInterpreter& context) {
    const SaveTarget target = TargetOfVariableCommand(context);
    const int32_t id = SaveVariableId(context);
    if (!IsSafeSaveName(target)) return 1;
    const int32_t destination = Arg(context, 1);
    if (IsNumericVariableId(destination)) {
        context.SetVariable(destination, ReadSaveSlotVariable(target.slot, id, target.name));
    } else {
        context.SetString(destination, ReadSaveSlotStringVariable(target.slot, id, target.name));
    }
    return 1;
}

uint8_t CmdWriteSaveData(EventInterpreter& context) {
    const SaveTarget target = TargetOfVariableCommand(context);
    const int32_t id = SaveVariableId(context);
    if (!IsSafeSaveName(target)) return 1;
    const int32_t source = Arg(context, 1);
    if (IsNumericVariableId(source)) {
        WriteSaveSlotVariable(target.slot, id, context.ReadValue(source), target.name);
    } else {
        WriteSaveSlotStringVariable(target.slot, id, context.ReadString(source), target.name);
    }
    return 1;
}
