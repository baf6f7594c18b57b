#pragma once
// The state of one running event-command list: the main context, the context of each parallel
// map event and parallel common-event slot, and the contexts of called events held by value
// inside their caller.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/event_command.h"

struct CommonEvent;
class Game_Character;
struct SceneRequest;

// Count of an endless loop on the loop stack.
constexpr int32_t kEndlessLoopCount = 2000000000;
// Branch slot of a case that was entered or a branch that ended.
constexpr int32_t kBranchDone = -100;
// Awaited character: none.
constexpr int32_t kNoAwaitedCharacter = -1000;

class EventInterpreter {
public:
    uint8_t isMain = 0;
    int32_t callDepth = 0;
    int32_t line = 0;  // -1 after End
    uint8_t messageWait = 0;
    uint8_t allMovesWait = 0;
    uint8_t keyInputWait = 0;
    int32_t mapId = 0;
    int32_t eventId = -1;
    int32_t commonId = -1;
    int32_t waitCounter = 0;
    std::vector<EventInterpreter> children;  // only the first one runs
    EventInterpreter* parent = nullptr;
    std::array<int32_t, 500> branchSlots{};
    std::vector<EventCommand>* list = nullptr;  // null while idle
    std::vector<EventCommand> ownList;
    std::vector<CommonEvent> autorunCopies;  // main context only
    int32_t lastCalledCommonEvent = 0;
    std::vector<int32_t> loopIndents;
    std::vector<int32_t> loopCounts;
    uint8_t messageStep = 1;
    int32_t keyInputResult1 = 0;
    int32_t keyInputResult2 = 0;
    int32_t stringInputHandle = 0;
    int32_t stringInputDestination = 0;
    int32_t stringInputLength = 0;
    std::string stringInputPrefix;
    int32_t stringInputUncancellable = 0;
    int32_t keyInputCode = 0;
    int32_t downloadWait = 0;
    int32_t awaitedCharacter = kNoAwaitedCharacter;
    int32_t parallelFlag = 0;
    EventCommand* currentCommand = nullptr;
    int32_t returnDestination = 0;
    int32_t returnSource = 0;
    uint8_t scrollWait = 0;

    EventInterpreter();
    ~EventInterpreter();
    // Member-wise copies; a list or current command that points into the source's own list
    // points into the copy's own list afterwards, so that a copy never reads its source. An open
    // string input is the platform's one box with one owner: a copy holds none (a save's copy of
    // the map must not close the live box when it goes), a move hands it on with the children's,
    // and an assignment first closes what the overwritten context had open, as cancelled.
    EventInterpreter(const EventInterpreter& other);
    EventInterpreter(EventInterpreter&& other) noexcept;
    EventInterpreter& operator=(const EventInterpreter& other);
    EventInterpreter& operator=(EventInterpreter&& other) noexcept;

    // Closes an open string input as cancelled, then starts afresh (see Clear).
    void Reset(uint8_t mainFlag);
    // Closes the open string input of this context and of its children as cancelled: the
    // destination gets its text from before the input back.
    void CloseStringInputs();
    void Clear();
    void End();
    // Leaves the line before the next command with the current command's indent.
    bool SkipToSameIndent();
    // The character an argument names (see FindCharacter); defined beside the characters, in
    // world/map_changes.cpp.
    Game_Character* ResolveCharacter(int32_t argument);

    // Starts `commands` from line 0 (a list already held elsewhere is pointed at, not copied).
    void StartList(std::vector<EventCommand>* commands);

    // Where a command hands back what only the game may carry out once the frame's interpreters
    // have run (a load, a reset, the program's end, a transfer): the scene's one request value.
    SceneRequest& Request();

    // Command-side variable access: relative IDs are made absolute for this context.
    int32_t ReadValue(int32_t id);
    std::string ReadString(int32_t id);
    void SetVariable(int32_t id, int32_t value);
    void SetString(int32_t id, std::string text);

    // The run loop (world/event_run.cpp, beside the map it waits on and starts events of) and
    // the dispatcher.
    void Run();
    // An idle main context takes the reserved common event, else the first started map event,
    // else the first autorun common event whose condition holds.
    void StartNextEvent();
    uint8_t ExecuteCommands();

    // The branch slot of an indent; malformed negative indents share slot 0.
    int32_t& BranchSlot(int indent) { return branchSlots[indent < 0 ? 0 : indent]; }
    bool operator==(const EventInterpreter&) const = default;

private:
    void CopyFrom(const EventInterpreter& other);
    // Takes the open string inputs of `other` and its children, whose copy this context is.
    void TakeStringInputs(EventInterpreter& other);
    void CloseStringInputCancelled();
    bool RunChildren();
    bool HandleStringInput();
    bool HeldByWaits();
};
