// Opus and MP3 files made by the real encoders, played by a whole game as sound effects and as
// looping BGM: what a player hears is the tone that was encoded, at its level and for its length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"

namespace {

constexpr int kLoud = 1000;  // frame level that counts as sound

// First sample of each sound that follows at least `quietFrames` silent frames.
std::vector<size_t> Onsets(const std::vector<int>& out, int quietFrames) {
    std::vector<size_t> onsets;
    int quiet = quietFrames;
    for (size_t f = 0; (f + 1) * kSamplesPerFrame <= out.size(); ++f) {
        if (Rms(out, f * kSamplesPerFrame, kSamplesPerFrame) < kLoud) {
            ++quiet;
            continue;
        }
        if (quiet >= quietFrames) {
            size_t at = f * kSamplesPerFrame;
            while (std::abs(out[at]) < 500) ++at;
            onsets.push_back(at);
        }
        quiet = 0;
    }
    return onsets;
}

// Samples from `onset` to the last one above the noise before the next silent frame.
size_t ToneLength(const std::vector<int>& out, size_t onset) {
    size_t frameEnd = onset;
    while (frameEnd + kSamplesPerFrame <= out.size() && Rms(out, frameEnd, kSamplesPerFrame) >= kLoud / 4) {
        frameEnd += kSamplesPerFrame;
    }
    size_t last = onset;
    for (size_t i = onset; i < std::min(out.size(), frameEnd + kSamplesPerFrame); ++i) {
        if (std::abs(out[i]) >= 500) last = i;
    }
    return last + 1 - onset;
}

TEST(CompressedSoundGame, OpusAndMp3PlayTheirEncodedToneAsEffectAndAsLoopingBgm) {
    TempFolder game;
    const std::vector<EventCommand> commands = {PlayFile(2, "SE/tone.wav"),
                                                Wait(40),
                                                PlayFile(2, "SE/tone.opus"),
                                                Wait(40),
                                                PlayFile(2, "SE/tone.mp3"),
                                                Wait(40),
                                                PlayFile(0, "BGM/song.opus"),
                                                Wait(70),
                                                StopBgm(),
                                                Wait(20),
                                                PlayFile(0, "BGM/song.mp3"),
                                                Wait(70),
                                                StopBgm(),
                                                Wait(20)};
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));
    // 300 ms effects of one tone; the MP3 at 44.1 kHz in stereo, so it is resampled on the way.
    WriteBytesToFile(game.file("Data/SE/tone.wav"), WavBytes(SineTone(1000, 48000, 14400, 0.4), 48000, 1));
    WriteBytesToFile(game.file("Data/SE/tone.opus"), OggOpusBytes(SineTone(1000, 48000, 14400, 0.4), 1, {}));
    WriteBytesToFile(game.file("Data/SE/tone.mp3"), Mp3Bytes(SineTone(1000, 44100, 13230, 0.4, 2), 44100, 2));
    // 500 ms songs, heard for more than a second: they loop.
    WriteBytesToFile(game.file("Data/BGM/song.opus"), OggOpusBytes(SineTone(600, 48000, 24000, 0.4, 2), 2, {}));
    WriteBytesToFile(game.file("Data/BGM/song.mp3"), Mp3Bytes(SineTone(800, 48000, 24000, 0.4), 48000, 1));

    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun result = RunPlayer(game.path(), options);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_EQ(ReadResult(game.path()), "done");

    const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
    const std::vector<size_t> onsets = Onsets(out, 10);
    ASSERT_EQ(onsets.size(), 5u) << "each sound starts once, after silence";
    const size_t wav = onsets[0];
    const double level = Rms(out, wav + 2400, 9600);
    ASSERT_GT(level, 2000);
    EXPECT_NEAR(MeasuredHertz(out, wav + 2400, 9600), 1000, 1);
    EXPECT_NEAR(double(ToneLength(out, wav)), 14400, 48);

    struct Effect {
        const char* name;
        size_t onset;
        int slack;          // samples of the codec's smearing at the tone's edges
        double levelSlack;  // LAME's quantisation takes about 5 % off a pure tone's level
    };
    for (const Effect& e : {Effect{"Opus", onsets[1], 240, 0.03}, Effect{"MP3", onsets[2], 480, 0.07}}) {
        SCOPED_TRACE(e.name);
        EXPECT_NEAR(MeasuredHertz(out, e.onset + 2400, 9600), 1000, 2);
        EXPECT_NEAR(Rms(out, e.onset + 2400, 9600), level, level * e.levelSlack);
        EXPECT_NEAR(double(ToneLength(out, e.onset)), 14400, e.slack);
    }

    struct Song {
        const char* name;
        size_t onset;
        double hertz, levelSlack;
    };
    for (const Song& s : {Song{"Opus", onsets[3], 600, 0.03}, Song{"MP3", onsets[4], 800, 0.07}}) {
        SCOPED_TRACE(s.name);
        // The first pass and, past the song's 500 ms, the second.
        for (size_t from : {size_t(4800), size_t(30000)}) {
            EXPECT_NEAR(MeasuredHertz(out, s.onset + from, 12000), s.hertz, 2) << "at " << from;
            EXPECT_NEAR(Rms(out, s.onset + from, 12000), level, level * s.levelSlack) << "at " << from;
        }
        // Stopped after 70 frames: silence well before the next sound.
        EXPECT_LT(Rms(out, s.onset + 75 * kSamplesPerFrame, 5 * kSamplesPerFrame), 50);
    }
}

}  // namespace
