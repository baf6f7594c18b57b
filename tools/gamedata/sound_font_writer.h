#pragma once
// Our own SoundFont 2 files for tests and fuzz seeds: one looped tone, and as many presets,
// instruments, zones, modulators and sample headers as asked, all over that tone.
#include <cstdint>
#include <vector>

struct SoundFontDescription {
    int presets = 1;
    int presetZones = 1;  // of each preset; zone z of preset p plays instrument (16p + z) modulo their count
    int instruments = 1;
    int instrumentZones = 1;       // of each instrument; zone z of instrument i plays sample (16i + z) modulo theirs
    int presetModulators = 0;      // all in the first zone of preset 0
    int instrumentModulators = 0;  // all in the first zone of instrument 0
    int samples = 1;               // sample headers, all over the same tone
    int toneFrames = 1024;
};

std::vector<uint8_t> SoundFontBytes(const SoundFontDescription& font);
