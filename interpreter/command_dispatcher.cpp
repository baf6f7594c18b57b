// The dispatcher: runs a context's commands from its line on until one yields, within the
// frame's shared command budget. What each code does is its row's in the command table, which
// commands/ hands down as one span at start-up: most handlers live up there, above this layer.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/long_work.h"
#include "interpreter/command_table_port.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/flow_control.h"

namespace {

// The commands' own codes are small: their handlers are found by code at once, with no probe
// and no compare, as the loop over a list asks for every command.
constexpr uint32_t kDirectCodes = 512;
std::array<CommandHandler, kDirectCodes> g_DirectHandlers{};

// The large fast codes in an open-addressed hash: one probe for nearly every code.
constexpr uint32_t kIndexBits = 8;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
std::array<CommandRow, 1u << kIndexBits> g_CommandIndex{};

uint32_t IndexSlot(int32_t code) { return (static_cast<uint32_t>(code) * 2654435761u) >> (32 - kIndexBits); }

}  // namespace

void InstallCommandTable(std::span<const CommandRow> table) {
    g_DirectHandlers.fill(nullptr);
    g_CommandIndex.fill(CommandRow{0, nullptr});
    size_t hashed = 0;
    for (const CommandRow& row : table) {
        if (static_cast<uint32_t>(row.code) < kDirectCodes) {
            // The first row of a code is its row, as in the hash.
            CommandHandler& direct = g_DirectHandlers[static_cast<uint32_t>(row.code)];
            if (direct == nullptr) direct = row.handler;
            continue;
        }
        // Half full at most, so that a probe for a code without a row soon meets an empty slot.
        if (++hashed > g_CommandIndex.size() / 2) std::abort();
        uint32_t slot = IndexSlot(row.code);
        while (g_CommandIndex[slot].handler != nullptr) slot = (slot + 1) & kIndexMask;
        g_CommandIndex[slot] = row;
    }
}

CommandHandler FindCommandHandler(int32_t code) {
    if (static_cast<uint32_t>(code) < kDirectCodes) return g_DirectHandlers[static_cast<uint32_t>(code)];
    for (uint32_t slot = IndexSlot(code);; slot = (slot + 1) & kIndexMask) {
        const CommandRow& row = g_CommandIndex[slot];
        if (row.code == code || row.handler == nullptr) return row.handler;
    }
}

// After every command the loop asks whether the game must end (the window closed, SIGTERM), so
// that an endless loop of any commands answers a close at once, not after the frame's millions
// of commands; the check reads the clock after every few of the fastest commands only.
uint8_t EventInterpreter::ExecuteCommands() {
    line -= 1;
    if (g_CoreState.runtime.commandCounter >= kFrameCommandBudget || LongWorkMustStop()) return 1;
    LongWorkCheck mustStop;
    for (;;) {
        if (g_CoreState.runtime.reloadMark || list == nullptr) return 1;
        ++line;
        g_CoreState.runningLine = line;
        // A list without its end command, or a jump out of it, ends the list.
        if (static_cast<uint32_t>(line) >= list->size()) {
            End();
            return 1;
        }
        EventCommand& command = (*list)[line];
        currentCommand = &command;
        const CommandHandler handler = FindCommandHandler(command.args.empty() ? 0 : command.args[0]);
        // Hot common-event loops are runs of precompiled commands: they go on without a lookup.
        if (handler == RunPrecompiled && RunPrecompiledCommands(*this) > 0) {
            if (g_CoreState.runtime.commandCounter >= kFrameCommandBudget || mustStop.MustStop()) return 1;
            continue;
        }
        if (handler != nullptr) {
            const uint8_t step = handler(*this);
            if (step != kCommandContinue) return step;
        }
        if (++g_CoreState.runtime.commandCounter >= kFrameCommandBudget || mustStop.MustStop()) return 1;
    }
}
