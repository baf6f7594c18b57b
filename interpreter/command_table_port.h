#pragma once
// The event-command table: one handler per command code. The handlers live above the
// interpreter, in commands/, which hands their table over once at start-up; the dispatcher
// finds each command's handler there by its code.
#include <cstdint>
#include <span>

class EventInterpreter;

// What a handler returns, which steers the dispatcher.
constexpr uint8_t kCommandAgain = 0;     // run the same command again in a later frame
constexpr uint8_t kCommandFinished = 1;  // done; the run loop looks at waits and children first
constexpr uint8_t kCommandContinue = 2;  // done; the next command runs at once

// Reads its command at `context.currentCommand`.
using CommandHandler = uint8_t (*)(EventInterpreter& context);

struct CommandRow {
    int32_t code;
    CommandHandler handler;
};

// Installs `table` (sorted by code, one row per code; it must outlive every run).
void InstallCommandTable(std::span<const CommandRow> table);
// The handler of `code`; null for a code without a row, which does nothing.
CommandHandler FindCommandHandler(int32_t code);
