#include "interpreter/common_event_precompiler.h"

// Until the interpreter runs common events they stay as loaded.
void PrecompileCommonEvents() {}
