#include "interpreter/command_port.h"
#include "interpreter/interpreter_links.h"
#include "interpreter/variable_links.h"

// Filled at start-up: the handlers by commands/, the links by the game.
CommandHandlers g_CommandHandlers;
InterpreterLinks g_InterpreterLinks;
VariableLinks g_VariableLinks;
