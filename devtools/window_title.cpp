#include "devtools/window_title.h"

// The start-up title stays until the test-play tools write their own.
void UpdateWindowTitle() {}
