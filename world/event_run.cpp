// The per-frame run of one context: its child first, then its waits, then the next event for
// an idle main context, then the dispatcher until a command yields. It lives beside the map
// whose events, characters and page refreshes it waits on and starts.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/text_entry.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/command_codes.h"
#include "interpreter/command_table_port.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"

namespace {

void PublishExecutionPoint(const EventInterpreter& context) {
    g_CoreState.runningMapEventId = context.eventId;
    g_CoreState.runningCommonEventId = context.commonId;
    g_CoreState.runningLine = context.line;
}

int64_t MicrosecondsIntoFrame() {
    int64_t frequency = GetHighResFrequency();
    if (frequency <= 0) return 0;
    int64_t counter = GetHighResCounter();
    int64_t now = counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
    return now - g_CoreState.runtime.timing.history[0];
}

void ReportBudgetOverrun() {
    int64_t elapsedMs = MicrosecondsIntoFrame() / 1000;
    std::string timing;
    if (elapsedMs >= 17 * FrameStep()) {
        timing = FormatString(
            TranslateMessageUtf8(
                L"1フレームの処理時間が %d msになっています、1フレームの処理はなるべく%dms以下にしてください"),
            static_cast<int>(std::min<int64_t>(elapsedMs, INT32_MAX)), 16 * FrameStep());
    }
    ShowErrorBox(true,
                 TranslateMessageUtf8(L"1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります"),
                 timing, DescribeExecutionPoint());
}

// Internal escaped backslash of typed text.
const char kEscapedBackslash[] = "\x01\x02\x01";

bool AnyCharacterMovesByRoute() {
    if (g_WorldState.player.routeActive != 0) return true;
    for (const Game_Character& follower : g_WorldState.player.followers) {
        if (follower.routeActive != 0) return true;
    }
    for (const Game_Event& event : g_WorldState.currentMap.events) {
        if (event.routeActive != 0) return true;
    }
    return false;
}

// The first event whose start flag is set and which is not being erased; false when none. An
// autorun event keeps its start flag and its facing (a cut-scene's character looks its own way);
// any other turns toward the hero, unless it already runs: its saved direction is the one to
// give back at its end.
bool TakeStartedMapEvent(int32_t& eventId, std::vector<EventCommand>& commands) {
    for (Game_Event& event : g_WorldState.currentMap.events) {
        if (!event.startFlag || event.eraseFrames != -1) continue;
        if (event.trigger != 1) {
            event.startFlag = 0;
            if (event.facedPlayer == 0) {
                event.savedDirection = event.direction;
                event.TurnTowardPlayer();
                event.facedPlayer = 1;
            }
        }
        eventId = event.definition.eventId;
        commands = event.commands;
        return true;
    }
    return false;
}

}  // namespace

// True when the caller must return: a child is still running or the frame ended.
bool EventInterpreter::RunChildren() {
    if (children.empty()) return false;
    EventInterpreter& child = children.front();
    child.parent = this;
    child.Run();
    if (g_CoreState.runtime.request.LoadedThisFrame() || g_CoreState.runtime.request.Stopped()) return true;
    if (children.front().list == nullptr) {
        if (returnDestination != 0) {
            int slot = returnSource % 100;
            if (slot >= 5 && slot <= 9) {
                SetString(returnDestination, ReadString(returnSource));
            } else {
                SetVariable(returnDestination, ReadValue(returnSource));
            }
            returnDestination = 0;
            returnSource = 0;
        }
        children.erase(children.begin());
        for (EventInterpreter& waiting : children) waiting.parent = this;
    }
    return !children.empty();
}

// True while the open string input holds the list.
bool EventInterpreter::HandleStringInput() {
    if (stringInputHandle == 0) return false;
    bool escape = g_CoreState.inputState.escapePressed != 0;
    bool escapeCancels = escape && (g_GameInfo.DataVersion() <= kDataVersion2_02 || stringInputUncancellable == 0);
    int state = 0;
    if (!escapeCancels && g_CoreState.inputState.simulatedEnterKept == 0) {
        state = PollTextEntry(stringInputHandle);
        if (state == 0) return true;
    }
    g_CoreState.runtime.stringInputOwner = 0;
    if (escape || state < 0) {
        CloseStringInputCancelled();
        stringInputUncancellable = 0;
        return false;
    }
    g_CoreState.systemState.stringInputActive = 0;
    std::string typed = GetTextEntryText(stringInputHandle);
    DeleteTextEntry(stringInputHandle);
    std::string text;
    for (char c : typed) {
        if (c == '\x01') continue;
        if (c == '\\') {
            text += kEscapedBackslash;
        } else {
            text += c;
        }
    }
    stringInputPrefix += text;
    SetString(stringInputDestination, stringInputPrefix);
    stringInputHandle = 0;
    return false;
}

// True while a wait holds the list this frame.
bool EventInterpreter::HeldByWaits() {
    if (downloadWait != 0) return true;
    if (messageWait) return true;
    if (messageStep == 0) {
        ++line;
        messageStep = 1;
        return true;
    }
    if (g_CoreState.runtime.transition.running &&
        (g_CoreState.runtime.transition.option || g_CoreState.runtime.transition.capturePending))
        return true;
    if (awaitedCharacter != kNoAwaitedCharacter) {
        Game_Character* character = nullptr;
        if (currentCommand != nullptr && currentCommand->args.size() > 1) {
            character = ResolveCharacter(currentCommand->args[1]);
        }
        if (character != nullptr && character->routeActive != 0) return true;
        awaitedCharacter = kNoAwaitedCharacter;
    }
    if (allMovesWait) {
        if (AnyCharacterMovesByRoute()) return true;
        allMovesWait = 0;
    }
    if (scrollWait) {
        if (g_WorldState.currentMap.scrollRemainX > 0 || g_WorldState.currentMap.scrollRemainY > 0) return true;
        scrollWait = 0;
    }
    if (keyInputWait) {
        // A waiting key input is looked at again by its own command each frame.
        if (CommandHandler keyInput = FindCommandHandler(kCodeKeyInput)) keyInput(*this);
        return true;
    }
    if (waitCounter > 0) {
        waitCounter -= FrameStep();
        return true;
    }
    if (g_CoreState.runtime.request.transfer.pending &&
        g_CoreState.runtime.request.transfer.map != g_WorldState.currentMap.mapId)
        return true;
    return false;
}

namespace {
// The command that ran out of memory is passed over; the game goes on.
void ReportCommandOutOfMemory() {
    ShowErrorBox(true, TranslateMessageUtf8(L"メモリが足りないため、コマンドを実行できませんでした"), "",
                 DescribeExecutionPoint());
}
}  // namespace

void EventInterpreter::Run() {
    if (g_CoreState.runtime.request.LoadedThisFrame()) return;
    // The report names the callers through this pointer: it must never outlive the context,
    // which a caller frees when its child ends and a map change frees with its events.
    struct RestoreRunning {
        EventInterpreter* saved = g_CoreState.runningInterpreter;
        ~RestoreRunning() { g_CoreState.runningInterpreter = saved; }
    } restoreRunning;
    PublishExecutionPoint(*this);
    for (;;) {
        if (++g_CoreState.runtime.commandCounter > kFrameCommandBudget) {
            ReportBudgetOverrun();
            waitCounter = 3;
            g_CoreState.runtime.commandCounter = 0;
        }
        if (RunChildren()) return;
        if (HandleStringInput()) return;
        if (HeldByWaits()) return;
        if (g_CoreState.runtime.request.Resetting() || g_CoreState.runtime.request.Ending()) return;
        if (list == nullptr) {
            if (isMain && callDepth == 0) StartNextEvent();
            if (list == nullptr) return;
        }
        PublishExecutionPoint(*this);
        g_WorldState.currentMap.refreshPages = 1;
        g_CoreState.runningInterpreter = this;
        uint8_t finished = 1;
        try {
            finished = ExecuteCommands();
        } catch (const std::bad_alloc&) {
            ReportCommandOutOfMemory();
        } catch (const std::length_error&) {
            ReportCommandOutOfMemory();
        }
        if (!finished) return;
        if (g_CoreState.runtime.request.Stopped()) return;
        if (g_DataState.databaseOutOfRangeFlag >= 1) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(
                                          L"Ev%d Common%d Line%d DBの存在しない部分を読みに行こうとしました"),
                                      eventId, commonId, line),
                         "", "");
            g_DataState.databaseOutOfRangeFlag = 0;
        }
        if (g_CoreState.runtime.request.LoadedThisFrame()) return;
        ++line;
    }
}

void EventInterpreter::StartNextEvent() {
    if (g_WorldState.currentMap.refreshPages != 0) g_WorldState.currentMap.RefreshAllEvents();
    int32_t mapNow = g_WorldState.currentMap.mapId;

    int32_t reserved = g_CoreState.runtime.reservedCommonEvent;
    if (reserved >= 0) {
        g_CoreState.runtime.reservedCommonEvent = -1;
        // A reservation past the list names nothing and is dropped.
        if (static_cast<size_t>(reserved) < g_DataState.commonEvents.size()) {
            ownList = g_DataState.commonEvents[reserved].commands;
            int32_t keptEvent = eventId;
            Clear();
            mapId = mapNow;
            eventId = keptEvent;
            commonId = reserved;
            StartList(&ownList);
            return;
        }
    }

    int32_t startedEvent = -1;
    std::vector<EventCommand> pageCommands;
    if (TakeStartedMapEvent(startedEvent, pageCommands)) {
        ownList = std::move(pageCommands);
        Clear();
        mapId = mapNow;
        eventId = startedEvent;
        commonId = -1;
        StartList(&ownList);
        return;
    }

    for (const CommonEvent& copy : autorunCopies) {
        int32_t id = copy.conditionVariable;
        if (id >= 1600000 && id < 1700000) {
            id = static_cast<int32_t>(id % 100 + static_cast<int64_t>(copy.index) * 100 + 15000000);
        }
        int32_t value = g_InterpreterState.variables.GetNumber(id);
        if (!CommonConditionHolds(copy.trigger, value, copy.conditionValue)) continue;
        ownList = copy.commands;
        Clear();
        mapId = mapNow;
        eventId = -1;
        commonId = copy.index;
        StartList(&ownList);
        return;
    }
}
