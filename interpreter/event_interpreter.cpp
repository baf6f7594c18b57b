/*
 * Keeps the state of one running command list: how it is copied, reset, started and ended, and how
 * it reaches variables through IDs relative to its event. Contexts form a tree in which children
 * are held by value and point back to their parent, so a copy must redirect pointers that lead
 * into the source. An open text entry belongs to one context: a copy goes without it, a move takes
 * it along, and destroying or overwriting its owner closes it as cancelled. Variable accesses turn
 * relative IDs into absolute ones and choose the map before they use the shared store.
 */
#include "interpreter/event_interpreter.h"

#include <utility>

#include "i18n/message_dictionary.h"
#include "platform/process_end.h"
#include "platform/text_entry.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/string_utils.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "interpreter/context_port.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/watch_lists.h"

EventInterpreter::EventInterpreter() = default;

EventInterpreter::~EventInterpreter() {
    // At the process's end the records tidied below may be destroyed already.
    if (IsProcessEnding()) return;
    if (stringInputHandle != 0) CloseStringInputCancelled();
    // A window never keeps a pointer to a context that is gone.
    if (g_CoreState.runtime.message.owner == this || g_CoreState.runtime.choice.owner == this) {
        // Runs while the owner marks are still set; they are dropped only afterwards.
        if (g_ContextPort.clearWindows) g_ContextPort.clearWindows();
        if (g_CoreState.runtime.message.owner == this) {
            g_CoreState.runtime.message.owner = nullptr;
            g_CoreState.runtime.message.ownerState = -1;
        }
        if (g_CoreState.runtime.choice.owner == this) {
            g_CoreState.runtime.choice.owner = nullptr;
            g_CoreState.runtime.choice.indent = -1;
        }
    }
}

EventInterpreter::EventInterpreter(const EventInterpreter& other) { CopyFrom(other); }

// Copies the whole state, so a move costs as much as a copy; what really changes hands is the open
// text entry.
EventInterpreter::EventInterpreter(EventInterpreter&& other) noexcept {
    CopyFrom(other);
    TakeStringInputs(other);
}

EventInterpreter& EventInterpreter::operator=(const EventInterpreter& other) {
    if (this == &other) return *this;
    // Must come before CopyFrom: closing writes to the old destination through the old event IDs,
    // and the old children may hold entries too.
    CloseStringInputs();
    CopyFrom(other);
    return *this;
}

EventInterpreter& EventInterpreter::operator=(EventInterpreter&& other) noexcept {
    if (this == &other) return *this;
    CloseStringInputs();
    CopyFrom(other);
    TakeStringInputs(other);
    return *this;
}

// Leaves out the text entry's handle, since two contexts holding it would both close it.
void EventInterpreter::CopyFrom(const EventInterpreter& other) {
    isMain = other.isMain;
    callDepth = other.callDepth;
    line = other.line;
    messageWait = other.messageWait;
    allMovesWait = other.allMovesWait;
    keyInputWait = other.keyInputWait;
    mapId = other.mapId;
    eventId = other.eventId;
    commonId = other.commonId;
    waitCounter = other.waitCounter;
    children = other.children;
    parent = other.parent;
    branchSlots = other.branchSlots;
    ownList = other.ownList;
    // A list in the source's own list is this copy's own list: the source may die first (the
    // children behind a removed child move up and the last one is destroyed).
    if (other.list == &other.ownList) {
        list = &ownList;
    } else {
        list = other.list;
    }
    currentCommand = other.currentCommand;
    // A command inside the source's own list is found again by its index: its element 3 becomes
    // element 3 of this list. Pointers to other lists stay as they are.
    if (!other.ownList.empty() && other.currentCommand >= other.ownList.data() &&
        other.currentCommand < other.ownList.data() + other.ownList.size()) {
        currentCommand = ownList.data() + (other.currentCommand - other.ownList.data());
    }
    autorunCopies = other.autorunCopies;
    lastCalledCommonEvent = other.lastCalledCommonEvent;
    loopIndents = other.loopIndents;
    loopCounts = other.loopCounts;
    messageStep = other.messageStep;
    keyInputResult1 = other.keyInputResult1;
    keyInputResult2 = other.keyInputResult2;
    stringInputDestination = other.stringInputDestination;
    stringInputLength = other.stringInputLength;
    stringInputPrefix = other.stringInputPrefix;
    stringInputUncancellable = other.stringInputUncancellable;
    keyInputCode = other.keyInputCode;
    downloadWait = other.downloadWait;
    awaitedCharacter = other.awaitedCharacter;
    parallelFlag = other.parallelFlag;
    returnDestination = other.returnDestination;
    returnSource = other.returnSource;
    scrollWait = other.scrollWait;
    // The copied children belong to this context now.
    for (EventInterpreter& child : children) child.parent = this;
}

// Needs CopyFrom to have run, so that the children of both sides match by index. The source is
// left with handle 0 and its destructor closes nothing.
void EventInterpreter::TakeStringInputs(EventInterpreter& other) {
    stringInputHandle = std::exchange(other.stringInputHandle, 0);
    for (size_t i = 0; i < children.size() && i < other.children.size(); ++i) {
        children[i].TakeStringInputs(other.children[i]);
    }
}

void EventInterpreter::CloseStringInputs() {
    if (stringInputHandle != 0) CloseStringInputCancelled();
    for (EventInterpreter& child : children) child.CloseStringInputs();
}

// Callers check that an entry is open. Clearing the handle makes later checks skip this context.
void EventInterpreter::CloseStringInputCancelled() {
    g_CoreState.runtime.stringInputOwner = 0;
    DeleteTextEntry(stringInputHandle);
    stringInputHandle = 0;
    g_CoreState.systemState.stringInputActive = -1;
    // Resolves the destination through eventId and commonId, so it must run before those are
    // cleared, as Reset does.
    SetString(stringInputDestination, stringInputPrefix);
}

// The main context also takes fresh copies of the common events whose trigger has the autorun kind
// in its low four bits; other contexts keep the copies they have.
void EventInterpreter::Reset(uint8_t mainFlag) {
    // Dropped, the box would stay the platform's active text entry and its owner mark would hold
    // every later string input; the children's boxes close as Clear destroys them.
    if (stringInputHandle != 0) CloseStringInputCancelled();
    callDepth = 0;
    isMain = mainFlag;
    if (isMain) {
        autorunCopies.clear();
        for (const CommonEvent& event : g_DataState.commonEvents) {
            if ((event.trigger & 0x0F) == kCommonStartAutorun) autorunCopies.push_back(event);
        }
    }
    Clear();
}

// Does not touch the line, call depth, main flag or own text entry. With a null list,
// ExecuteCommands returns before it fetches a command.
void EventInterpreter::Clear() {
    mapId = 0;
    eventId = -1;
    commonId = -1;
    messageWait = 0;
    allMovesWait = 0;
    keyInputWait = 0;
    waitCounter = 0;
    list = nullptr;
    currentCommand = nullptr;
    children.clear();
    for (int i = 0; i < 50; ++i) branchSlots[i] = 0;
    loopIndents.clear();
    loopCounts.clear();
    keyInputResult1 = 0;
    keyInputResult2 = 0;
    lastCalledCommonEvent = 0;
    returnDestination = 0;
    returnSource = 0;
}

// Drops the list and its loops but keeps waits, children and the common event's ID.
void EventInterpreter::End() {
    list = nullptr;
    currentCommand = nullptr;
    line = -1;
    loopIndents.clear();
    loopCounts.clear();
    if (g_CoreState.runtime.reloadMark) return;
    // The event's ID is given up only if the map still had that event. The port is called without
    // a null test, so it must be installed before a main list ends.
    if (isMain && callDepth == 0 && eventId >= 0 && g_ContextPort.releaseRunningMapEvent(eventId)) eventId = -1;
}

void EventInterpreter::StartList(std::vector<EventCommand>* commands) {
    list = commands;
    line = 0;
    for (int i = 0; i < 50; ++i) branchSlots[i] = 0;
}

bool EventInterpreter::SkipToSameIndent() {
    if (list == nullptr || line < 0 || line >= static_cast<int32_t>(list->size())) return true;
    int8_t indent = (*list)[line].indent;
    int32_t last = static_cast<int32_t>(list->size()) - 1;
    int32_t next = line + 1;
    while (next <= last && (*list)[next].indent != indent) ++next;
    // Without a later command of that indent the list runs out and ends.
    line = next > last ? last : next - 1;
    return true;
}

namespace {

constexpr int32_t kRelativeMapSelfBase = 1100000;
constexpr int32_t kRelativeMapSelfEnd = 1200000;
constexpr int32_t kRelativeCommonSelfBase = 1600000;
constexpr int32_t kRelativeCommonSelfEnd = 1700000;
constexpr int32_t kRelativePropertyBase = 9190000;
constexpr int32_t kRelativePropertyEnd = 9200000;

bool IsRelativeMapSelf(int32_t id) { return id >= kRelativeMapSelfBase && id < kRelativeMapSelfEnd; }

// With event 12, map ID 1100003 becomes 1000123; with common event 5, 1600007 becomes 15000507;
// with event 2, 9190004 becomes 9100024. Without numberForms the map form passes through
// unchanged.
int32_t RemapRelative(int32_t id, int32_t eventId, int32_t commonId, bool numberForms) {
    if (numberForms && IsRelativeMapSelf(id)) return id % 10 + eventId * 10 + 1000000;
    if (id >= kRelativeCommonSelfBase && id < kRelativeCommonSelfEnd) {
        return id % 100 + commonId * 100 + 15000000;
    }
    if (id >= kRelativePropertyBase && id < kRelativePropertyEnd) return id % 10 + eventId * 10 + 9100000;
    return id;
}

}  // namespace

// Common events of newer games keep the map the last map-event access chose.
static void SetMapOverride(const EventInterpreter& context) {
    // A context without a common event sets the map for each access, whatever the data version.
    if (context.commonId != -1 && g_GameInfo.DataVersion() >= kDataVersion3_17) return;
    g_InterpreterState.variables.mapIdOverride = context.mapId;
}

// Numbers below 1000000 stand for themselves and return before the map choice is touched.
int32_t EventInterpreter::ReadValue(int32_t id) {
    if (id < 1000000) return id;
    id = RemapRelative(id, eventId, commonId, true);
    SetMapOverride(*this);
    return g_InterpreterState.variables.GetNumber(id);
}

// Has no literal shortcut: a small number is passed on as an ID too.
std::string EventInterpreter::ReadString(int32_t id) {
    id = RemapRelative(id, eventId, commonId, false);
    SetMapOverride(*this);
    return g_InterpreterState.variables.GetString(id);
}

void EventInterpreter::SetVariable(int32_t id, int32_t value) {
    // With event -1, 1100003 would become 999993, which is below the variable IDs; the write is
    // refused instead.
    if (IsRelativeMapSelf(id) && eventId == -1) {
        ShowErrorBox(
            true,
            FormatString(TranslateMessageUtf8(
                             L"マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"),
                         id),
            DescribeExecutionPoint(), "");
        return;
    }
    id = RemapRelative(id, eventId, commonId, true);
    // Logged after the remapping, so the watch gets the absolute ID.
    LogValWatchNumberWrite(id, value);
    SetMapOverride(*this);
    g_InterpreterState.variables.SetNumber(id, value);
}

void EventInterpreter::SetString(int32_t id, std::string text) {
    id = RemapRelative(id, eventId, commonId, false);
    // The text must be logged before it is moved into the store below.
    LogValWatchStringWrite(id, text);
    SetMapOverride(*this);
    g_InterpreterState.variables.SetString(id, nullptr, std::move(text));
}

// Gives the runtime's one shared request, not a request of this context's own.
SceneRequest& EventInterpreter::Request() { return g_CoreState.runtime.request; }
