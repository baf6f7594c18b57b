#include "platform/clock.h"

#include <chrono>
#include <thread>

#include <SDL.h>
#include <time.h>

#include "platform/window.h"

int GetMilliseconds() {
    // SDL starts its tick count on first use; the int wraps after ~24 days like the kit's.
    return static_cast<int>(static_cast<uint32_t>(SDL_GetTicks64()));
}

int64_t GetCoarseMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

int64_t GetHighResCounter() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }

int64_t GetHighResFrequency() { return static_cast<int64_t>(SDL_GetPerformanceFrequency()); }

void WaitMilliseconds(int ms) {
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

void WaitForWindowEvents(int64_t microseconds) {
    if (microseconds <= 0) return;
    // Headless no event needs an early answer, and the dummy driver could only poll for one.
    if (microseconds >= 1000 && IsPlatformStarted() && !IsHeadless()) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(microseconds / 1000));
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}
