// The mixer through the capture output: sample-exact loops, volume, pitch and positions.
#include <cmath>
#include <cstring>

#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"

namespace {

// A sawtooth whose every sample is distinct over 4000 frames, so the capture shows which
// source frame was played.
std::vector<int16_t> Ramp(int frames) {
    std::vector<int16_t> samples(frames);
    for (int i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>((i % 4000) * 8 - 16000);
    return samples;
}

using SoundMixer = SoundCaptureTest;

TEST_F(SoundMixer, EachGameFrameCapturesExactly800Samples) {
    const std::vector<int> left = RunFrames(3);
    EXPECT_EQ(left.size(), 3u * 800u);
    const std::string bytes = ReadFileText(captureFile());
    ASSERT_EQ(bytes.size(), 44u + 3 * 800 * 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(static_cast<uint8_t>(bytes[40]) | static_cast<uint8_t>(bytes[41]) << 8 |
                  static_cast<uint8_t>(bytes[42]) << 16,
              3 * 800 * 4);
}

TEST_F(SoundMixer, LoopGoesBackToItsStartOnTheExactSample) {
    const std::vector<int16_t> source = Ramp(4000);
    const int sound = CreateSound(WavBytes(source, 48000, 1));
    ASSERT_GE(sound, 1);
    SetSoundLoopStartSamples(sound, 1000);
    SetSoundLoopEndSamples(sound, 3000);
    PlaySound(sound, true, true);
    const std::vector<int> out = RunFrames(10);  // 8000 samples: the seam is crossed three times
    for (size_t n = 0; n < out.size(); ++n) {
        const size_t expected = n < 3000 ? n : 1000 + (n - 3000) % 2000;
        ASSERT_NEAR(out[n], source[expected], 1) << "output sample " << n;
    }
}

TEST_F(SoundMixer, OggLoopSeamFromTagsHasNoClick) {
    // 1 kHz at 48 kHz: 48 samples a period, and the loop region holds whole periods.
    const std::vector<int16_t> tone = SineTone(1000, 48000, 48000, 0.5);
    const int sound = CreateSound(OggVorbisBytes(tone, 48000, 1, {"LOOPSTART=4800", "LOOPLENGTH=9600"}));
    ASSERT_GE(sound, 1);
    SetSoundLoopStartSamples(sound, 4800);
    SetSoundLoopEndSamples(sound, 14400);
    PlaySound(sound, true, true);
    const std::vector<int> out = RunFrames(60);
    const int smooth = LargestStep(out, 2000, 4000);  // the wave's own steepest step
    EXPECT_GT(smooth, 1500);
    EXPECT_LE(LargestStep(out, 14300, 200), smooth + 300) << "first seam";
    EXPECT_LE(LargestStep(out, 23900, 200), smooth + 300) << "second seam";
    EXPECT_NEAR(MeasuredHertz(out, 0, out.size()), 1000, 2);
    EXPECT_EQ(SoundPlayingState(sound), 1);
}

TEST_F(SoundMixer, VolumeScalesTheLevelAndGlidesWithoutAClick) {
    const int sound = CreateSound(WavBytes(SineTone(500, 48000, 48000, 0.8), 48000, 1));
    PlaySound(sound, true, true);
    const double full = Rms(RunFrames(2), 0, 1600);
    EXPECT_NEAR(full, 0.8 * 32767 / std::sqrt(2.0), 200);
    SetSoundVolume(sound, 64);
    const std::vector<int> lowered = RunFrames(2);
    EXPECT_NEAR(Rms(lowered, 800, 800) / full, 64 / 255.0, 0.01);
    EXPECT_LE(LargestStep(lowered, 0, 300), LargestStep(lowered, 800, 800) * 4 + 100);
    SetSoundVolume(sound, 0);
    EXPECT_EQ(Rms(RunFrames(2), 800, 800), 0);
    SetSoundVolume(sound, 999);  // clamped
    EXPECT_EQ(GetSoundVolume(sound), 255);
}

TEST_F(SoundMixer, FrequencyChangesPitchAndHowFastThePositionRuns) {
    const int sound = CreateSound(WavBytes(SineTone(1000, 48000, 96000, 0.5), 48000, 1));
    EXPECT_EQ(GetSoundFrequency(sound), 48000);
    SetSoundFrequency(sound, 72000);
    PlaySound(sound, true, true);
    const std::vector<int> out = RunFrames(30);
    EXPECT_NEAR(MeasuredHertz(out, 0, out.size()), 1500, 3);
    EXPECT_NEAR(GetSoundPositionMs(sound), 750, 1);
    SetSoundFrequency(sound, -1);
    EXPECT_EQ(GetSoundFrequency(sound), 48000);
    EXPECT_NEAR(MeasuredHertz(RunFrames(30), 100, 20000), 1000, 2);
}

TEST_F(SoundMixer, ResamplesDataOfAnotherRate) {
    const int sound = CreateSound(WavBytes(SineTone(441, 22050, 22050, 0.5), 22050, 1));
    EXPECT_EQ(GetSoundLengthMs(sound), 1000);
    PlaySound(sound, false, true);
    EXPECT_NEAR(MeasuredHertz(RunFrames(30), 0, 24000), 441, 1);
}

TEST_F(SoundMixer, PlaysFromAPositionAndStopsAtTheEnd) {
    const std::vector<int16_t> source = Ramp(48000);
    const int sound = CreateSound(WavBytes(source, 48000, 1));
    EXPECT_EQ(GetSoundLengthMs(sound), 1000);
    SetSoundPositionMs(sound, 500);
    PlaySound(sound, false, false);
    const std::vector<int> out = RunFrames(1);
    for (int n = 0; n < 800; ++n) ASSERT_NEAR(out[n], source[24000 + n], 1);
    EXPECT_EQ(GetSoundPositionMs(sound), 516);
    RunFrames(29);  // 24000 samples in all reach the end
    EXPECT_EQ(SoundPlayingState(sound), 1);
    RunFrames(1);
    EXPECT_EQ(SoundPlayingState(sound), 0);
    EXPECT_EQ(GetSoundPositionMs(sound), 0);
}

TEST_F(SoundMixer, DuplicatesShareTheDataAndHandlesAreNeverReused) {
    const int sound = CreateSound(WavBytes(SineTone(300, 48000, 4800, 0.3), 48000, 1));
    const int copy = DuplicateSound(sound);
    EXPECT_GT(copy, sound);
    EXPECT_EQ(GetSoundLengthMs(copy), 100);
    EXPECT_EQ(CountSoundHandles(), 2);
    PlaySound(sound, false, true);
    PlaySound(copy, false, true);
    const double both = Rms(RunFrames(1), 0, 800);
    EXPECT_NEAR(both, 2 * 0.3 * 32767 / std::sqrt(2.0), 150);  // same data, same phase: twice the level
    DeleteSound(sound);
    EXPECT_EQ(SoundPlayingState(sound), -1);
    EXPECT_EQ(SoundPlayingState(copy), 1);  // the copy keeps the shared data alive
    const int next = DuplicateSound(copy);
    EXPECT_GT(next, copy);
    DeleteAllSounds();
    EXPECT_EQ(CountSoundHandles(), 0);
    EXPECT_GT(CreateSound(WavBytes(SineTone(300, 48000, 480, 0.3), 48000, 1)), next);
    // Calls on handles that are gone do nothing.
    PlaySound(sound, true, true);
    SetSoundVolume(0, 3);
    EXPECT_EQ(GetSoundPositionMs(sound), -1);
}

TEST_F(SoundMixer, StereoAndEveryWavSampleFormatDecode) {
    struct Case {
        const char* name;
        int bits;
        uint16_t tag;
    };
    const std::vector<int16_t> tone = SineTone(1000, 48000, 4800, 0.5, 2);
    for (const Case& c : {Case{"8-bit", 8, 1}, Case{"24-bit", 24, 1}, Case{"32-bit", 32, 1}, Case{"float", 32, 3}}) {
        std::vector<uint8_t> bytes = WavBytes({}, 48000, 2);
        const int bytesPerSample = c.bits / 8;
        bytes[20] = static_cast<uint8_t>(c.tag);
        bytes[28] = 0;  // the byte rate is not read
        bytes[32] = static_cast<uint8_t>(2 * bytesPerSample);
        bytes[34] = static_cast<uint8_t>(c.bits);
        for (int16_t s : tone) {
            int32_t value = s * 65536;
            if (c.tag == 3) {
                const float f = s / 32768.0f;
                std::memcpy(&value, &f, 4);
            }
            if (c.bits == 8) {
                bytes.push_back(static_cast<uint8_t>((s >> 8) + 128));
            } else {
                for (int b = 4 - bytesPerSample; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
            }
        }
        const uint32_t data = static_cast<uint32_t>(bytes.size() - 44);
        for (int b = 0; b < 4; ++b) bytes[40 + b] = static_cast<uint8_t>(data >> (8 * b));
        const int sound = CreateSound(bytes);
        ASSERT_GE(sound, 1) << c.name;
        PlaySound(sound, false, true);
        EXPECT_NEAR(Rms(RunFrames(1, 1), 0, 800), 0.5 * 32767 / std::sqrt(2.0), 250) << c.name;
        DeleteSound(sound);
    }
}

// Opus and MP3 written by our encoders: the tone, its level and its length come back, whether the
// sound is decoded at once or ahead while it plays, at the file's own rate and channels.
TEST_F(SoundMixer, OpusAndMp3DecodeToTheirTone) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int lengthMs;
        int lengthSlackMs;  // MP3 without an information frame keeps the encoder's delay and padding
    };
    const std::vector<Case> cases = {
        {"Opus mono", OggOpusBytes(SineTone(1000, 48000, 48000, 0.5), 1, {"LOOPSTART=100"}), 1000, 0},
        {"Opus stereo", OggOpusBytes(SineTone(1000, 48000, 24000, 0.5, 2), 2, {}), 500, 0},
        {"MP3 mono 48 kHz", Mp3Bytes(SineTone(1000, 48000, 48000, 0.5), 48000, 1), 1000, 80},
        {"MP3 stereo 44.1 kHz", Mp3Bytes(SineTone(1000, 44100, 22050, 0.5, 2), 44100, 2), 500, 80},
    };
    for (const Case& c : cases) {
        for (bool decodeFully : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (decodeFully ? ", decoded at once" : ", decoded ahead"));
            const int sound = CreateSound(c.bytes, decodeFully);
            ASSERT_GE(sound, 1);
            PlaySound(sound, false, true);
            const std::vector<int> right = RunFrames(20, 1);
            EXPECT_GE(GetSoundLengthMs(sound), c.lengthMs);
            EXPECT_LE(GetSoundLengthMs(sound), c.lengthMs + c.lengthSlackMs);
            // From the fifth frame on, past the encoders' delay and the start of the tone.
            EXPECT_NEAR(MeasuredHertz(right, 4 * 800, 16 * 800), 1000, 2);
            EXPECT_NEAR(Rms(right, 4 * 800, 16 * 800), 0.5 * 32767 / std::sqrt(2.0), 600);
            DeleteSound(sound);
        }
    }
}

// Stereo data takes a faster path than mono: each of its channels, resampled and looped, must
// come out sample for sample as the same channel played alone as mono.
TEST_F(SoundMixer, StereoChannelsMatchTheSameDataPlayedAsMono) {
    const std::vector<int16_t> left = Ramp(4000);
    std::vector<int16_t> right(left.size()), both;
    for (size_t i = 0; i < left.size(); ++i) {
        right[i] = static_cast<int16_t>(-left[(i * 7) % left.size()] / 2);
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    auto play = [&](const std::vector<int16_t>& samples, int channels, int outputChannel) {
        const int sound = CreateSound(WavBytes(samples, 48000, channels));
        EXPECT_GE(sound, 1);
        SetSoundFrequency(sound, 37013);  // a step with a fraction that never repeats soon
        SetSoundVolume(sound, 200);
        SetSoundLoopStartSamples(sound, 1000);
        SetSoundLoopEndSamples(sound, 3001);
        PlaySound(sound, true, true);
        std::vector<int> out = RunFrames(7, outputChannel);
        DeleteSound(sound);
        RunFrames(1);  // its fade-out, before the next
        return out;
    };
    const std::vector<int> monoLeft = play(left, 1, 0);
    const std::vector<int> monoRight = play(right, 1, 0);
    EXPECT_GT(LargestStep(monoLeft, 0, monoLeft.size()), 0);
    EXPECT_EQ(play(both, 2, 0), monoLeft);
    EXPECT_EQ(play(both, 2, 1), monoRight);
}

}  // namespace
