// A game's own sound font of 40,000 presets and as many sample headers (3.5 MB): FluidSynth's
// load held the game thread 20 s as the first MIDI song started, and a close waited for it. The
// font is refused by its record counts with one report, MIDI plays with the system's font, and a
// close during the start is answered at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_font_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What the player may spend beyond the same game without the font: two seconds of processor time
// (a second and 0.04 s were seen on a machine loaded far past its cores; the load that the bounds
// refuse took 20 s).
constexpr double kMarginSeconds = 2.0;

// A MIDI game that plays a tune at its start; with `font`, the forged one is in its folder.
void WriteMidiGame(const TempFolder& game, bool font) {
    GameDescription description = ResultGame({PlayBgmFile("BGM/tune.mid"), Wait(30)}, "done");
    description.info.Options[3] = 1;  // the game uses MIDI
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    MidiTrack track;
    track.events = {MidiProgram(0, 0, 73), MidiNoteOn(0, 0, 69, 110), MidiNoteOff(1900, 0, 69)};
    WriteBytesToFile(game.file("Data/BGM/tune.mid"), MidiFileBytes(480, {track}));
    SoundFontDescription forged;
    forged.presets = 40000;
    forged.samples = 40000;
    if (font) WriteBytesToFile(game.file("Forged.sf2"), SoundFontBytes(forged));
}

PlayerOptions TestPlay() {
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    options.timeoutSeconds = 600;  // a guard against a hang only: the font's load took 20 s
    return options;
}

TEST(SoundFontBoundsGame, AFontOfTooManyPresetsIsRefusedWithOneReport) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    PlayerRun runs[2];
    for (bool font : {false, true}) {
        TempFolder game;
        WriteMidiGame(game, font);
        runs[font] = RunToTheEnd(game.path(), TestPlay(), 0);
        EXPECT_EQ(ReadResult(game.path()), "done");
        RecordProperty(font ? "cpuSeconds" : "cpuSeconds, no game font", std::to_string(runs[font].cpuSeconds));
        if (!font) continue;
        const std::string log = ReadFileText(game.file("Log.txt"));
        EXPECT_EQ(CountOccurrences(log,
                                   "Forged.sf2 cannot be loaded (40000 presets, more than the 4096 a sound "
                                   "font may hold)"),
                  1)
            << log;
        EXPECT_NE(log.find("MIDI plays with the sound font /usr/share/sounds/sf2/"), std::string::npos) << log;
    }
    EXPECT_LT(runs[1].cpuSeconds, runs[0].cpuSeconds + kMarginSeconds);
}

// Whether the player of `game` holds `file` open (while it reads the font). Only the process
// started on this game counts: players of other tests running beside it read the same system font.
bool PlayerHolds(const fs::path& game, const fs::path& file) {
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        if (ReadFileText(process.path() / "cmdline").find(game.string()) == std::string::npos) continue;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            if (fs::read_symlink(fd.path(), error) == file) return true;
        }
    }
    return false;
}

// The window is closed (SIGTERM) while the player reads the forged font, or once the log has told
// of it, which is while it reads the system's font next; without the forged font, while it reads
// the system's font, or once the log has told that it plays with it. What the player spends after
// the close differs by less than a second of processor time: the forged font's load held it for
// many seconds.
TEST(SoundFontBoundsGame, ACloseWhileTheFontIsReadIsAnsweredAtOnce) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    const fs::path system = fs::canonical(FindSoundFonts("").front());
    double afterClose[2] = {0, 0};
    for (bool font : {false, true}) {
        SCOPED_TRACE(font);
        TempFolder game;
        WriteMidiGame(game, font);
        PlayerOptions options = TestPlay();
        const fs::path forged = game.path() / "Forged.sf2";
        const fs::path log = game.path() / "Log.txt";
        options.closeWhen = [font, forged, log, system, folder = game.path()](const std::string&) {
            // The system's font may be read between two looks: the log then tells it was read.
            if (!font) return PlayerHolds(folder, system) || ReadFileText(log).find("MIDI plays") != std::string::npos;
            return PlayerHolds(folder, forged) || ReadFileText(log).find("Forged.sf2") != std::string::npos;
        };
        const PlayerRun run = RunPlayer(game.path(), options);
        ASSERT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
        afterClose[font] = run.CpuSecondsAfterClose();
        RecordProperty(font ? "cpuSecondsAfterClose" : "cpuSecondsAfterClose, no game font",
                       std::to_string(afterClose[font]));
    }
    EXPECT_LT(afterClose[1], afterClose[0] + kMarginSeconds);
}

}  // namespace
