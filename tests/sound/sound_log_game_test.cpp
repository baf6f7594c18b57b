// What the sound libraries and the synthesiser have to say goes to the test-play log, not the
// terminal; the sound font is read when the first MIDI song plays, never before the first frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"

namespace {

class SoundLogGame : public testing::Test {
protected:
    // Runs a MIDI game of `commands` in test play with the sound captured; its log is then in Log().
    PlayerRun Run(std::vector<EventCommand> commands,
                  std::vector<std::pair<std::string, std::string>> environment = {}) {
        GameDescription description = ResultGame(std::move(commands), "done");
        description.info.Options[3] = 1;  // the game uses MIDI
        EXPECT_TRUE(WriteGame(game.path().string(), description));
        std::filesystem::remove(game.file("Log.txt"));
        PlayerOptions options;
        options.tokens = {"Test_Of_Main"};
        options.environment = std::move(environment);
        if (options.environment.empty()) options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
        const PlayerRun run = RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(ReadResult(game.path()), "done");
        return run;
    }
    std::string Log() const { return ReadFileText(game.file("Log.txt")); }
    TempFolder game;
};

// A game's own fonts that do not load (one damaged, one past the size a font may have) are
// tried, and told of in the log with FluidSynth's own words, only when the first song plays:
// after the first frame, and not at all in a run that plays none.
TEST_F(SoundLogGame, TheSoundFontLoadsWithTheFirstSongAndFluidSynthSpeaksToTheLog) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    std::vector<uint8_t> broken = {'R', 'I', 'F', 'F', 0, 1, 0, 0, 's', 'f', 'b', 'k'};
    broken.resize(256, 0x5A);
    WriteBytesToFile(game.file("Broken.sf2"), broken);
    WriteBytesToFile(game.file("Big.sf2"), broken);
    std::filesystem::resize_file(game.file("Big.sf2"), kMaxSoundFontBytes + 1);  // sparse: no disk used
    MidiTrack track;
    track.events = {MidiProgram(0, 0, 73), MidiNoteOn(0, 0, 69, 110), MidiNoteOff(1900, 0, 69)};
    WriteBytesToFile(game.file("Data/BGM/tune.mid"), MidiFileBytes(480, {track}));

    PlayerRun run = Run({Wait(10)});
    EXPECT_EQ(Log().find(".sf2"), std::string::npos) << Log();

    run = Run({Wait(5), PlayBgmFile("BGM/tune.mid"), Wait(30)});
    const std::string log = Log();
    const size_t title = log.find(EnglishMessage(L"タイトル処理開始\n"));
    const size_t big = log.find("Big.sf2 cannot be loaded");
    const size_t chosen = log.find("MIDI plays with the sound font /usr/share/sounds/sf2/");
    ASSERT_NE(title, std::string::npos) << log;
    ASSERT_NE(big, std::string::npos) << log;
    ASSERT_NE(chosen, std::string::npos) << log;
    EXPECT_LT(title, big) << log;
    EXPECT_NE(log.find("more than the 256 MB a sound font may hold", big), std::string::npos) << log;
    EXPECT_NE(log.find("Broken.sf2 cannot be loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("FluidSynth: "), std::string::npos) << log;
    EXPECT_EQ(run.standardError.find("fluidsynth"), std::string::npos) << run.standardError;
    const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
    EXPECT_GT(Rms(out, out.size() - 20 * 800, 10 * 800), 300);
}

// A song of a million notes at one instant plays the notes the synthesiser has voices for, says
// so once in the log, and the game runs its frames to the end.
TEST_F(SoundLogGame, AMillionNotesAtOneInstantPlayWhatTheVoicesHold) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    MidiTrack track;
    track.events.reserve(1000001);
    track.events.push_back(MidiProgram(0, 0, 73));
    for (int i = 0; i < 1000000; ++i) track.events.push_back(MidiNoteOn(0, i % 16, 36 + i % 60, 100));
    const std::vector<uint8_t> song = MidiFileBytes(480, {track});
    ASSERT_LT(song.size(), size_t{8} << 20);
    WriteBytesToFile(game.file("Data/BGM/crowd.mid"), song);
    const PlayerRun run = Run({PlayBgmFile("BGM/crowd.mid"), Wait(60)});
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    EXPECT_EQ(CountOccurrences(Log(), "more notes at one instant than the 256 voices"), 1) << Log();
    const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
    ASSERT_GE(out.size(), 60u * 800);
    EXPECT_GT(Rms(out, out.size() - 50 * 800, 40 * 800), 300);
}

// With no sound device, the sound library's complaints go to the log instead of the terminal,
// and the log says once that the game plays silently.
TEST_F(SoundLogGame, NoSoundDeviceIsToldOnceInTheLogAndNotOnTheTerminal) {
    // ALSA asked for a card that is not there.
    const PlayerRun run = Run({Wait(10)}, {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CARD", "87"}});
    EXPECT_EQ(run.standardError.find("ALSA"), std::string::npos) << run.standardError;
    EXPECT_EQ(CountOccurrences(Log(), "the game plays silently"), 1) << Log();
    EXPECT_NE(Log().find("ALSA: "), std::string::npos) << Log();
}

}  // namespace
