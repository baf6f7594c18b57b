#pragma once
// The command table: every event-command code with its handler, sorted by code. The game hands
// it to the interpreter at start-up (InstallCommandTable).
#include <span>

#include "interpreter/command_table_port.h"

std::span<const CommandRow> CommandTable();
