// Feeds arbitrary bytes to the sound manager's scan for "LOOPSTART=" and "LOOPLENGTH=".
#include <cstddef>
#include <cstdint>

#include "sound/sound_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SoundManager manager;
    manager.loopStartSample.clear();
    manager.loopEndSample.clear();
    manager.ReadLoopTags(1, data, size);
    for (const auto& [handle, end] : manager.loopEndSample) {
        if (end < 0) __builtin_trap();  // a sum that wrapped round
    }
    return 0;
}
