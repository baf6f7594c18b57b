// Sound fonts whose every record count is under its bound but whose load costs FluidSynth a
// product of them: 4,096 presets of 15 zones over 4,096 instruments of 15 zones (each preset zone
// copies the zones of its instrument), 65,535 modulators in one zone (each checked against the
// others) and 61,440 preset zones over 4,096 empty instruments (each found by a walk of the list). Each
// held the game 3 to 16 s as the first MIDI song started. Now each is refused with one report
// naming why, and MIDI plays with the system's font.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_font_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/player_open_files.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

// What the player may spend beyond the same game without the font: a second of processor time
// after a close; besides kTimeMargin times the plain game, half a second for a whole run. Loaded
// whole, the costliest of the fonts below took 4.2 s and 6.8 s against the plain game's 0.6.
constexpr double kFontMarginSeconds = 1.0;
constexpr double kRefusalSeconds = 0.5;

struct MidiGameRun {
    PlayerRun run;
    std::string log;
};

// A MIDI game that plays a tune at its start; with `font`, that font is in its folder. With
// `closeWhen`, the window is closed once it returns true.
MidiGameRun RunMidiGame(const SoundFontDescription* font,
                        const std::function<bool(const std::filesystem::path& game)>& closeWhen = nullptr) {
    TempFolder game;
    GameDescription description = ResultGame({PlayBgmFile("BGM/tune.mid"), Wait(30)}, "done");
    description.info.Options[3] = 1;  // the game uses MIDI
    EXPECT_TRUE(WriteGame(game.path().string(), description));
    MidiTrack track;
    track.events = {MidiProgram(0, 0, 73), MidiNoteOn(0, 0, 69, 110), MidiNoteOff(1900, 0, 69)};
    WriteBytesToFile(game.file("Data/BGM/tune.mid"), MidiFileBytes(480, {track}));
    if (font) WriteBytesToFile(game.file("Costly.sf2"), SoundFontBytes(*font));
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    options.timeoutSeconds = 600;  // a guard against a hang only: such a font's load took 16 s
    if (closeWhen) {
        options.closeWhen = [&closeWhen, folder = game.path()](const std::string&) { return closeWhen(folder); };
        const PlayerRun run = RunPlayer(game.path(), options);
        EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
        return {run, ReadFileText(game.file("Log.txt"))};
    }
    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "done");
    return {run, ReadFileText(game.file("Log.txt"))};
}

TEST(SoundFontCostGame, FontsWhoseLoadCostsAProductOfTheirCountsAreRefused) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    SoundFontDescription zones;
    zones.presets = 4096, zones.presetZones = 15, zones.instruments = 4096, zones.instrumentZones = 15;
    zones.samples = 32768, zones.toneFrames = 64;
    SoundFontDescription modulators;
    modulators.instrumentModulators = 65535;
    SoundFontDescription lookups;
    lookups.presets = 4096, lookups.presetZones = 15, lookups.instruments = 4096, lookups.instrumentZones = 0;
    const struct {
        const char* name;
        SoundFontDescription font;
        const char* why;
    } cases[] = {
        {"zones", zones, "its presets reach 921600 instrument zones, more than the 32768 a sound font may"},
        {"modulators", modulators, "65535 instrument modulators in one zone, more than the 64 a sound font may hold"},
        {"lookups", lookups, "61440 preset zones over 4096 instruments, more than a sound font may hold"},
    };
    const MidiGameRun plain = RunMidiGame(nullptr);
    RecordProperty("cpuSeconds, no game font", std::to_string(plain.run.cpuSeconds));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MidiGameRun run = RunMidiGame(&c.font);
        RecordProperty(std::string("cpuSeconds, ") + c.name, std::to_string(run.run.cpuSeconds));
        const std::string& log = run.log;
        EXPECT_EQ(CountOccurrences(log, std::string("Costly.sf2 cannot be loaded (") + c.why + ")"), 1) << log;
        EXPECT_NE(log.find("MIDI plays with the sound font /usr/share/sounds/sf2/"), std::string::npos) << log;
        EXPECT_LT(run.run.cpuSeconds, plain.run.cpuSeconds * kTimeMargin + kRefusalSeconds);
    }
}

// The costliest font the bounds admit (4,096 presets over 2,048 instruments of 8 zones, 32,768
// samples, 64 modulators in a zone) loads and plays; a close while the player reads it is answered
// within a second of what a close while it reads the system's font costs.
TEST(SoundFontCostGame, TheCostliestFontWithinTheBoundsAnswersACloseWhileItLoads) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    SoundFontDescription costliest;
    costliest.presets = 4096, costliest.instruments = 2048, costliest.instrumentZones = 8;
    costliest.presetModulators = 64, costliest.samples = 32768, costliest.toneFrames = 64;
    const MidiGameRun played = RunMidiGame(&costliest);
    RecordProperty("cpuSeconds, played", std::to_string(played.run.cpuSeconds));
    RecordProperty("peakMemoryMiB, played", std::to_string(played.run.peakMemoryMiB));
    EXPECT_NE(played.log.find("MIDI plays with the sound font " + std::string("/")), std::string::npos);
    EXPECT_NE(played.log.find("Costly.sf2."), std::string::npos) << played.log;

    const std::filesystem::path system = std::filesystem::canonical(FindSoundFonts("").front());
    // The system's font may be read between two looks: the log then tells it was read.
    const MidiGameRun plain = RunMidiGame(nullptr, [&system](const std::filesystem::path& game) {
        return PlayerOfGameHolds(game, system) ||
               ReadFileText(game / "Log.txt").find("MIDI plays") != std::string::npos;
    });
    const MidiGameRun closed = RunMidiGame(&costliest, [](const std::filesystem::path& game) {
        return PlayerOfGameHolds(game, game / "Costly.sf2");
    });
    const double plainAfter = plain.run.CpuSecondsAfterClose();
    const double closedAfter = closed.run.CpuSecondsAfterClose();
    RecordProperty("cpuSecondsAfterClose, system font", std::to_string(plainAfter));
    RecordProperty("cpuSecondsAfterClose", std::to_string(closedAfter));
    EXPECT_LT(closedAfter, plainAfter + kFontMarginSeconds);
}

}  // namespace
