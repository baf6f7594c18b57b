// Window, screen, map and event-start commands that finish in a few lines.
#include <algorithm>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/chip_number.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/map_changes.h"
#include "screen/screen_transition.h"
#include "commands/command_handlers.h"

// Only raises the close flag. CmdShowChoices lowers it again when it sets up the next choice, so a
// request does not carry over.
uint8_t RunCloseChoiceWindow(EventInterpreter&) {
    g_CoreState.runtime.choice.windowClose = 1;
    return kCommandFinished;
}

// Works like the choice flag: CmdShowMessage resets it when the next message opens.
uint8_t RunCloseMessageWindow(EventInterpreter&) {
    g_CoreState.runtime.message.windowClose = 1;
    return kCommandFinished;
}

uint8_t RunClearDebugText(EventInterpreter&) {
    // With the debug window closed, the collected text is left as it is.
    if (!g_DebugWindowOpen) return kCommandContinue;
    g_DebugText.clear();
    g_DebugTextChanged = 1;
    return kCommandContinue;
}

// Produces no speech. Each run shows an error box with the execution point, and the list then goes
// on.
uint8_t RunSyntheticVoice(EventInterpreter&) {
    ShowErrorBox(true,
                 TranslateMessageUtf8(
                     L"【合成音声】＜エラー＞ ZANT RPGエディターVer2.00より、合成音声機能は使用できなくなりました。"),
                 TranslateMessageUtf8(L"この処理は実行されません。"), DescribeExecutionPoint());
    return kCommandContinue;
}

uint8_t RunTransitionSettings(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    int32_t image = CommandArg(command, 1);
    int32_t packed = CommandArg(command, 2);
    // Short commands pack the value into the low 16 bits, so it is limited to 0..65535. A fourth
    // argument replaces it and goes through ReadValue. The flag is bit 16 in both forms: 65566
    // gives value 30 and flag 1.
    int32_t value = command.args.size() >= 4 ? context.ReadValue(command.args[3]) : (packed & 0xFFFF);
    uint8_t flag = static_cast<uint8_t>((packed >> 16) & 1);
    // The three settings are kept in the system state and also applied to the live transition, so
    // the two must be changed together.
    g_CoreState.systemState.transitionImage = image;
    g_CoreState.systemState.transitionValue = value;
    g_CoreState.systemState.transitionFlag = flag;
    SetTransitionImage(g_CoreState.runtime.transition, image, value, flag);
    return kCommandFinished;
}

uint8_t RunPrepareTransition(EventInterpreter&) {
    // The command is tried again until no window is open and no transition is running, so the
    // screen is captured once, after the wait has ended.
    if (g_CoreState.runtime.windowOpen || g_CoreState.runtime.transition.running) return kCommandAgain;
    g_CoreState.runtime.transition.prepared = 1;
    CaptureTransitionScreen(g_CoreState.runtime.transition);
    return kCommandFinished;
}

uint8_t RunReturnToTitle(EventInterpreter& context) {
    // The reset is only requested here, since the context is still used below. End then keeps the
    // rest of this list from running.
    context.Request().ResetGame();
    g_InterpreterState.variables.SetSystemValue(120, 2);
    context.End();
    return kCommandFinished;
}

uint8_t RunFreezeScreen(EventInterpreter&) {
    // The capture covers the whole draw target and is taken before the map is marked as not shown.
    CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, g_CoreState.runtime.hiddenMapScreen);
    g_CoreState.systemState.mapShown = 0;
    return kCommandFinished;
}

uint8_t RunUnfreezeScreen(EventInterpreter&) {
    g_CoreState.systemState.mapShown = 1;
    return kCommandFinished;
}

uint8_t RunReserveEvent(EventInterpreter& context) {
    // The number's range chooses the kind of event: below 500000 a map event, then a common event
    // by its number, so 500012 is common event 12. There is one slot for a common event, and a
    // later reservation replaces an earlier one.
    int32_t v = context.ReadValue(CommandArg(*context.currentCommand, 1));
    if (v < 500000) {
        FlagMapEventStart(v);
        return kCommandFinished;
    }
    if (v < 600000) {
        g_CoreState.runtime.reservedCommonEvent = v - 500000;
        return kCommandFinished;
    }
    // From 600000 the number is relative to the running common event, with 600100 meaning itself:
    // 600101 in common event 7 gives 8. The sum is made in 64 bits so that it cannot overflow,
    // then held inside the list, so 600095 in common event 2 gives 0.
    int64_t count = static_cast<int64_t>(g_DataState.commonEvents.size());
    int64_t index = static_cast<int64_t>(context.commonId) + (static_cast<int64_t>(v) - 600100);
    // With no common events at all the reservation names nothing and is dropped at start.
    g_CoreState.runtime.reservedCommonEvent =
        count == 0 ? -1 : static_cast<int32_t>(std::clamp<int64_t>(index, 0, count - 1));
    return kCommandFinished;
}

uint8_t RunMoveDuringEventsOn(EventInterpreter&) {
    g_CoreState.systemState.moveDuringEvents = 1;
    return kCommandFinished;
}

uint8_t RunMoveDuringEventsOff(EventInterpreter&) {
    g_CoreState.systemState.moveDuringEvents = 0;
    return kCommandFinished;
}

uint8_t RunChangeTileFlags(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    int32_t argument = CommandArg(command, 1);
    if (argument == -1000000) {
        RestoreTileFlags();
    } else {
        int32_t index = context.ReadValue(argument);
        // The test is on the argument as written. A literal below 1000000 goes through
        // ConvertChipNumber, while a value read through a variable is shifted only under the old
        // numbering, from 16 up: 15 stays 15 and 16 becomes 32.
        if (argument < 1000000) {
            index = ConvertChipNumber(index);
        } else if (g_GameInfo.OldVariableChipNumbering() && index >= 16) {
            index += 16;
        }
        // This step comes last, so the test against 16 sees the unshifted number. Under the old
        // numbering, a variable holding 20 goes to 36 and then 37.
        if (g_CoreState.systemState.ImageChipMode == 1) index += 1;
        SetTileFlag(index, CommandArg(command, 2));
    }
    g_CoreState.runtime.tileChangedFlag = 1;
    return kCommandFinished;
}

uint8_t RunSwitchTileset(EventInterpreter& context) {
    int32_t t = context.ReadValue(CommandArg(*context.currentCommand, 1));
    // When SwitchTileset reports false, no reload or rebuild flag is raised.
    if (!SwitchTileset(t)) return kCommandFinished;
    g_CoreState.runtime.eventGraphicsReload = 1;
    g_CoreState.runtime.tileChangedFlag = 1;
    if (g_CoreState.systemState.ImageChipMode == 1) g_CoreState.runtime.chipSkipRebuild = 1;
    return kCommandFinished;
}

uint8_t RunScreenShake(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    // The low two groups of four bits are exponents and bits 8-11 are the kind: 0 and 1 shake, 2
    // stops, and higher kinds do nothing. 0x123 is kind 1 with the powers 8 and 4.
    int32_t f = CommandArg(command, 1);
    int kind = (f >> 8) & 0xF;
    if (kind == 2) {
        StopScreenShake();
        return kCommandFinished;
    }
    if (kind > 1) return kCommandFinished;
    int32_t duration = context.ReadValue(CommandArg(command, 2));
    // A shake gets one frame more than the duration says, so 30 gives 31. The addition is done in
    // 64 bits and capped, so the largest duration does not wrap.
    int64_t frames = static_cast<int64_t>(duration) + 1;
    StartScreenShake(kind, 1 << (f & 0xF), 1 << ((f >> 4) & 0xF),
                     static_cast<int>(std::min<int64_t>(frames, INT32_MAX)));
    return kCommandFinished;
}
