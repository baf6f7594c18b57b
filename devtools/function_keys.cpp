#include "devtools/function_keys.h"

// The test-play function keys arrive with the test-play tools; until then no key acts.
void HandleFunctionKeys() {}
