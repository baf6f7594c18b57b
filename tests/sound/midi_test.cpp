// MIDI: our reader, and songs rendered through FluidSynth into the capture.
#include <cmath>

#include "platform/midi_file.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_fonts.h"

namespace {

// At 480 ticks a quarter and 120 a minute, 960 ticks make one second.
std::vector<uint8_t> NoteSong(uint32_t firstNoteTick, int key = 69, bool loopMark = false) {
    MidiTrack track;
    track.events = {MidiTempo(0, 500000), MidiProgram(0, 0, 80)};  // a square lead: a steady tone
    if (loopMark) track.events.push_back(MidiController(480, 0, 111, 0));
    track.events.push_back(MidiNoteOn(firstNoteTick, 0, key, 110));
    track.events.push_back(MidiNoteOff(firstNoteTick + 960, 0, key));
    track.events.push_back(MidiController(firstNoteTick + 1920, 0, 7, 100));  // the song runs on in silence
    return MidiFileBytes(480, {track});
}

TEST(MidiReader, TimesFollowTheTempoMapAndTheLoopMark) {
    MidiTrack track;
    track.events = {MidiTempo(0, 500000), MidiController(960, 0, 111, 0), MidiTempo(960, 250000),
                    MidiNoteOn(960, 0, 60, 100), MidiNoteOff(1920, 0, 60)};
    const std::vector<uint8_t> bytes = MidiFileBytes(480, {track, MidiTrack{{MidiNoteOn(480, 1, 64, 90)}}});
    MidiSong song;
    std::string error;
    ASSERT_TRUE(ReadMidiFile(bytes.data(), bytes.size(), song, error)) << error;
    EXPECT_DOUBLE_EQ(song.loopMs, 1000);
    EXPECT_DOUBLE_EQ(song.lengthMs, 1500);  // the second second runs twice as fast
    ASSERT_EQ(song.events.size(), 4u);
    EXPECT_DOUBLE_EQ(song.events[0].ms, 500);  // the second track's note, in time order
    EXPECT_EQ(song.events[0].status, 0x91);
}

TEST(MidiReader, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = NoteSong(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {{"empty", {}}, {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 10)}};
    std::vector<uint8_t> format2 = good, smpte = good, noTracks = good, longTrack = good, tempo0 = good, running = good;
    format2[9] = 2;
    smpte[12] = 0xE7;
    noTracks[11] = 0;
    longTrack[21] = 0x7F;
    tempo0[26] = tempo0[27] = tempo0[28] = 0;  // the first event is the tempo
    running[29 + 3] = 0x10;                    // the program change loses its status byte
    cases.push_back({"format 2", format2});
    cases.push_back({"time code division", smpte});
    cases.push_back({"no tracks", noTracks});
    cases.push_back({"track past the end", longTrack});
    cases.push_back({"tempo 0", tempo0});
    for (size_t cut = 14; cut + 1 < good.size(); cut += 3) {
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    }
    for (const Case& c : cases) {
        MidiSong song;
        std::string error;
        EXPECT_FALSE(ReadMidiFile(c.bytes.data(), c.bytes.size(), song, error)) << c.what;
    }
    EXPECT_FALSE(AddMidiSong(77, good.data(), 5));
}

class MidiRender : public SoundCaptureTest {
protected:
    void SetUp() override {
        SoundCaptureTest::SetUp();
        if (PinnedSoundFont().empty()) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
        ASSERT_TRUE(StartMidiSynth(PinnedSoundFont()));
        SetMidiLevel(-12);
        SetMidiTempo(1.0f);
    }
    // RMS of each game frame.
    std::vector<double> FrameLevels(int frames) {
        const std::vector<int> out = RunFrames(frames);
        std::vector<double> levels;
        for (int f = 0; f < frames; ++f) levels.push_back(Rms(out, f * 800, 800));
        return levels;
    }
};

int FirstLoudFrame(const std::vector<double>& levels, size_t from = 0) {
    for (size_t f = from; f < levels.size(); ++f) {
        if (levels[f] > 300) return static_cast<int>(f);
    }
    return -1;
}

TEST_F(MidiRender, NotesSoundWhereTheFilePutsThem) {
    const std::vector<uint8_t> song = NoteSong(480);  // half a second in: game frame 30
    ASSERT_TRUE(AddMidiSong(1, song.data(), song.size()));
    EXPECT_EQ(GetMidiSongLengthMs(1), 2500);
    PlayMidiSong(1, 0, 0);
    const std::vector<double> levels = FrameLevels(90);
    EXPECT_EQ(FirstLoudFrame(levels), 30);
    EXPECT_GT(levels[50], 300);
    EXPECT_NEAR(MeasuredHertz(RunFrames(0), 0, 0), 0, 1);
    EXPECT_NEAR(GetMidiPositionMs(), 1500, 2);
}

TEST_F(MidiRender, SeekTempoKeyShiftPauseAndStop) {
    const std::vector<uint8_t> song = NoteSong(960);  // one second in
    ASSERT_TRUE(AddMidiSong(2, song.data(), song.size()));
    PlayMidiSong(2, 500, 12);  // half a second skipped, an octave up
    std::vector<double> levels = FrameLevels(60);
    EXPECT_EQ(FirstLoudFrame(levels), 30);
    const std::vector<int> tone = RunFrames(20);
    EXPECT_NEAR(PitchHertz(tone, 0, tone.size()), 880, 15);

    PlayMidiSong(2, 0, 0);  // the note before fades out in the first frame
    SetMidiTempo(2.0f);     // the note comes after half a second
    EXPECT_EQ(FirstLoudFrame(FrameLevels(45), 1), 30);
    PauseMidiSong();
    const int held = GetMidiPositionMs();
    EXPECT_LT(FirstLoudFrame(FrameLevels(10)), 0);
    EXPECT_EQ(GetMidiPositionMs(), held);
    ResumeMidiSong();
    EXPECT_GT(FrameLevels(2)[1], 300);
    StopMidiSong();
    EXPECT_LT(FirstLoudFrame(FrameLevels(10), 2), 0);
    EXPECT_EQ(GetMidiPositionMs(), 0);
}

TEST_F(MidiRender, ANewSongStartsCleanOfTheSongBefore) {
    const std::vector<uint8_t> tune = NoteSong(240);  // the note at frame 15
    MidiTrack chords;
    chords.events = {MidiTempo(0, 500000), MidiProgram(0, 0, 48), MidiController(0, 0, 91, 127),
                     MidiController(0, 0, 93, 127),  // full reverb and chorus: long tails
                     // and the channel the tune plays on retuned: bend range 12, coarse tune +6, bent fully up
                     MidiController(0, 0, 101, 0), MidiController(0, 0, 100, 0), MidiController(0, 0, 6, 12),
                     MidiController(0, 0, 100, 2), MidiController(0, 0, 6, 70), MidiEvent{0, {0xE0, 0x7F, 0x7F}}};
    for (int key = 40; key < 80; key += 3) chords.events.push_back(MidiNoteOn(0, 0, key, 120));
    const std::vector<uint8_t> loud = MidiFileBytes(480, {chords});
    ASSERT_TRUE(AddMidiSong(5, tune.data(), tune.size()));
    ASSERT_TRUE(AddMidiSong(6, loud.data(), loud.size()));
    PlayMidiSong(5, 0, 12);
    const std::vector<int> first = RunFrames(40);
    PlayMidiSong(6, 0, 0);
    RunFrames(37);  // an odd count of frames: half a synthesiser block apart from before
    PlayMidiSong(5, 0, 12);
    const std::vector<int> again = RunFrames(40);
    ASSERT_EQ(first.size(), again.size());
    EXPECT_GT(Rms(again, 0, 96), 300);            // the chords fade out over 2 ms
    EXPECT_EQ(Rms(again, 96, 15 * 800 - 96), 0);  // and leave no tail
    std::vector<int> difference(first.size());
    for (size_t i = 0; i < first.size(); ++i) difference[i] = first[i] - again[i];
    // Only the note's first frame may differ a little: its synthesiser voice played before.
    EXPECT_LT(Rms(difference, 16 * 800, 24 * 800), Rms(first, 16 * 800, 24 * 800) / 50);
    EXPECT_NEAR(PitchHertz(again, 20 * 800, 10 * 800), 880, 5);
}

TEST_F(MidiRender, LoopsBackToController111) {
    const std::vector<uint8_t> song = NoteSong(960, 69, true);  // mark at 0.5 s, end at 3 s
    ASSERT_TRUE(AddMidiSong(3, song.data(), song.size()));
    PlayMidiSong(3, 0, 0);
    const std::vector<double> levels = FrameLevels(300);
    EXPECT_EQ(FirstLoudFrame(levels), 60);
    // At 3 s the song goes back to 0.5 s, so the note sounds again 0.5 s later: frame 210.
    EXPECT_EQ(FirstLoudFrame(levels, 150), 210);
}

TEST_F(MidiRender, LevelScalesAndMinus127Silences) {
    const std::vector<uint8_t> song = NoteSong(0);
    ASSERT_TRUE(AddMidiSong(4, song.data(), song.size()));
    PlayMidiSong(4, 0, 0);
    const std::vector<double> full = FrameLevels(22);
    PlayMidiSong(4, 0, 0);  // the same song again, turned down 40 steps after 20 frames
    FrameLevels(20);
    SetMidiLevel(-52);
    const double lower = FrameLevels(2)[1];
    EXPECT_NEAR(lower / full[21], std::pow(10.0, -40 * 0.35 / 20), 0.02);
    SetMidiLevel(-127);
    EXPECT_EQ(FrameLevels(2)[1], 0);
}

}  // namespace
