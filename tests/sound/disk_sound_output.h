#pragma once
// The sound output on SDL's disk driver, for the tests that hear what a real device callback
// mixes: the driver writes stereo float frames into a file.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "tests/support/temp_folder.h"

// Opens the output writing into `file`; false, back on the dummy driver, when SDL has no disk driver.
inline bool OpenDiskSoundOutput(const std::filesystem::path& file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    OpenSoundOutput();
    if (SoundOutputMode() == "device") return true;
    CloseSoundOutput();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return false;
}

inline void CloseDiskSoundOutput() {
    CloseSoundOutput();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The left channel of what the driver wrote.
inline std::vector<float> LeftChannelOf(const std::filesystem::path& file) {
    const std::string bytes = ReadFileText(file);
    std::vector<float> left;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        float value;
        std::memcpy(&value, bytes.data() + at, 4);
        left.push_back(value);
    }
    return left;
}
