// Sound files that are there but cannot play (damaged, too long to hold decoded, too large):
// the player reports each as a sound load error that names it, and the game goes on.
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

// Plays six unplayable files and then one good effect in a single game, and judges the run by the
// result text, the error log and the captured sound. The table of cases yields both the play
// commands and the expected log lines, so each row needs a file written under its name before the
// player runs.
TEST(UnplayableSoundGame, EachIsReportedByNameWithWhyAndTheGameGoesOn) {
    if (FindSoundFonts("").empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    TempFolder game;
    struct Case {
        int kind;
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {2, "SE/damaged.ogg", "its header is damaged"},
        {2, "SE/damaged.wav", "its header is damaged"},
        {0, "BGM/damaged.ogg", "its header is damaged"},
        // Three minutes and a half of silence: a few KB that would decode to 40 MB.
        {2, "SE/endless.opus", "more than the 32 MB a sound effect may hold"},
        {0, "BGM/damaged.mid", "no standard MIDI file"},
        {0, "BGM/huge.mid", "more than the 8388608 a file of its kind may hold"},
    };
    std::vector<EventCommand> commands;
    for (const Case& c : cases) {
        commands.push_back(PlayFile(c.kind, c.file));
        commands.push_back(MakeCommand({kCodeWait, 2}));
    }
    commands.push_back(PlayFile(2, "SE/good.wav"));
    commands.push_back(MakeCommand({kCodeWait, 20}));
    GameDescription description = ResultGame(commands, "done");
    description.info.Options[3] = 1;  // the game uses MIDI
    ASSERT_TRUE(WriteGame(game.path().string(), description));

    const std::vector<uint8_t> ogg = OggVorbisBytes(SineTone(440, 48000, 4800, 0.4), 48000, 1, {});
    std::vector<uint8_t> damagedOgg = ogg;
    // An Ogg page head takes 27 bytes and its one-entry segment table one more, so the packet
    // starts at byte 28; the "OggS" mark before it stays whole.
    for (size_t i = 28; i < 60; ++i) damagedOgg[i] ^= 0x5A;  // the identification header
    WriteBytesToFile(game.file("Data/SE/damaged.ogg"), damagedOgg);
    WriteBytesToFile(game.file("Data/BGM/damaged.ogg"), damagedOgg);
    std::vector<uint8_t> wav = WavBytes(SineTone(440, 48000, 4800, 0.4), 48000, 1);
    // With the "fmt " chunk first, 12 bytes of RIFF head and 8 of chunk head put the format tag at
    // byte 20.
    wav[20] = 0x55;  // a format no reader knows
    WriteBytesToFile(game.file("Data/SE/damaged.wav"), wav);
    const std::vector<uint8_t> endless = OggOpusBytes(std::vector<int16_t>(48000 * 210 * 2, 0), 2, {}, 6000);
    // The silence decodes to 48000 * 210 * 2 samples of two bytes, 40,320,000 in all; a small file
    // shows that the decoded length is what gets refused.
    ASSERT_LT(endless.size(), 2u << 20);
    WriteBytesToFile(game.file("Data/SE/endless.opus"), endless);
    WriteBytesToFile(game.file("Data/BGM/damaged.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'M'});
    MidiTrack track;
    track.events = {MidiNoteOn(0, 0, 60, 100), MidiNoteOff(480, 0, 60)};
    WriteBytesToFile(game.file("Data/BGM/huge.mid"), MidiFileBytes(480, {track}));
    // One byte past the limit of 8,388,608, on a file that began as valid MIDI, so that size is
    // the reason reported.
    std::filesystem::resize_file(game.file("Data/BGM/huge.mid"), (8 << 20) + 1);  // sparse: no disk used
    WriteBytesToFile(game.file("Data/SE/good.wav"), WavBytes(SineTone(1000, 48000, 4800, 0.4), 48000, 1));

    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    EXPECT_EQ(ReadResult(game.path()), "done");
    const std::string log = ReadFileText(game.file("Game_ErrorLog.txt"));
    for (const Case& c : cases) {
        const std::string line = std::string("Data/") + c.file + ": ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << c.file << "\n" << log;
        // The reason must stand on the file's own line, as three cases share one reason and
        // another's line could match. Without a closing newline, substr takes the rest of the log.
        EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(c.why), std::string::npos) << c.file << "\n" << log;
    }
    // One for each case: a file reported twice, or the good effect reported too, would change the
    // count.
    EXPECT_EQ(CountOccurrences(log, EnglishMessage(L"音声ファイル読み込みエラー")), 6) << log;
    // The good effect after them sounds.
    const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
    // More than 30 blocks of 800 samples keep the unsigned "- 25" below from wrapping round.
    ASSERT_GT(out.size(), 30u * 800);
    double loudest = 0;
    for (size_t f = out.size() / 800 - 25; f < out.size() / 800; ++f)
        loudest = std::max(loudest, Rms(out, f * 800, 800));
    EXPECT_GT(loudest, 1000);
}

}  // namespace
