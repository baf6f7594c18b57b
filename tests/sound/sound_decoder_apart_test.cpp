// Sounds are decoded in a decoder process: a decoder that dies, or one ended because a block took
// past its budget, costs only the sound whose request met it. Every other stream goes on from the
// frame it had reached on a new decoder, sounding as it would have without the fault.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/sound_apart.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "decode/decoder_protocol.h"

namespace {

constexpr int kRate = 48000;

// 6 s of a rising tone: streamed, not held, and every moment sounds different.
std::vector<int16_t> Chirp(int channels) {
    const int frames = kRate * 6;
    std::vector<int16_t> samples;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        phase += 2 * M_PI * (300 + 1500.0 * i / frames) / kRate;
        for (int c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(std::lround(std::sin(phase) * 9000)));
    }
    return samples;
}

std::vector<uint8_t> FaultBytes(const std::string& fault) {
    const std::string text = kTestFaultPrefix + fault;
    return std::vector<uint8_t>(text.begin(), text.end());
}

class SoundDecoderApart : public SoundCaptureTest {
protected:
    void SetUp() override {
        SoundCaptureTest::SetUp();
        AllowSoundDecoderTestFaultsForTests(true);
    }
    void TearDown() override {
        SetSoundBlockBudgetForTests(0);
        AllowSoundDecoderTestFaultsForTests(false);
        SoundCaptureTest::TearDown();
    }
    // `music` played from the top for 2.5 s; `fault` runs half a second in. Left channel.
    std::vector<int> PlayThrough(const std::vector<uint8_t>& music, const std::function<void()>& fault) {
        const int sound = CreateSound(music, false);
        EXPECT_GE(sound, 1);
        PlaySound(sound, true, true);
        std::vector<int> out = RunFrames(30);
        if (fault) fault();
        const std::vector<int> rest = RunFrames(120);  // past the window decoded before the fault
        out.insert(out.end(), rest.begin(), rest.end());
        DeleteSound(sound);
        RunFrames(1);
        return out;
    }
};

int LargestDifference(const std::vector<int>& a, const std::vector<int>& b) {
    int largest = a.size() == b.size() ? 0 : 1 << 16;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

struct Music {
    const char* name;
    std::vector<uint8_t> bytes;
    int slack;  // Opus and MP3 decoders started at a seek reach the same state only nearly
};

std::vector<Music> EveryKind() {
    return {
        {"WAV stereo", WavBytes(Chirp(2), kRate, 2), 0},
        {"Ogg Vorbis stereo", OggVorbisBytes(Chirp(2), kRate, 2, {}, 0.3f), 0},
        {"Ogg Opus stereo", OggOpusBytes(Chirp(2), 2, {}), 24},
        {"MP3 stereo", Mp3Bytes(Chirp(2), kRate, 2), 1},
    };
}

TEST_F(SoundDecoderApart, AStreamGoesOnFromWhereItWasWhenItsDecoderDies) {
    for (const Music& music : EveryKind()) {
        SCOPED_TRACE(music.name);
        const std::vector<int> plain = PlayThrough(music.bytes, nullptr);
        int before = 0, after = 0;
        const std::vector<int> crashed = PlayThrough(music.bytes, [&] {
            before = SoundDecoderProcessForTests();
            EXPECT_FALSE(SendSoundDecoderFaultForTests(DecoderRequestKind::CrashForTests));
        });
        after = SoundDecoderProcessForTests();
        EXPECT_GT(before, 0);
        EXPECT_GT(after, 0);
        EXPECT_NE(before, after);
        EXPECT_GT(Rms(plain, plain.size() / 2, plain.size() / 2), 3000);
        EXPECT_LE(LargestDifference(plain, crashed), music.slack);
    }
}

TEST_F(SoundDecoderApart, ABlockPastItsBudgetOrADeadDecoderCostsOnlyItsOwnSound) {
    SetSoundBlockBudgetForTests(500);
    const std::vector<uint8_t> music = OggVorbisBytes(Chirp(2), kRate, 2, {}, 0.3f);
    const std::vector<int> plain = PlayThrough(music, nullptr);
    struct Case {
        const char* fault;
        bool effect;
    };
    for (const Case& c : {Case{"spin", false}, Case{"spin", true}, Case{"crash", false}, Case{"crash", true}}) {
        SCOPED_TRACE(std::string(c.fault) + (c.effect ? ", effect" : ", music"));
        std::string why;
        int refused = 0;
        const std::vector<int> heard = PlayThrough(music, [&] {
            const std::vector<uint8_t> bytes = FaultBytes(c.fault);
            refused = CreateSoundFromMemory(bytes.data(), bytes.size(), c.effect, &why);
        });
        // Refused as a file whose samples do not decode, and the music played on unchanged.
        EXPECT_EQ(refused, -1);
        EXPECT_EQ(why, "its samples do not decode: the file is damaged");
        EXPECT_EQ(LargestDifference(plain, heard), 0);
    }
}

}  // namespace
