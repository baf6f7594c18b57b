#include "interpreter/context_port.h"
#include "interpreter/variable_port.h"

// Filled at start-up by the game.
ContextPort g_ContextPort;
VariablePort g_VariablePort;
