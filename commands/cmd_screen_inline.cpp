// Window, screen, map and event-start commands that finish in a few lines.
#include <algorithm>

#include "core/chip_number.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/game_info.h"
#include "i18n/message_dictionary.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "commands/inline_commands.h"
#include "interpreter/interpreter_links.h"
#include "interpreter/variable_links.h"
#include "platform/graphics.h"
#include "screen/screen_transition.h"

void RunCloseChoiceWindow() { g_Runtime.choiceWindowClose = 1; }
void RunCloseMessageWindow() { g_Runtime.messageWindowClose = 1; }

void RunClearDebugText() {
    if (!DebugWindowOpen) return;
    DebugText.clear();
    DebugTextChanged = 1;
}

void RunSyntheticVoice() {
    ShowErrorBox(true,
                 TranslateMessageUtf8(L"【合成音声】＜エラー＞ ZANT RPGエディターVer2.00より、合成音声機能は使用できなくなりました。"),
                 TranslateMessageUtf8(L"この処理は実行されません。"), DescribeExecutionPoint());
}

void RunTransitionSettings(EventInterpreter& context, const EventCommand& command) {
    int32_t image = CommandArg(command, 1);
    int32_t packed = CommandArg(command, 2);
    int32_t value = command.args.size() >= 4 ? context.ReadValue(command.args[3]) : (packed & 0xFFFF);
    uint8_t flag = static_cast<uint8_t>((packed >> 16) & 1);
    g_SystemState.transitionImage = image;
    g_SystemState.transitionValue = value;
    g_SystemState.transitionFlag = flag;
    SetTransitionImage(g_Runtime, image, value, flag);
}

uint8_t RunPrepareTransition() {
    if (g_Runtime.windowOpen || g_Runtime.transitionRunning) return 0;
    g_Runtime.transitionPrepared = 1;
    CaptureDrawTarget(0, 0, ScreenWidth, ScreenHeight, g_Runtime.transitionScreen);
    return 1;
}

void RunReturnToTitle(EventInterpreter& context) {
    g_Runtime.scene = 0;
    g_Variables.SetSystemValue(120, 2);
    context.End();
}

void RunFreezeScreen() {
    CaptureDrawTarget(0, 0, ScreenWidth, ScreenHeight, g_Runtime.hiddenMapScreen);
    g_SystemState.mapShown = 0;
}

void RunUnfreezeScreen() { g_SystemState.mapShown = 1; }

void RunReserveEvent(EventInterpreter& context, const EventCommand& command) {
    int32_t v = context.ReadValue(CommandArg(command, 1));
    if (v < 500000) {
        g_InterpreterLinks.FlagMapEventStart(v);
        return;
    }
    if (v < 600000) {
        g_Runtime.reservedCommonEvent = v - 500000;
        return;
    }
    int64_t count = static_cast<int64_t>(CommonEventList.size());
    int64_t index = static_cast<int64_t>(context.commonId) + (static_cast<int64_t>(v) - 600100);
    // With no common events at all the reservation names nothing and is dropped at start.
    g_Runtime.reservedCommonEvent = count == 0 ? -1 : static_cast<int32_t>(std::clamp<int64_t>(index, 0, count - 1));
}

void RunMoveDuringEvents(bool on) { g_SystemState.moveDuringEvents = on ? 1 : 0; }

void RunChangeTileFlags(EventInterpreter& context, const EventCommand& command) {
    int32_t argument = CommandArg(command, 1);
    if (argument == -1000000) {
        g_InterpreterLinks.RestoreTileFlags();
    } else {
        int32_t index = context.ReadValue(argument);
        if (argument < 1000000) {
            index = ConvertChipNumber(index);
        } else if (g_GameInfo.OldVariableChipNumbering() && index >= 16) {
            index += 16;
        }
        if (g_SystemState.ImageChipMode == 1) index += 1;
        g_InterpreterLinks.SetTileFlag(index, CommandArg(command, 2));
    }
    g_Runtime.tileChangedFlag = 1;
}

void RunSwitchTileset(EventInterpreter& context, const EventCommand& command) {
    int32_t t = context.ReadValue(CommandArg(command, 1));
    if (!g_InterpreterLinks.SwitchTileset(t)) return;
    g_Runtime.eventGraphicsReload = 1;
    g_Runtime.tileChangedFlag = 1;
    if (g_SystemState.ImageChipMode == 1) g_Runtime.chipSkipRebuild = 1;
}

void RunScreenShake(EventInterpreter& context, const EventCommand& command) {
    int32_t f = CommandArg(command, 1);
    int kind = (f >> 8) & 0xF;
    if (kind == 2) {
        g_InterpreterLinks.StopScreenShake();
        return;
    }
    if (kind > 1) return;
    int32_t duration = context.ReadValue(CommandArg(command, 2));
    int64_t frames = static_cast<int64_t>(duration) + 1;
    g_InterpreterLinks.StartScreenShake(kind, 1 << (f & 0xF), 1 << ((f >> 4) & 0xF), static_cast<int>(std::min<int64_t>(frames, INT32_MAX)));
}
