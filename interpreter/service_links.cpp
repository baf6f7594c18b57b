#include "interpreter/interpreter_links.h"
#include "interpreter/variable_links.h"

// Filled at start-up by the game.
InterpreterLinks g_InterpreterLinks;
VariableLinks g_VariableLinks;
