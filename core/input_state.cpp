#include "core/input_state.h"

#include "platform/input.h"
#include "platform/window.h"

InputStateRecord InputState;

namespace {

constexpr int kKeyEnter = 28;
constexpr int kKeyZ = 44;          // the default decide key
constexpr int kKeySpace = 57;
constexpr int kKeyF11 = 87;
constexpr int kKeyF12 = 88;
constexpr int kKeyNumEnter = 156;

}  // namespace

void UpdateInput() {
    const bool active = IsWindowActive();
    const uint8_t decideBefore = InputState.recordedDecide;
    const uint8_t mouseBefore = InputState.mouseLeftHeld;
    bool decide = false;
    bool mouseLeft = false;
    bool f11 = false;
    bool f12 = false;
    if (active) {
        decide = IsKeyHeld(kKeyZ) || IsKeyHeld(kKeyEnter) || IsKeyHeld(kKeySpace) || IsKeyHeld(kKeyNumEnter);
        mouseLeft = (GetMouseButtons() & 1) != 0;
        f11 = IsKeyHeld(kKeyF11);
        f12 = IsKeyHeld(kKeyF12);
    }
    InputState.recordedDecide = decide ? 1 : 0;
    InputState.recordedDecidePressed = (decide && !decideBefore) ? 1 : 0;
    InputState.mouseLeftHeld = mouseLeft ? 1 : 0;
    InputState.mouseLeftPressed = (mouseLeft && !mouseBefore) ? 1 : 0;
    InputState.f11Held = f11 ? 1 : 0;
    InputState.f12Held = f12 ? 1 : 0;
}
