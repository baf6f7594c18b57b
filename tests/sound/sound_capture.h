#pragma once
// In-process sound tests: the output is a capture file in a temporary folder, and each test
// runs game frames of sound and reads back what they produced.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "tests/support/temp_folder.h"

// The capture's samples in a frame: 48 kHz at 60 frames a second.
inline constexpr int kSamplesPerFrame = 800;

class SoundCaptureTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZANT_SOUND_CAPTURE", folder_.file("capture.wav").c_str(), 1);
        OpenSoundOutput();
        ASSERT_EQ(SoundOutputMode(), "capture");
    }
    void TearDown() override {
        CloseSoundOutput();
        unsetenv("ZANT_SOUND_CAPTURE");
    }
    // The left channel of `frames` game frames, as 16-bit values.
    std::vector<int> RunFrames(int frames, int channel = 0) {
        const size_t before = ReadFileText(folder_.file("capture.wav")).size();
        for (int i = 0; i < frames; ++i) AdvanceSoundFrame();
        const std::string bytes = ReadFileText(folder_.file("capture.wav"));
        std::vector<int> out;
        for (size_t at = before + channel * 2; at + 1 < bytes.size(); at += 4) {
            out.push_back(
                static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
        }
        return out;
    }
    int CreateSound(const std::vector<uint8_t>& bytes, bool decodeFully = true) {
        return CreateSoundFromMemory(bytes.data(), bytes.size(), decodeFully);
    }
    const std::string captureFile() const { return folder_.file("capture.wav"); }

private:
    TempFolder folder_;
};

// The left channel of a whole capture file written by a run of the player, as 16-bit values.
std::vector<int> CapturedLeft(const std::string& path);
// Channel `channel` (0 left, 1 right) of the same.
std::vector<int> CapturedChannel(const std::string& path, int channel);
// Root mean square of samples [from, from + count).
double Rms(const std::vector<int>& samples, size_t from, size_t count);
// Frequency from the rising zero crossings of samples [from, from + count) at 48 kHz: exact for
// a pure tone, but the overtones of an instrument add crossings of their own.
double MeasuredHertz(const std::vector<int>& samples, size_t from, size_t count);
// Fundamental of an instrument's tone in samples [from, from + count), between 40 and 4000 Hz,
// from the shortest period at which the tone repeats (0 when none is found).
double PitchHertz(const std::vector<int>& samples, size_t from, size_t count);
// Largest step between neighbouring samples: a click stands out far above a smooth wave's.
int LargestStep(const std::vector<int>& samples, size_t from, size_t count);
