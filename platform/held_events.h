#pragma once
// Inside the platform layer only: the window's events that a wait inside a command takes from
// SDL and leaves for the next message step, in order.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

#include <SDL_events.h>

// A wait of minutes holds what the user does meanwhile. Past kMostHeldEvents events in order,
// only where each key, button and finger ended, the mouse's last place, the wheel's sum and the
// last of each window's events are kept: a release is never lost, so nothing stays held after
// the wait, and the memory stays bounded however long it lasts.
class HeldEvents {
public:
    static constexpr size_t kMostHeldEvents = 4096;

    void Hold(const SDL_Event& event);
    bool Empty() const { return ordered_.empty() && folded_.empty(); }
    // Hands every held event to `handle`, the ordered ones first, and forgets them; what
    // `handle` holds meanwhile is handed on too.
    template <typename Handle>
    void Release(Handle handle) {
        while (!Empty()) {
            std::deque<SDL_Event> ordered;
            std::vector<SDL_Event> folded;
            ordered.swap(ordered_);
            folded.swap(folded_);
            foldedAt_.clear();
            for (const SDL_Event& event : ordered) handle(event);
            for (const SDL_Event& event : folded) handle(event);
        }
    }
    void Clear();

private:
    // What an event is about (a key of a window, a button, a finger ...): of two events about the
    // same thing the later one tells how it ended.
    using Subject = std::tuple<uint32_t, uint32_t, int64_t, int64_t>;
    void Fold(const SDL_Event& event);

    std::deque<SDL_Event> ordered_;
    std::vector<SDL_Event> folded_;
    std::map<Subject, size_t> foldedAt_;
};
