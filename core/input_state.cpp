#include "core/input_state.h"

InputStateRecord InputState;

// The devices are not read yet: every state stays released.
void UpdateInput() {}
