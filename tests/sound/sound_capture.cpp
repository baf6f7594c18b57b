#include "tests/sound/sound_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::vector<int> CapturedLeft(const std::string& path) {
    const std::string bytes = ReadFileText(path);
    std::vector<int> out;
    for (size_t at = 44; at + 1 < bytes.size(); at += 4) {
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
    return crossings < 2 ? 0 : (crossings - 1) * double(kSoundOutputRate) / (last - first);
}

int LargestStep(const std::vector<int>& samples, size_t from, size_t count) {
    int largest = 0;
    for (size_t i = from + 1; i < std::min(samples.size(), from + count); ++i) {
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    }
    return largest;
}
