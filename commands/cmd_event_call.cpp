// Event calls: a map-event page or a common event runs as a child context of its caller, with
// number and text arguments passed into the callee's self variables and a return value that
// the run loop copies back when the child ends.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "core/error_report.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "interpreter/command_codes.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "interpreter/text_codes.h"
#include "interpreter/variable_id.h"
#include "world/current_map.h"
#include "world/load_messages.h"
#include "world/world_state.h"
#include "save/pending_save_writes.h"
#include "commands/command_handlers.h"

namespace {

constexpr int32_t kCommonEventCallBase = 500000;
constexpr int32_t kRelativeCommonCallBase = 600000;
constexpr int32_t kRelativeCommonCallZero = 600100;
// Deeper common-event calls through code 210 are refused.
constexpr int32_t kCallDepthLimit = 500;
// Calls by name are only reported past the limit above; past this one they are refused too,
// since every level runs inside its caller's run and would otherwise exhaust the stack.
constexpr int32_t kHardCallDepthLimit = 1000;

int32_t CommonEventCount() { return static_cast<int32_t>(g_DataState.commonEvents.size()); }

// The report of a common-event call refused for its depth, naming the event not called.
void ReportCommonCallNotMade(int32_t c) {
    ShowErrorBox(
        true,
        TranslateMessageUtf8(
            L"【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。"),
        FormatString(TranslateMessageUtf8(L"コモンイベント %d [%s]"), c,
                     g_DataState.commonEvents[static_cast<size_t>(c)].name.c_str()),
        DescribeExecutionPoint());
}

EventInterpreter& NewChild(EventInterpreter& caller) {
    caller.children.insert(caller.children.begin(), EventInterpreter());
    EventInterpreter& child = caller.children.front();
    for (size_t i = 1; i < caller.children.size(); ++i) caller.children[i].parent = &caller;
    child.Clear();
    child.mapId = g_WorldState.currentMap.mapId;
    child.parent = &caller;
    child.parallelFlag = caller.parallelFlag;
    return child;
}

// The page of a map-event call: version 323 on reads a page above 999,998 from a variable.
int32_t CalledPage(EventInterpreter& caller, int32_t raw) {
    if (g_GameInfo.DataVersion() < kDataVersion3_23) return caller.ReadValue(raw);
    if (raw < 999999) return raw;
    int64_t id = static_cast<int64_t>(raw) + 1;
    if (id > INT32_MAX) id = INT32_MAX;
    int64_t page = static_cast<int64_t>(caller.ReadValue(static_cast<int32_t>(id))) - 1;
    return static_cast<int32_t>(page < INT32_MIN ? INT32_MIN : page);
}

void CallMapEventPage(EventInterpreter& caller, const EventCommand& command, int32_t eventId) {
    if (eventId == -1) eventId = caller.eventId;
    const int32_t page = CalledPage(caller, CommandArg(command, 2));
    const int index = g_WorldState.currentMap.mapData.FindEventIndex(eventId);
    Game_Event* event = index >= 0 && static_cast<size_t>(index) < g_WorldState.currentMap.events.size()
                            ? &g_WorldState.currentMap.events[static_cast<size_t>(index)]
                            : nullptr;
    if (event == nullptr || page >= static_cast<int32_t>(event->definition.pages.size())) {
        if (g_IsTestPlay == 1) {
            ShowErrorBox(true, TranslateMessageUtf8(L"【テストプレイ専用エラー】"),
                         FormatString(TranslateMessageUtf8(L"存在しないマップEv%d,ページ%dを呼び出そうとしました"),
                                      eventId, page),
                         "");
        }
        return;
    }
    std::vector<EventCommand> commands;
    if (page >= 0) {
        commands = event->definition.pages[static_cast<size_t>(page)].commands;
    } else {
        // Any negative page is the active one, chosen afresh on newer data.
        if (g_GameInfo.DataVersion() >= kDataVersion3_23) event->Refresh(0);
        commands = event->commands;
    }
    if (commands.empty()) {
        commands.emplace_back();
        commands.back().args = {kCodeListEnd};
    }
    // A page call runs at its caller's depth: it is not counted against the call limit.
    EventInterpreter& child = NewChild(caller);
    child.ownList = std::move(commands);
    child.eventId = eventId;
    child.commonId = -1;
    child.StartList(&child.ownList);
}

// The return destination as an absolute ID of the caller; false when a map-event self
// variable is named by a caller without a map event (reported).
bool AbsoluteDestination(const EventInterpreter& caller, int32_t id, int32_t& absolute) {
    if (id >= 1600000 && id < 1700000) {
        absolute = id % 100 + caller.commonId * 100 + kCommonSelfBase;
    } else if (id >= 1100000 && id < 1200000) {
        if (caller.eventId == -1) {
            ShowErrorBox(
                true,
                FormatString(
                    TranslateMessageUtf8(
                        L"マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"),
                    id),
                DescribeExecutionPoint(), "");
            return false;
        }
        absolute = id % 10 + caller.eventId * 10 + kSelfVariableBase;
    } else if (id >= 9190000 && id < 9200000) {
        absolute = id % 10 + caller.eventId * 10 + kEventPropertyBase;
    } else {
        absolute = id;
    }
    return true;
}

// Arguments, child and return value of a common-event call; `e` is 500,000 + the index.
void StartCommonEvent(EventInterpreter& caller, const EventCommand& command, int32_t e) {
    const int32_t c = e % kCommonEventCallBase;
    const int32_t selfBase = kCommonSelfBase + (e % 100000) * 100;
    const int32_t options = CommandArg(command, 2);
    const int numbers = options & 0xF;
    const int texts = (options >> 4) & 0xF;
    size_t word = 3;
    for (int k = 0; k < numbers; ++k)
        g_InterpreterState.variables.SetNumber(selfBase + k, caller.ReadValue(CommandArg(command, word++)));
    for (int j = 0; j < texts; ++j) {
        std::string text;
        if (options & (1 << (12 + j))) {
            const size_t at = static_cast<size_t>(j) + 1;
            text = ExpandTextCodes(caller, std::string(command.Text(at)));
        } else {
            text = caller.ReadString(CommandArg(command, word++));
        }
        g_InterpreterState.variables.SetString(selfBase + 5 + j, nullptr, text);
    }
    caller.lastCalledCommonEvent = c;

    EventInterpreter& child = NewChild(caller);
    child.commonId = c;
    child.eventId = caller.eventId;
    child.StartList(&g_DataState.commonEvents[static_cast<size_t>(c)].commands);
    child.callDepth = caller.callDepth + 1;
    child.isMain = caller.isMain;

    caller.returnDestination = 0;
    caller.returnSource = 0;
    if (!(options & (1 << 24))) return;
    const int32_t returnIndex = g_DataState.commonEvents[static_cast<size_t>(c)].returnValueSlot;
    if (returnIndex == -1) return;
    int32_t destination = 0;
    if (!AbsoluteDestination(caller, CommandArg(command, word), destination)) return;
    caller.returnSource = kCommonSelfBase + c * 100 + returnIndex;
    caller.returnDestination = destination;
}

void ReportMissingCommonEvent(int32_t shown) {
    if (g_IsTestPlay != 1) return;
    ShowErrorBox(true, TranslateMessageUtf8(L"【テストプレイ専用エラー】"),
                 FormatString(TranslateMessageUtf8(L"存在しないコモンEv%dを呼び出そうとしました"), shown), "");
}

// Every context that may run a common event's list: the main context, the parallel slots and
// the caller's own chain, with their children.
void CollectContexts(EventInterpreter& context, std::set<EventInterpreter*>& seen,
                     std::vector<EventInterpreter*>& all) {
    if (!seen.insert(&context).second) return;
    all.push_back(&context);
    for (EventInterpreter& child : context.children) CollectContexts(child, seen, all);
}

struct ListPlace {
    EventInterpreter* context;
    int32_t commonEvent;
    std::ptrdiff_t currentOffset;  // -1 when the current command is elsewhere
};

// Appending common events may move the list: every context that runs one of them is pointed at
// its new place.
std::vector<ListPlace> RememberCommonListPlaces(EventInterpreter& caller) {
    std::set<EventInterpreter*> seen;
    std::vector<EventInterpreter*> all;
    EventInterpreter* root = &caller;
    while (root->parent != nullptr && seen.count(root->parent) == 0) root = root->parent;
    CollectContexts(*root, seen, all);
    CollectContexts(g_InterpreterState.mainInterpreter, seen, all);
    for (ParallelCommonSlot& slot : g_WorldState.currentMap.parallelSlots) {
        for (EventInterpreter& context : slot.interpreters) CollectContexts(context, seen, all);
    }
    std::vector<ListPlace> places;
    for (EventInterpreter* context : all) {
        for (size_t i = 0; i < g_DataState.commonEvents.size(); ++i) {
            std::vector<EventCommand>& commands = g_DataState.commonEvents[i].commands;
            if (context->list != &commands) continue;
            std::ptrdiff_t offset = -1;
            if (context->currentCommand != nullptr && context->currentCommand >= commands.data() &&
                context->currentCommand < commands.data() + commands.size()) {
                offset = context->currentCommand - commands.data();
            }
            places.push_back({context, static_cast<int32_t>(i), offset});
            break;
        }
    }
    return places;
}

void RestoreCommonListPlaces(const std::vector<ListPlace>& places) {
    for (const ListPlace& place : places) {
        if (static_cast<size_t>(place.commonEvent) >= g_DataState.commonEvents.size()) {
            place.context->list = nullptr;
            place.context->currentCommand = nullptr;
            continue;
        }
        std::vector<EventCommand>& commands = g_DataState.commonEvents[static_cast<size_t>(place.commonEvent)].commands;
        place.context->list = &commands;
        place.context->currentCommand = place.currentOffset >= 0 &&
                                                static_cast<size_t>(place.currentOffset) < commands.size()
                                            ? commands.data() + place.currentOffset
                                            : nullptr;
    }
}

// A ".common" file: its events are appended once and the first of them is called. -1 when
// nothing is to be called.
int32_t AppendCommonEventFile(EventInterpreter& caller, const std::string& fileName) {
    if (!caller.isMain) {
        ShowErrorBox(true, TranslateMessageUtf8(L"【エラー】並列イベント中では.commonファイルの読み込みはできません。"),
                     DescribeExecutionPoint(), "");
        return -1;
    }
    if (g_IsTestPlay == 1) {
        ShowErrorBox(
            true,
            TranslateMessageUtf8(
                L"【テストプレイ専用メッセージ】.commonファイル読み込み機能は2.00でサポート対象外になりました。"),
            TranslateMessageUtf8(L"正常動作は保証できませんのでご了承ください"), DescribeExecutionPoint());
    }
    auto known = g_DataState.appendedCommonEventFiles.find(fileName);
    if (known != g_DataState.appendedCommonEventFiles.end()) return known->second;
    // The save writes still queued land before the file is looked at.
    SettleSaveWritesReaching(fileName);
    // Event commands read only inside the game folder.
    if (!IsSafeGamePath(fileName, 1) || !IsInsideGameFolder(ResolveGamePath(g_ExeFolder + fileName))) return -1;

    std::vector<ListPlace> places = RememberCommonListPlaces(caller);
    const int32_t first = CommonEventCount();
    const int32_t count = LoadShown(LoadAppendedCommonEvents(g_ExeFolder + fileName, first));
    if (count < 0) {
        RestoreCommonListPlaces(places);
        return -1;
    }
    const size_t total = g_DataState.commonEvents.size();
    if (g_InterpreterState.variables.commonSelfValues.size() < total)
        g_InterpreterState.variables.commonSelfValues.resize(total, std::vector<int32_t>(100, 0));
    if (g_InterpreterState.variables.commonSelfStrings.size() < total) {
        g_InterpreterState.variables.commonSelfStrings.resize(total, std::vector<std::string>(5));
    }
    g_DataState.appendedCommonEventFiles[fileName] = first;
    for (int32_t i = first; i < first + count && static_cast<size_t>(i) < total; ++i) {
        const std::string& name = g_DataState.commonEvents[static_cast<size_t>(i)].name;
        if (!name.empty()) g_DataState.commonEventNameIndex[name] = i;
    }
    PrecompileCommonEvents();
    RestoreCommonListPlaces(places);
    return first;
}

}  // namespace

uint8_t CmdCallEvent(EventInterpreter& context) {
    if (context.currentCommand == nullptr) return 1;
    const EventCommand& command = *context.currentCommand;
    int32_t e = context.ReadValue(CommandArg(command, 1));
    if (e < kCommonEventCallBase) {
        CallMapEventPage(context, command, e);
        return 1;
    }
    if (e >= kRelativeCommonCallBase) {
        int64_t index = static_cast<int64_t>(context.commonId) + (static_cast<int64_t>(e) - kRelativeCommonCallZero);
        const int64_t last = static_cast<int64_t>(CommonEventCount()) - 1;
        if (index > last) index = last;
        if (index < 0) index = 0;
        e = static_cast<int32_t>(index) + kCommonEventCallBase;
    }
    const int32_t c = e % kCommonEventCallBase;
    if (c >= CommonEventCount()) {
        ReportMissingCommonEvent(context.ReadValue(CommandArg(command, 1)) % kCommonEventCallBase);
        return 1;
    }
    if (context.callDepth > kCallDepthLimit) {
        ReportCommonCallNotMade(c);
        return 1;
    }
    StartCommonEvent(context, command, e);
    return 1;
}

uint8_t CmdCallCommonByName(EventInterpreter& context) {
    if (context.currentCommand == nullptr) return 1;
    // A copy: appending common events may move the list the command lives in.
    const EventCommand command = *context.currentCommand;
    std::string name = std::string(command.Text(0));
    // A name, not a shown text: only its value codes are replaced, the rest stays as written.
    if (CommandArg(command, 2) & 0x100) {
        name = ExpandTextCodes(name, context.eventId, context.commonId, g_WorldState.currentMap.mapId, true);
    }

    int32_t c = -1;
    if (name.size() > 6 && name.find(".common") != std::string::npos) {
        c = AppendCommonEventFile(context, name);
        if (c < 0) return 1;
    } else {
        auto found = g_DataState.commonEventNameIndex.find(name);
        if (found == g_DataState.commonEventNameIndex.end()) return 1;
        c = found->second;
    }
    if (c >= CommonEventCount()) {
        ReportMissingCommonEvent(c);
        return 1;
    }
    if (context.callDepth > kCallDepthLimit) {
        // The call that is not made says so, as a call by number past the limit does.
        if (context.callDepth >= kHardCallDepthLimit) {
            ReportCommonCallNotMade(c);
            return 1;
        }
        ShowErrorBox(true,
                     TranslateMessageUtf8(L"コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。"),
                     DescribeExecutionPoint(), "");
    }
    StartCommonEvent(context, command, c + kCommonEventCallBase);
    return 1;
}
