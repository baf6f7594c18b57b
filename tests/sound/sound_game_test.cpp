// Whole games run headless by the real player with the sound captured: what a player hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/sound_font_search.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_commands.h"
#include "tests/sound/sound_fonts.h"
#include "tests/support/game_fixture.h"

namespace {

// The sound command playing a sound effect given by file name, `delay` frames later.
EventCommand PlaySeFile(const std::string& file, int delay) {
    return MakeCommand({kCodeSound, (2 << 4) | (2 << 24), delay, 0, 0, 100, 100, 0}, {file});
}

TEST(SoundGame, DelayedEffectStartsOnItsFrameInEveryRun) {
    TempFolder game;
    GameDescription description =
        ResultGame({PlaySeFile("SE/first.wav", 0), PlaySeFile("SE/second.wav", 10), MakeCommand({kCodeWait, 30})},
                   "done");
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    // 100 ms each: the first one is over well before the second begins.
    WriteBytesToFile(game.file("Data/SE/first.wav"), WavBytes(SineTone(500, 48000, 4800, 0.4), 48000, 1));
    WriteBytesToFile(game.file("Data/SE/second.wav"), WavBytes(SineTone(2000, 48000, 4800, 0.4), 48000, 1));
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 2; ++run) {
        PlayerOptions options;
        options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
        const PlayerRun result = RunPlayer(game.path(), options);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        ASSERT_EQ(ReadResult(game.path()), "done");
        runs.push_back(CapturedLeft(game.file("capture.wav")));
    }
    const std::vector<int>& out = runs[0];
    ASSERT_EQ(out.size() % 800, 0u);
    int first = -1;
    for (size_t f = 0; f * 800 < out.size() && first < 0; ++f) {
        if (Rms(out, f * 800, 800) > 1000) first = static_cast<int>(f);
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(MeasuredHertz(out, first * 800, 4800), 500, 3);
    for (int f = first + 7; f < first + 10; ++f) EXPECT_EQ(Rms(out, f * 800, 800), 0) << "frame " << f;
    EXPECT_GT(Rms(out, (first + 10) * 800, 800), 1000);
    EXPECT_NEAR(MeasuredHertz(out, (first + 10) * 800, 4800), 2000, 5);
    EXPECT_EQ(runs[0], runs[1]);
}

// A MIDI game whose own ".sf2" is damaged plays its music with the system's sound font, with
// no start-up message.
TEST(SoundGame, ABrokenGameSoundFontFallsBackToTheSystemOne) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    TempFolder game;
    GameDescription description =
        ResultGame({MakeCommand({kCodeSound, (0 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {"BGM/tune.mid"}),
                    MakeCommand({kCodeWait, 40})},
                   "done");
    description.info.Options[3] = 1;  // the game uses MIDI
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    MidiTrack track;
    track.events = {MidiProgram(0, 0, 73), MidiNoteOn(0, 0, 69, 110), MidiNoteOff(1900, 0, 69)};
    WriteBytesToFile(game.file("Data/BGM/tune.mid"), MidiFileBytes(480, {track}));
    std::vector<uint8_t> broken = {'R', 'I', 'F', 'F', 0, 1, 0, 0, 's', 'f', 'b', 'k'};
    broken.resize(256, 0x5A);
    WriteBytesToFile(game.file("Broken.sf2"), broken);
    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun result = RunPlayer(game.path(), options);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_EQ(ReadResult(game.path()), "done");
    EXPECT_EQ(result.standardError.find(EnglishMessage(L"初期化失敗")), std::string::npos) << result.standardError;
    const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
    ASSERT_GE(out.size(), 30u * 800);
    EXPECT_GT(Rms(out, 2 * 800, 18 * 800), 300);
    EXPECT_NEAR(PitchHertz(out, 2 * 800, 18 * 800), 440, 5);  // the flute's A, whichever font the system has
}

// Every General MIDI font the system has, given to a game as its own, plays the game's tune
// with each note at its pitch: four instruments, one after another, low to high.
TEST(SoundGame, EachInstalledSoundFontPlaysTheTuneAtPitch) {
    const std::vector<std::string> fonts = InstalledSoundFonts();
    if (fonts.empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    TempFolder game;
    GameDescription description =
        ResultGame({MakeCommand({kCodeSound, (0 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {"BGM/tune.mid"}),
                    MakeCommand({kCodeWait, 190})},
                   "done");
    description.info.Options[3] = 1;  // the game uses MIDI
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    struct Note {
        int program, key;
        double hertz;
    } const notes[] = {{71, 57, 220.0}, {73, 69, 440.0}, {80, 76, 659.26}, {48, 72, 523.25}};
    MidiTrack track;  // a note each 0.75 s, on a channel of its own; the strings' long release last
    for (int i = 0; i < 4; ++i) {
        track.events.push_back(MidiProgram(0, i, notes[i].program));
        track.events.push_back(MidiNoteOn(i * 720, i, notes[i].key, 110));
        track.events.push_back(MidiNoteOff(i * 720 + 400, i, notes[i].key));
    }
    WriteBytesToFile(game.file("Data/BGM/tune.mid"), MidiFileBytes(480, {track}));
    for (const std::string& font : fonts) {
        SCOPED_TRACE(font);
        std::filesystem::remove(game.path() / "Music.sf2");
        // A copy: a link out of the game folder is not followed.
        std::filesystem::copy_file(font, game.path() / "Music.sf2");
        PlayerOptions options;
        options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
        const PlayerRun result = RunPlayer(game.path(), options);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        ASSERT_EQ(ReadResult(game.path()), "done");
        const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
        size_t start = 0;  // the first sound of the tune
        while (start < out.size() && std::abs(out[start]) < 100) ++start;
        ASSERT_LT(start, 10u * 800);
        for (int i = 0; i < 4; ++i) {
            // 0.3 s of each note, from a tenth of a second after its start
            const double hertz = PitchHertz(out, start + i * 36000 + 4800, 14400);
            EXPECT_NEAR(hertz, notes[i].hertz, notes[i].hertz * 0.015) << "note " << i;
        }
    }
}

}  // namespace

namespace {

// The captured sound of a whole game run with the given commands, in a game whose MIDI plays
// with the tests' pinned sound font.
std::vector<int> CaptureGame(TempFolder& game, std::vector<EventCommand> commands) {
    GameDescription description = ResultGame(std::move(commands), "done");
    description.info.Options[3] = 1;  // the game uses MIDI
    EXPECT_TRUE(WriteGame(game.path().string(), description));
    std::filesystem::remove(game.path() / "Music.sf2");
    std::filesystem::create_symlink(PinnedSoundFont(), game.path() / "Music.sf2");
    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun result = RunPlayer(game.path(), options);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(ReadResult(game.path()), "done");
    return CapturedLeft(game.file("capture.wav"));
}

// Frame of the first sound after `from` and the first silent frame after that.
std::pair<int, int> SoundingFrames(const std::vector<int>& out, int from) {
    int first = from;
    while ((first + 1) * 800 <= static_cast<int>(out.size()) && Rms(out, first * 800, 800) < 300) ++first;
    int last = first;
    while ((last + 1) * 800 <= static_cast<int>(out.size()) && Rms(out, last * 800, 800) >= 1) ++last;
    return {first, last};
}

// Sampled music and MIDI stopped outright, and a song replaced at once, each end with a ramp of
// a few milliseconds in the frame they stop in: no step, and silence from the next frame on.
TEST(SoundGame, MusicStoppedOutrightEndsWithoutAClick) {
    if (PinnedSoundFont().empty()) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    TempFolder game;
    WriteBytesToFile(game.file("Data/BGM/tone.ogg"), OggVorbisBytes(SineTone(700, 48000, 96000, 0.5), 48000, 1, {}));
    WriteBytesToFile(game.file("Data/BGM/other.ogg"), OggVorbisBytes(SineTone(500, 48000, 96000, 0.5), 48000, 1, {}));
    MidiTrack track;
    track.events = {MidiProgram(0, 0, 73), MidiNoteOn(0, 0, 69, 110), MidiNoteOff(4000, 0, 69)};  // a flute
    WriteBytesToFile(game.file("Data/BGM/tone.mid"), MidiFileBytes(480, {track}));
    const std::vector<int> out =
        CaptureGame(game,
                    {PlayBgmFile("BGM/tone.ogg"), MakeCommand({kCodeWait, 30}), StopBgm(), MakeCommand({kCodeWait, 20}),
                     PlayBgmFile("BGM/tone.mid"), MakeCommand({kCodeWait, 30}), StopBgm(), MakeCommand({kCodeWait, 20}),
                     PlayBgmFile("BGM/tone.ogg"), MakeCommand({kCodeWait, 30}), PlayBgmFile("BGM/other.ogg"),
                     MakeCommand({kCodeWait, 30}), StopBgm(), MakeCommand({kCodeWait, 20})});
    int from = 0;
    for (const char* what : {"Ogg", "MIDI", "replaced Ogg"}) {
        SCOPED_TRACE(what);
        const auto [first, last] = SoundingFrames(out, from);
        ASSERT_LT(last * 800, static_cast<int>(out.size()));
        // The song's own steepest step while it plays, against every step to its end (the
        // replacement of the third by a song a little lower included).
        const int steady = LargestStep(out, (first + 5) * 800, 20 * 800);
        ASSERT_GT(steady, 500);
        EXPECT_LE(LargestStep(out, (first + 5) * 800, (last - first - 4) * 800), steady * 1.2);
        EXPECT_EQ(Rms(out, last * 800, 10 * 800), 0) << "silent from the frame after the stop";
        EXPECT_GT(last - first, 30);
        from = last + 1;
    }
}

// A tune as MIDI through the synthesiser and the same tune as sampled Ogg music, both at volume
// 100, play at levels within 6 dB of each other.
TEST(SoundGame, MidiPlaysAtTheLevelOfSampledMusic) {
    if (PinnedSoundFont().empty()) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    const int melody[] = {67, 72, 76, 72, 74, 71, 67, 71, 69, 72, 77, 72, 76, 74, 72, 67};
    const int bass[] = {48, 43, 45, 41};
    // The Ogg tune: plucked tones mastered as music is, its peaks near full scale.
    const int rate = 48000, beat = rate * 2 / 5;
    std::vector<double> mix(static_cast<size_t>(beat) * 17, 0.0);
    auto pluck = [&](int start, int key, double loudness) {
        const double hertz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        for (int i = 0; i < beat * 2 && start + i < static_cast<int>(mix.size()); ++i) {
            const double t = double(i) / rate;
            mix[start + i] += loudness * std::min(1.0, t / 0.01) * std::exp(-3.5 * t) * std::sin(2 * M_PI * hertz * t);
        }
    };
    MidiTrack track;
    track.events = {MidiProgram(0, 0, 0), MidiProgram(0, 1, 0)};
    for (int i = 0; i < 16; ++i) {
        pluck(i * beat, melody[i], 0.3);
        track.events.push_back(MidiNoteOn(i * 384, 0, melody[i], 100));
        track.events.push_back(MidiNoteOff(i * 384 + 380, 0, melody[i]));
    }
    for (int i = 0; i < 4; ++i) {
        pluck(i * 4 * beat, bass[i], 0.25);
        track.events.push_back(MidiNoteOn(i * 1536, 1, bass[i], 100));
        track.events.push_back(MidiNoteOff(i * 1536 + 1500, 1, bass[i]));
    }
    std::stable_sort(track.events.begin(), track.events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) samples[i] = static_cast<int16_t>(std::lround(std::tanh(mix[i]) * 26000));
    TempFolder game;
    WriteBytesToFile(game.file("Data/BGM/tune.ogg"), OggVorbisBytes(samples, rate, 1, {}));
    WriteBytesToFile(game.file("Data/BGM/tune.mid"), MidiFileBytes(480, {track}));  // 0.4 s a quarter at 120
    const std::vector<int> out =
        CaptureGame(game, {PlayBgmFile("BGM/tune.ogg"), MakeCommand({kCodeWait, 380}), StopBgm(),
                           MakeCommand({kCodeWait, 20}), PlayBgmFile("BGM/tune.mid"), MakeCommand({kCodeWait, 380}),
                           StopBgm(), MakeCommand({kCodeWait, 5})});
    const auto [oggFirst, oggLast] = SoundingFrames(out, 0);
    const auto [midiFirst, midiLast] = SoundingFrames(out, oggLast + 1);
    ASSERT_GT(oggLast - oggFirst, 370);
    ASSERT_GT(midiLast - midiFirst, 370);
    const double ogg = 20 * std::log10(Rms(out, oggFirst * 800, 368 * 800) / 32768);
    const double midi = 20 * std::log10(Rms(out, midiFirst * 800, 368 * 800) / 32768);
    EXPECT_NEAR(midi, ogg, 6) << "RMS of the Ogg tune " << ogg << " dB, of the MIDI tune " << midi << " dB";
}

}  // namespace
