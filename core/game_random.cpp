#include "core/game_random.h"

#include "platform/clock.h"

namespace {

constexpr uint64_t kMultiplier = 16807;
constexpr uint64_t kModulus = 2147483647;
constexpr uint32_t kLargestValue = 2000000000;

// process-wide: the generator runs on across resets; a fresh replay records where it stands.
uint32_t RandomState = 0;
bool RandomCreated = false;

uint32_t TickSeed() {
    uint32_t tick = static_cast<uint32_t>(GetMilliseconds());
    // A tick count of 0 (the clock's first millisecond) would be the stuck state again.
    return tick == 0 ? 1 : tick;
}

}  // namespace

int32_t GameRandom(int mode, int32_t value) {
    if (!RandomCreated) {
        RandomCreated = true;
        RandomState = TickSeed();
    }
    if (mode == kGameRandomNext) {
        uint64_t x = RandomState;
        do {
            x = x * kMultiplier % kModulus;
        } while (x > kLargestValue);
        RandomState = static_cast<uint32_t>(x);
    } else if (mode == kGameRandomSet) {
        RandomState = static_cast<uint32_t>(value);
    }
    if (RandomState == 0) RandomState = TickSeed();
    return static_cast<int32_t>(RandomState);
}
