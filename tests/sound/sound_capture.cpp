/*
 * Reads one channel of a 16-bit stereo capture back into a vector of ints and measures windows of
 * it. The measuring functions keep no state, and a window is a start index and a sample count. All
 * but PitchHertz cut a window that runs past the end down to the samples there; PitchHertz returns
 * 0 for it.
 */
#include "tests/sound/sound_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::vector<int> CapturedLeft(const std::string& path) { return CapturedChannel(path, 0); }

std::vector<int> CapturedChannel(const std::string& path, int channel) {
    const std::string bytes = ReadFileText(path);
    std::vector<int> out;
    for (size_t at = 44 + channel * 2; at + 1 < bytes.size(); at += 4) {
        // The cast to int16_t restores the sign: bytes FF FF give 65535, then -1.
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
    }
    return out;
}

double Rms(const std::vector<int>& samples, size_t from, size_t count) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < std::min(samples.size(), from + count); ++i, ++n) sum += double(samples[i]) * samples[i];
    return n == 0 ? 0 : std::sqrt(sum / n);
}

double MeasuredHertz(const std::vector<int>& samples, size_t from, size_t count) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < std::min(samples.size(), from + count); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // the crossing between the two samples, for sub-sample precision
            const double at = i - 1 + double(-samples[i - 1]) / (samples[i] - samples[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    // N crossings bound N - 1 periods: 11 crossings over 480 samples give 10 * 48000 / 480 = 1000
    // Hz.
    return crossings < 2 ? 0 : (crossings - 1) * double(kSoundOutputRate) / (last - first);
}

double PitchHertz(const std::vector<int>& samples, size_t from, size_t count) {
    const int shortest = kSoundOutputRate / 4000, longest = kSoundOutputRate / 40;
    if (from + count > samples.size() || count <= static_cast<size_t>(longest) * 2) return 0;
    // Normalised autocorrelation of the window with itself shifted by each lag.
    const size_t n = count - longest - 1;
    std::vector<double> r(longest + 2, 0.0);
    // One lag beyond each end of the range, so that the peak test below has both neighbours.
    for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = from; i < from + n; ++i) {
            xy += double(samples[i]) * samples[i + lag];
            xx += double(samples[i]) * samples[i];
            yy += double(samples[i + lag]) * samples[i + lag];
        }
        r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    }
    const double best = *std::max_element(r.begin() + shortest, r.begin() + longest + 1);
    // The first peak nearly as high as the best is the period; its multiples repeat it too.
    for (int lag = shortest; lag <= longest && best > 0.5; ++lag) {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1]) continue;
        const double curve = r[lag - 1] - 2 * r[lag] + r[lag + 1];
        // Vertex of the parabola through the three points: 0.96, 1.0, 0.98 give 0.5 * -0.02 /
        // -0.06, about 0.17 of a sample later.
        const double shift = curve < 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / curve : 0;
        return kSoundOutputRate / (lag + shift);
    }
    return 0;
}

int LargestStep(const std::vector<int>& samples, size_t from, size_t count) {
    int largest = 0;
    for (size_t i = from + 1; i < std::min(samples.size(), from + count); ++i) {
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    }
    return largest;
}
