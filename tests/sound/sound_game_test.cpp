// Whole games run headless by the real player with the sound captured: what a player hears.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "interpreter/command_codes.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_fonts.h"
#include "tests/support/game_fixture.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"

namespace {

// The sound command playing a sound effect given by file name, `delay` frames later.
EventCommand PlaySeFile(const std::string& file, int delay) {
    return MakeCommand({kCodeSound, (2 << 4) | (2 << 24), delay, 0, 0, 100, 100, 0}, {file});
}

TEST(SoundGame, DelayedEffectStartsOnItsFrameInEveryRun) {
    TempFolder game;
    GameDescription description = ResultGame(
        {PlaySeFile("SE/first.wav", 0), PlaySeFile("SE/second.wav", 10), MakeCommand({kCodeWait, 30})}, "done");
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
    GameDescription description = ResultGame(
        {MakeCommand({kCodeSound, (0 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {"BGM/tune.mid"}),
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
    GameDescription description = ResultGame(
        {MakeCommand({kCodeSound, (0 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {"BGM/tune.mid"}),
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
