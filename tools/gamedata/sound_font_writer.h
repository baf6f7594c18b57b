#pragma once
// Our own SoundFont 2 files for tests and fuzz seeds: one instrument over one looped tone, and as
// many presets and sample headers as asked (the further ones empty, as a forged font's would be).
#include <cstdint>
#include <vector>

struct SoundFontDescription {
    int presets = 1;  // preset 0 plays the instrument; the others have one empty zone each
    int samples = 1;  // sample headers, all over the same tone
    int toneFrames = 1024;
};

std::vector<uint8_t> SoundFontBytes(const SoundFontDescription& font);
