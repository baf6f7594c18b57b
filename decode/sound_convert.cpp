#include "decode/sound_convert.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Where a channel stands, as the share it gives each side.
struct Side {
    float left, right;
};
constexpr Side kLeft{1, 0}, kRight{0, 1}, kCentre{.5f, .5f}, kLowFrequency{0, 0};

// WAV's speakers in the order of their bits in a speaker mask.
constexpr Side kWavSpeakers[] = {
    kLeft, kRight, kCentre, kLowFrequency, kLeft,   kRight, kLeft, kRight,  kCentre,  // front L R C, LFE, back L R, ...
    kLeft, kRight, kCentre, kLeft,         kCentre, kRight, kLeft, kCentre, kRight,   // side L R, top ...
};
// The speakers of a WAV file that names none, for 3 to 8 channels.
constexpr uint32_t kWavUsualSpeakers[] = {0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};

// Vorbis's order for 3 to 8 channels.
// clang-format off
constexpr Side kVorbisSides[6][8] = {
    {kLeft, kCentre, kRight},                                                         // L C R
    {kLeft, kRight, kLeft, kRight},                                                   // FL FR RL RR
    {kLeft, kCentre, kRight, kLeft, kRight},                                          // FL C FR RL RR
    {kLeft, kCentre, kRight, kLeft, kRight, kLowFrequency},                           // ... LFE
    {kLeft, kCentre, kRight, kLeft, kRight, kCentre, kLowFrequency},                  // FL C FR SL SR RC LFE
    {kLeft, kCentre, kRight, kLeft, kRight, kLeft, kRight, kLowFrequency},            // FL C FR SL SR RL RR LFE
};
// clang-format on

int BitsSet(uint32_t mask) {
    int count = 0;
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
}

// Channel `c` of `channels` in `order`; where nothing tells, even channels left and odd right.
Side SideOf(int c, int channels, ChannelOrder order, uint32_t wavSpeakers) {
    if (channels == 1) return {1, 1};
    if (channels == 2) return c == 0 ? kLeft : kRight;
    if (order == ChannelOrder::Vorbis && channels <= 8) return kVorbisSides[channels - 3][c];
    if (order == ChannelOrder::Wav) {
        if (BitsSet(wavSpeakers) < channels && channels <= 8) wavSpeakers = kWavUsualSpeakers[channels - 3];
        int seen = 0;
        for (int bit = 0; bit < 32; ++bit) {
            if ((wavSpeakers >> bit & 1) == 0 || seen++ != c) continue;
            return bit < static_cast<int>(std::size(kWavSpeakers)) ? kWavSpeakers[bit] : kCentre;
        }
    }
    return c % 2 == 0 ? kLeft : kRight;
}

}  // namespace

DownMix DownMixOf(int channels, int outChannels, ChannelOrder order, uint32_t wavSpeakers) {
    DownMix mix;
    mix.channels = std::clamp(channels, 1, DownMix::kMaxChannels);
    mix.outChannels = outChannels;
    float sums[2] = {0, 0};
    for (int c = 0; c < mix.channels; ++c) {
        const Side side = SideOf(c, mix.channels, order, wavSpeakers);
        mix.weights[0][c] = side.left;
        mix.weights[1][c] = side.right;
        sums[0] += side.left;
        sums[1] += side.right;
    }
    for (int side = 0; side < 2; ++side) {
        for (int c = 0; c < mix.channels; ++c) mix.weights[side][c] /= std::max(sums[side], 1e-6f);
    }
    return mix;
}

void DownMixFrames(const DownMix& mix, const float* const* channels, ptrdiff_t stride, int frames, float* out) {
    for (int f = 0; f < frames; ++f) {
        float side[2] = {0, 0};
        for (int c = 0; c < mix.channels; ++c) {
            const float value = channels[c][f * stride];
            side[0] += value * mix.weights[0][c];
            side[1] += value * mix.weights[1][c];
        }
        if (mix.outChannels == 1) {
            out[f] = (side[0] + side[1]) * 0.5f;
        } else {
            out[f * 2] = side[0];
            out[f * 2 + 1] = side[1];
        }
    }
}

int16_t ToSample(float value) { return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)); }

SourcePoint SourcePointOf(int64_t frame, uint64_t step) {
    const unsigned __int128 position = static_cast<unsigned __int128>(frame) * step;
    return {static_cast<int64_t>(position >> 32), static_cast<uint32_t>(position)};
}

int64_t ResampledFrames(int64_t frames, uint64_t step) {
    if (frames <= 0 || step == 0) return 0;
    const unsigned __int128 last = static_cast<unsigned __int128>(frames - 1) << 32;
    return static_cast<int64_t>(last / step) + 1;
}
