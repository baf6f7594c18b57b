// Music played from its compressed bytes: what is heard is what the same bytes decoded whole
// play, through loop seams, position changes, pitch, stops and the end of a sound played once.
#include <cmath>

#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"

namespace {

constexpr int kToneRate = 48000;

// 12 s of a tone rising from 200 to 2000 Hz: too long to be held decoded, and every moment
// sounds different, so a frame played from the wrong place shows.
std::vector<int16_t> Chirp(int channels) {
    const int frames = kToneRate * 12;
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * channels);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        phase += 2 * M_PI * (200 + 1800.0 * i / frames) / kToneRate;
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(std::lround(std::sin(phase + c) * 12000)));
    }
    return samples;
}

using SoundStreaming = SoundCaptureTest;

TEST_F(SoundStreaming, SoundsAsTheSameBytesDecodedWhole) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int slack;  // Opus and MP3 decoders started at a seek reach the same state only nearly
    };
    const std::vector<Case> cases = {
        {"WAV stereo", WavBytes(Chirp(2), kToneRate, 2), 0},
        {"Ogg Vorbis mono", OggVorbisBytes(Chirp(1), kToneRate, 1, {}, 0.3f), 0},
        {"Ogg Vorbis stereo", OggVorbisBytes(Chirp(2), kToneRate, 2, {}, 0.3f), 0},
        {"Ogg Opus stereo", OggOpusBytes(Chirp(2), 2, {}), 24},
        {"MP3 mono", Mp3Bytes(Chirp(1), kToneRate, 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto play = [&](bool decodeFully) {
            const int sound = CreateSound(c.bytes, decodeFully);
            EXPECT_GE(sound, 1);
            SetSoundLoopStartSamples(sound, 2 * kToneRate);
            SetSoundLoopEndSamples(sound, kToneRate * 23 / 2);
            SetSoundFrequency(sound, kToneRate * 3 / 2);
            SetSoundPositionMs(sound, 10800);
            PlaySound(sound, true, false);
            std::vector<int> out = RunFrames(50);  // over the seam at 11.5 s, back to 2 s
            SetSoundPositionMs(sound, 5000);       // a jump while it sounds
            const std::vector<int> moved = RunFrames(10);
            out.insert(out.end(), moved.begin(), moved.end());
            SetSoundLoopEndSamples(sound, kToneRate * 6);   // a loop end just ahead moves the seam
            const std::vector<int> looped = RunFrames(40);  // 5.25 s on by 1 s: 0.25 s past the seam
            out.insert(out.end(), looped.begin(), looped.end());
            EXPECT_NEAR(GetSoundPositionMs(sound), 2250, 1);
            StopSound(sound);
            const std::vector<int> stopped = RunFrames(2);
            out.insert(out.end(), stopped.begin(), stopped.end());
            // Played once near its end: it stops there, back at the top, and plays from it.
            SetSoundLoopEndSamples(sound, 0);
            SetSoundPositionMs(sound, 11950);
            PlaySound(sound, false, false);
            const std::vector<int> ending = RunFrames(3);
            out.insert(out.end(), ending.begin(), ending.end());
            EXPECT_EQ(SoundPlayingState(sound), 0);
            EXPECT_EQ(GetSoundPositionMs(sound), 0);
            PlaySound(sound, false, true);
            const std::vector<int> again = RunFrames(3);
            out.insert(out.end(), again.begin(), again.end());
            StopSound(sound);
            RunFrames(1);  // its fade-out, before the next play
            DeleteSound(sound);
            return out;
        };
        const std::vector<int> whole = play(true);
        const std::vector<int> streamed = play(false);
        ASSERT_EQ(whole.size(), streamed.size());
        EXPECT_GT(Rms(whole, 0, whole.size()), 3000);
        int largest = 0;
        for (size_t i = 0; i < whole.size(); ++i) largest = std::max(largest, std::abs(whole[i] - streamed[i]));
        EXPECT_LE(largest, c.slack);
    }
}

}  // namespace
