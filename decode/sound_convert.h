#pragma once
// The one conversion every decoded sound goes through on its way to the mixer: its channels
// mixed to one or two by where each stands, its rate changed by linear interpolation (the mixer's
// own, which also plays a sound at another pitch), and its floats made 16-bit samples.
#include <cstddef>
#include <cstdint>

// No sound is longer (a year at 2 kHz): a longer declared length is a forged one, bounded
// before it meets a product.
constexpr int64_t kMaxSoundFrames = int64_t{1} << 36;

// How a file orders its channels: WAV's speaker order (the speakers a file names, or the usual
// order for its count), Vorbis's (which Opus's surround streams share), or none known.
enum class ChannelOrder { Wav, Vorbis, Unordered };

// The weight of each channel of the source in each side of the output, each side's weights
// summing to one: sides take their own channels, centres half, the low-frequency channel nothing.
struct DownMix {
    static constexpr int kMaxChannels = 256;
    int channels = 0;     // of the source
    int outChannels = 0;  // 1 or 2
    float weights[2][kMaxChannels] = {};
};
// `wavSpeakers` is a WAV file's speaker mask (0 when it names none).
DownMix DownMixOf(int channels, int outChannels, ChannelOrder order, uint32_t wavSpeakers = 0);
// `frames` frames mixed into `out` (outChannels interleaved floats); channel c of frame f is
// channels[c][f * stride].
void DownMixFrames(const DownMix& mix, const float* const* channels, ptrdiff_t stride, int frames, float* out);

int16_t ToSample(float value);

// A rate change steps through the source in 32.32 fixed-point frames.
constexpr uint64_t ResampleStep(int sourceRate, int outputRate) {
    return (static_cast<uint64_t>(sourceRate) << 32) / static_cast<uint64_t>(outputRate);
}
inline float Interpolate(float now, float next, uint32_t fraction) {
    return now + (next - now) * (fraction * (1.0f / 4294967296.0f));
}
// Where output frame `frame` lies in the source: a frame and the fraction on the way to the next.
struct SourcePoint {
    int64_t frame = 0;
    uint32_t fraction = 0;
};
SourcePoint SourcePointOf(int64_t frame, uint64_t step);
// Output frames of `frames` source frames: every one whose point falls on or before the last.
int64_t ResampledFrames(int64_t frames, uint64_t step);
