// Sounds of more than two channels are mixed to two by where each channel stands, alike for every
// kind of file: a 5.1 WAV's centre came out all on the left (WAV took even channels left and odd
// ones right) where a 5.1 Vorbis's was split evenly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "decode/sound_decode.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = kRate / 2;
constexpr double kToneRms = 0.5 / 1.4142135623730951;  // of the 0.5 sine below

// `channels` channels, silent but `loud`, which holds a 1 kHz tone.
std::vector<int16_t> ToneIn(int channels, int loud) {
    const std::vector<int16_t> tone = SineTone(1000, kRate, kFrames, 0.5, 1);
    std::vector<int16_t> samples(static_cast<size_t>(kFrames) * channels, 0);
    for (int f = 0; f < kFrames; ++f) samples[static_cast<size_t>(f) * channels + loud] = tone[f];
    return samples;
}

// 16-bit PCM in the extensible format, whose speaker mask names the channels' places.
std::vector<uint8_t> ExtensibleWavBytes(const std::vector<int16_t>& samples, int channels, uint32_t speakers) {
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const auto text = [&bytes](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    text("RIFF");
    put(4 + 48 + 8 + data, 4);
    text("WAVE");
    text("fmt ");
    put(40, 4);
    put(0xFFFE, 2);
    put(channels, 2);
    put(kRate, 4);
    put(kRate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    put(22, 2);  // the extension's size
    put(16, 2);  // valid bits
    put(speakers, 4);
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    bytes.insert(bytes.end(), pcm, pcm + 16);
    text("data");
    put(data, 4);
    for (int16_t sample : samples) put(static_cast<uint16_t>(sample), 2);
    return bytes;
}

double ChannelRms(const std::vector<int16_t>& samples, int channel) {
    double sum = 0;
    const size_t frames = samples.size() / 2;
    for (size_t f = frames / 10; f < frames * 9 / 10; ++f) sum += std::pow(samples[f * 2 + channel] / 32768.0, 2);
    return std::sqrt(sum / static_cast<double>(frames * 8 / 10));
}

TEST(SurroundDownMix, EachChannelGoesToTheSidesWhereItStands) {
    // The tone's share in each side: sides take their own channels, centres half and the
    // low-frequency channel nothing, each side then divided by the sum of its weights (2.5 for
    // 5.1, 1.5 for three channels, 2 for front left, right, centre and back centre).
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        double left, right;
    } cases[] = {
        {"5.1 WAV, centre", WavBytes(ToneIn(6, 2), kRate, 6), 0.2, 0.2},
        {"5.1 Vorbis, centre", OggVorbisBytes(ToneIn(6, 1), kRate, 6, {}), 0.2, 0.2},
        {"5.1 WAV, front left", WavBytes(ToneIn(6, 0), kRate, 6), 0.4, 0},
        {"5.1 WAV, low frequency", WavBytes(ToneIn(6, 3), kRate, 6), 0, 0},
        {"5.1 WAV, back right", WavBytes(ToneIn(6, 5), kRate, 6), 0, 0.4},
        {"3-channel WAV, centre", WavBytes(ToneIn(3, 2), kRate, 3), 1 / 3.0, 1 / 3.0},
        {"WAV naming a back centre", ExtensibleWavBytes(ToneIn(4, 3), 4, 0x107), 0.25, 0.25},
        {"WAV naming a back right", ExtensibleWavBytes(ToneIn(4, 3), 4, 0x33), 0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<SoundDecoder> decoder = OpenSoundDecoder(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(decoder);
        ASSERT_EQ(decoder->channels(), 2);
        std::vector<int16_t> out(static_cast<size_t>(kFrames) * 2);
        ASSERT_EQ(decoder->Read(out.data(), kFrames), kFrames);
        EXPECT_NEAR(ChannelRms(out, 0), kToneRms * c.left, 0.005);
        EXPECT_NEAR(ChannelRms(out, 1), kToneRms * c.right, 0.005);
    }
}

// Through the player: a 5.1 WAV and a 5.1 Vorbis effect whose centre alone is loud sound as loud
// on both sides, and as loud as each other.
TEST(SurroundDownMix, ACentreOnlySurroundEffectSoundsOnBothSidesAlike) {
    TempFolder game;
    const std::vector<EventCommand> commands = {PlayFile(2, "SE/centre.wav"), Wait(45), PlayFile(2, "SE/centre.ogg"),
                                                Wait(45)};
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));
    WriteBytesToFile(game.file("Data/SE/centre.wav"), WavBytes(ToneIn(6, 2), kRate, 6));
    WriteBytesToFile(game.file("Data/SE/centre.ogg"), OggVorbisBytes(ToneIn(6, 1), kRate, 6, {}));

    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun run = RunPlayer(game.path(), options);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_EQ(ReadResult(game.path()), "done");

    const std::vector<int> left = CapturedChannel(game.file("capture.wav"), 0);
    const std::vector<int> right = CapturedChannel(game.file("capture.wav"), 1);
    // The game frames where either side sounds, in runs: one run a sound.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t f = 0; (f + 1) * kSamplesPerFrame <= left.size(); ++f) {
        const size_t at = f * kSamplesPerFrame;
        if (std::max(Rms(left, at, kSamplesPerFrame), Rms(right, at, kSamplesPerFrame)) < 300) continue;
        if (runs.empty() || runs.back().second != f) runs.emplace_back(f, f);
        runs.back().second = f + 1;
    }
    ASSERT_EQ(runs.size(), 2u) << "each effect sounds once";
    std::vector<double> levels;
    for (const auto& [first, end] : runs) {
        SCOPED_TRACE(levels.empty() ? "WAV" : "Vorbis");
        ASSERT_GT(end - first, 20u);
        const size_t from = (first + 5) * kSamplesPerFrame, count = (end - first - 10) * kSamplesPerFrame;
        const double leftLevel = Rms(left, from, count), rightLevel = Rms(right, from, count);
        EXPECT_GT(leftLevel, 1000);
        EXPECT_NEAR(rightLevel, leftLevel, leftLevel * 0.02);
        levels.push_back(leftLevel);
    }
    EXPECT_NEAR(levels[1], levels[0], levels[0] * 0.05);
}

}  // namespace
