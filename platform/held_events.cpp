#include "platform/held_events.h"

#include <algorithm>

namespace {

enum class HeldSubject : uint32_t { Key, Button, Finger, Motion, Wheel, Window, Pads };

// Past the ordered events: at most this many subjects, and releases of as many more as could
// have been pressed before (the ordered events, the folded ones, and keys, buttons and fingers
// already held when the wait began).
constexpr size_t kMostFoldedPresses = HeldEvents::kMostHeldEvents;
constexpr size_t kMostFoldedSubjects = 4 * HeldEvents::kMostHeldEvents;

bool IsRelease(const SDL_Event& event) {
    return event.type == SDL_KEYUP || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_FINGERUP;
}

// False for events that are not kept once the ordered ones are full (text, pads' own buttons).
bool SubjectOf(const SDL_Event& event, HeldSubject& kind, uint32_t& window, int64_t& first, int64_t& second) {
    first = second = 0;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            kind = HeldSubject::Key, window = event.key.windowID, first = event.key.keysym.scancode;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            kind = HeldSubject::Button, window = event.button.windowID;
            first = event.button.which, second = event.button.button;
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            kind = HeldSubject::Finger, window = 0;
            first = event.tfinger.touchId, second = event.tfinger.fingerId;
            return true;
        case SDL_MOUSEMOTION: kind = HeldSubject::Motion, window = event.motion.windowID; return true;
        case SDL_MOUSEWHEEL: kind = HeldSubject::Wheel, window = event.wheel.windowID; return true;
        case SDL_WINDOWEVENT: {
            kind = HeldSubject::Window, window = event.window.windowID;
            const bool focus = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                               event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
            first = focus ? SDL_WINDOWEVENT_FOCUS_GAINED : event.window.event;
            return true;
        }
        // The pads are read again from the devices present at either.
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED: kind = HeldSubject::Pads, window = 0; return true;
        default: return false;
    }
}

// The wheel's turns as one normal-direction event, so that two can be added.
SDL_Event NormalWheel(const SDL_Event& event) {
    SDL_Event normal = event;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        normal.wheel.x = -event.wheel.x, normal.wheel.y = -event.wheel.y;
        normal.wheel.preciseX = -event.wheel.preciseX, normal.wheel.preciseY = -event.wheel.preciseY;
        normal.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    }
    return normal;
}

Sint32 AddTurns(Sint32 a, Sint32 b) {
    constexpr int64_t kMost = 1 << 30;
    return static_cast<Sint32>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, -kMost, kMost));
}

}  // namespace

void HeldEvents::Hold(const SDL_Event& event) {
    // Only the last place of the mouse counts.
    if (event.type == SDL_MOUSEMOTION && !ordered_.empty() && ordered_.back().type == SDL_MOUSEMOTION &&
        ordered_.back().motion.windowID == event.motion.windowID) {
        ordered_.back() = event;
        return;
    }
    if (ordered_.size() < kMostHeldEvents) ordered_.push_back(event);
    else Fold(event);
}

void HeldEvents::Fold(const SDL_Event& event) {
    HeldSubject kind{};
    uint32_t window = 0;
    int64_t first = 0, second = 0;
    if (!SubjectOf(event, kind, window, first, second)) return;
    const Subject subject{static_cast<uint32_t>(kind), window, first, second};
    const auto found = foldedAt_.find(subject);
    if (found != foldedAt_.end()) {
        SDL_Event& kept = folded_[found->second];
        if (kind != HeldSubject::Wheel) {
            kept = event;
            return;
        }
        const SDL_Event turns = NormalWheel(event);
        kept.wheel.x = AddTurns(kept.wheel.x, turns.wheel.x);
        kept.wheel.y = AddTurns(kept.wheel.y, turns.wheel.y);
        kept.wheel.preciseX += turns.wheel.preciseX;
        kept.wheel.preciseY += turns.wheel.preciseY;
        return;
    }
    const size_t most = IsRelease(event) ? kMostFoldedSubjects : kMostFoldedPresses;
    if (folded_.size() >= most) return;
    foldedAt_.emplace(subject, folded_.size());
    folded_.push_back(kind == HeldSubject::Wheel ? NormalWheel(event) : event);
}

void HeldEvents::Clear() {
    ordered_.clear();
    folded_.clear();
    foldedAt_.clear();
}
