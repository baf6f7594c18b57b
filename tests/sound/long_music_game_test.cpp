// A BGM of twenty minutes played by a whole game: it goes on past the 11 min 39 s that the
// player once held at most, and at its loop tags, near its end, turns back to the loop start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/database_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"

namespace {

constexpr int kSongRate = 48000;
constexpr int kSpeed = 20;  // pitch 2000 %: twenty seconds of the song in each second of play

// BGM row 0 (the song at pitch 2000 %) from `start`: milliseconds, or above 1,000,000 a variable.
EventCommand PlaySong(int32_t start) { return MakeCommand({kCodeSound, (0 << 4) | (0 << 8), 0, 0, start}); }

// Sections of the song (from second, tone in Hz); each tone is heard twenty times higher.
struct Section {
    int from;
    int hertz;
};
const std::vector<Section> kSections = {{0, 40}, {30, 50}, {40, 40}, {690, 60}, {720, 40}, {1180, 80}, {1190, 100}};
constexpr int kSongSeconds = 1200;

std::vector<uint8_t> TwentyMinuteSong() {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(kSongSeconds) * kSongRate);
    for (size_t i = 0; i < kSections.size(); ++i) {
        const int to = i + 1 < kSections.size() ? kSections[i + 1].from : kSongSeconds;
        const std::vector<int16_t> tone =
            SineTone(kSections[i].hertz, kSongRate, int64_t{to - kSections[i].from} * kSongRate, 0.4);
        samples.insert(samples.end(), tone.begin(), tone.end());
    }
    // The loop runs from 30 s to 1190 s: the last ten seconds are never heard.
    return OggVorbisBytes(samples, kSongRate, 1,
                          {"LOOPSTART=" + std::to_string(30 * kSongRate),
                           "LOOPLENGTH=" + std::to_string(1160 * kSongRate)},
                          0.0f);
}

// The tone of each game frame in Hz (0 for a quiet frame).
std::vector<int> FrameTones(const std::vector<int>& out) {
    std::vector<int> tones;
    for (size_t at = 0; at + kSamplesPerFrame <= out.size(); at += kSamplesPerFrame) {
        const bool loud = Rms(out, at, kSamplesPerFrame) > 4000;
        tones.push_back(loud ? static_cast<int>(std::lround(MeasuredHertz(out, at, kSamplesPerFrame) / 100) * 100) : 0);
    }
    return tones;
}

TEST(LongMusicGame, TwentyMinuteBgmPlaysPastElevenMinutesAndLoopsAtItsTags) {
    TempFolder game;
    // From 690 s for one second of play (690 s to 710 s of the song); then, the same row played
    // again from 1180 s (a start of more than 1,000,000 ms comes from a variable), over the loop
    // end at 1190 s.
    const std::vector<EventCommand> commands = {
        PlaySong(690000), Wait(60), CalculateVariable(1, 590000, kAdd, 590000), PlaySong(NumberVariable(1)), Wait(60),
        StopBgm(),        Wait(5)};
    GameDescription description = ResultGame(commands, "done");
    const DatabaseFiles bgm =
        DescribeDatabase({DatabaseTypeDesc{"BGM",
                                           {{"file", true}, {"volume"}, {"pitch"}, {"loop"}},
                                           {{"", {std::string("BGM/long.ogg"), 100, 100 * kSpeed, 0}}}}});
    description.databases[2].types[1] = bgm.types[0];
    description.databases[2].typeDefs[1] = bgm.typeDefs[0];
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    WriteBytesToFile(game.file("Data/BGM/long.ogg"), TwentyMinuteSong());

    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun result = RunPlayer(game.path(), options);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_EQ(ReadResult(game.path()), "done");

    const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
    const std::vector<int> tones = FrameTones(out);
    size_t first = 0;
    while (first < tones.size() && tones[first] == 0) ++first;
    ASSERT_LT(first + 118, tones.size());
    // 690 s to 709 s of the song (after the frame it fades in): the 60 Hz section all through,
    // past 699 s.
    for (size_t f = first + 1; f < first + 58; ++f)
        ASSERT_EQ(tones[f], 1200) << "frame " << f - first << " of the first play";
    size_t second = first + 58;
    while (second < tones.size() && tones[second] != 1600) ++second;
    ASSERT_LE(second, first + 62) << "the second play starts a second after the first";
    // The same row played again moves at once, without a fade: the loop end at 1190 s falls
    // 10 s / 20 = 24000 samples after the start of its first frame.
    const size_t seam = second * kSamplesPerFrame + 10 * kSongRate / kSpeed;
    EXPECT_NEAR(MeasuredHertz(out, seam - 12000, 11900), 1600, 3) << "the song's last section before its loop end";
    EXPECT_NEAR(MeasuredHertz(out, seam + 100, 11900), 1000, 3) << "the loop start's section";
    EXPECT_NEAR(MeasuredHertz(out, seam - 480, 480), 1600, 40) << "up to the seam";
    EXPECT_NEAR(MeasuredHertz(out, seam + 10, 480), 1000, 40) << "from the seam";
    for (size_t f = first; f < tones.size(); ++f) ASSERT_NE(tones[f], 2000) << "the part after the loop end sounded";
}

}  // namespace
