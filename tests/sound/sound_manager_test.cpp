// The sound manager on rows of a system database and files of our own, heard through the capture.
#include "sound/sound_manager.h"

#include <climits>
#include <cmath>

#include "platform/sound_font_search.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "sound/map_music_play.h"
#include "sound/playing_music.h"
#include "sound/sound_state.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_fonts.h"
#include "tests/support/sound_rows.h"

namespace {

// Gives a test a fresh manager and system state, and two files: tone.wav has 24000 samples at 48
// kHz, so 500 ms or 30 frames of 800 samples, and short.wav has 1600, two frames. Play takes kind,
// row, frames, start in milliseconds and tag. Kind 0 is the BGM, 1 the BGS and 2 the SE; the
// frames are a fade for music and a delay for effects.
class SoundManagerTest : public SoundCaptureTest {
protected:
    void SetUp() override {
        SoundCaptureTest::SetUp();
        g_CoreState.systemState = Game_SystemState();
        g_GameInfo.Values.assign(16, 0);
        // The data version. 250 lies above the change between 210 and 211 that
        // SeVolumeFollowsTheDataVersion checks, so a row volume of 100 reaches the mixer as 250.
        g_GameInfo.Values[15] = 250;
        g_UpdateDivider = 1;
        g_SoundState.soundManager = SoundManager();
        g_SoundState.soundManager.ResizeTables();
        rows_.Write("tone.wav", WavBytes(SineTone(1000, 48000, 24000, 0.5), 48000, 1));
        rows_.Write("short.wav", WavBytes(SineTone(1000, 48000, 1600, 0.5), 48000, 1));
    }
    void TearDown() override {
        // The manager is replaced while the capture is still up, the reverse of the order in
        // SetUp. The divider goes back to 1 because the fade test leaves it at 2.
        g_SoundState.soundManager = SoundManager();
        g_UpdateDivider = 1;
        SoundCaptureTest::TearDown();
    }
    // One game frame: the manager's update and the frame's sound.
    std::vector<int> Frames(int count) {
        std::vector<int> all;
        for (int i = 0; i < count; ++i) {
            // The update comes before the mixing, so a volume it sets or a queued effect it starts
            // is heard in the same 800 samples. Swapping the two would move the frame numbers the
            // tests expect by one.
            g_SoundState.soundManager.UpdateFade();
            const std::vector<int> one = RunFrames(1);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }
    SoundRows rows_;
};

// LoadSound returns true where there is nothing to load, so true does not mean that a handle
// exists; the handle count tells the two apart.
TEST_F(SoundManagerTest, LoadSoundSkipsSpareRowsMinusOneAndSwitchedOffKinds) {
    rows_.Set(2, 1, "tone.wav");
    SoundManager& m = g_SoundState.soundManager;
    EXPECT_TRUE(m.LoadSound(2, -1));
    EXPECT_TRUE(m.LoadSound(2, g_CoreState.runtime.spareSound.start[2]));
    // With mode 2 an effect row is passed over, and with mode 3 the same row is loaded.
    g_SoundMode = 2;
    EXPECT_TRUE(m.LoadSound(2, 1));
    EXPECT_EQ(CountSoundHandles(), 0);
    g_SoundMode = 3;
    EXPECT_TRUE(m.LoadSound(2, 1));
    EXPECT_EQ(CountSoundHandles(), 1);
    EXPECT_EQ(m.baseFrequency[m.handleByIndex[2][1]], 48000);
    // The flag is set by hand: a BGM row marked as MIDI must be refused as a sample, without
    // looking for a file.
    m.midiFlag[2] = 1;
    EXPECT_FALSE(m.LoadSound(0, 2));
    EXPECT_TRUE(m.LoadSound(0, 100000));  // a row number from a variable, beyond every table
}

// The name holds ".mid" but ends in ".ogg", so the two ways of loading disagree on it. The bytes
// are WAV under that name, so the load that succeeds also depends on the format being found from
// the content.
TEST_F(SoundManagerTest, MidiNamesAreTestedByWhatTheyHoldAndHowTheyEnd) {
    rows_.Write("a.mid.ogg", WavBytes(SineTone(500, 8000, 800, 0.5), 8000, 1));
    rows_.Set(1, 0, "a.mid.ogg");
    EXPECT_FALSE(g_SoundState.soundManager.LoadSound(1, 0));  // substring test: refused as MIDI
    EXPECT_GE(g_SoundState.soundManager.LoadSoundFile(1, g_CoreState.runtime.spareSound.start[1], "a.mid.ogg"),
              1);  // end test: plain
    EXPECT_EQ(g_SoundState.musicFileHandles.size(), 1u);
}

TEST_F(SoundManagerTest, LoopTagsAreReadWithinTheFirst1000Bytes) {
    // The end is start plus length: 4800 + 9600 = 14400. A repeated tag takes its last value, huge
    // numbers and their sum stop at 2147483647, and a negative start stores nothing. In the padded
    // case the tag begins at byte 995 and its ten characters pass byte 1000.
    struct Case {
        std::string bytes;
        int start, end;  // 0: nothing stored
    } cases[] = {
        {"xxLOOPSTART=4800yyLOOPLENGTH=9600", 4800, 14400},
        {"LOOPSTART=0 LOOPLENGTH=50", 0, 50},
        {"LOOPSTART=7 LOOPSTART=9", 9, 0},
        {"LOOPSTART=99999999999999999999999 LOOPLENGTH=99999999999", 2147483647, 2147483647},
        {std::string(995, ' ') + "LOOPSTART=12", 0, 0},  // the tag runs past the window
        {"LOOPSTART=-5", 0, 0},
    };
    int handle = 100;
    for (const Case& c : cases) {
        // The handles are invented numbers with no sound behind them. A new one for each case
        // keeps the loop points of one case from being read in the next.
        ++handle;
        g_SoundState.soundManager.ReadLoopTags(handle, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                               c.bytes.size());
        // The count is asked first because indexing a map creates the entry that is missing.
        EXPECT_EQ(g_SoundState.soundManager.loopStartSample.count(handle)
                      ? g_SoundState.soundManager.loopStartSample[handle]
                      : 0,
                  c.start)
            << c.bytes;
        EXPECT_EQ(g_SoundState.soundManager.loopEndSample.count(handle)
                      ? g_SoundState.soundManager.loopEndSample[handle]
                      : 0,
                  c.end)
            << c.bytes;
    }
}

// A 1000 Hz tone at 48 kHz has 48 samples a cycle, so the loop points 4800 and 14400 fall on whole
// cycles, 100 and 300. The jump back then continues the wave exactly, and any step at the seam
// comes from the playback.
TEST_F(SoundManagerTest, BgmFromAnOggLoopsAtItsTagsWithoutAClick) {
    rows_.Write("loop.ogg",
                OggVorbisBytes(SineTone(1000, 48000, 24000, 0.5), 48000, 1, {"LOOPSTART=4800", "LOOPLENGTH=9600"}));
    rows_.Set(0, 0, "loop.ogg");
    g_SoundState.soundManager.Play(0, 0, 0, 0, 0);
    const std::vector<int> out = Frames(40);
    // The reference is taken before the first seam. The seams are heard at 14400 and, one loop of
    // 9600 later, at 24000; the 32000 samples captured reach past both.
    const int smooth = LargestStep(out, 4000, 4000);
    EXPECT_LE(LargestStep(out, 14400 - 100, 200), smooth + 300);
    EXPECT_LE(LargestStep(out, 24000 - 100, 200), smooth + 300);
    EXPECT_NEAR(MeasuredHertz(out, 2000, 30000), 1000, 2);
    // A sine of amplitude 0.5 has an RMS of about 11585. At mixer volume 250 of 255 it is about
    // 11358, which the margin of 300 allows for.
    EXPECT_NEAR(Rms(out, 30000, 800), 0.5 * 32767 / std::sqrt(2.0), 300);
}

// The full volume arrives two updates after the fade's own length: 30 / 1 + 2 = 32, and 30 / 2 + 2
// = 17 when an update counts for two frames.
TEST_F(SoundManagerTest, FadeReachesItsEndAtUpdate32OrAt17WithFrameStep2) {
    for (int step : {1, 2}) {
        // Both the manager and the system state are renewed for the second step. Otherwise row 0
        // would count as the song already playing, and Play would change its volume without
        // starting a fade.
        g_SoundState.soundManager = SoundManager();
        g_SoundState.soundManager.ResizeTables();
        g_CoreState.systemState = Game_SystemState();
        g_UpdateDivider = step;
        rows_.Set(0, 0, "tone.wav");
        g_SoundState.soundManager.Play(0, 0, 30, 0, 0);
        const int handle = g_SoundState.soundManager.bgm.handle;
        int updates = 0;
        // The limit of 100 makes a fade that never ends fail the test instead of hanging it. The
        // break comes after the count, so the update that reaches 250 is included.
        while (g_SoundState.soundManager.bgm.fadeCounter != -1 && updates < 100) {
            g_SoundState.soundManager.UpdateFade();
            ++updates;
            if (GetSoundVolume(handle) == 250) break;
        }
        EXPECT_EQ(updates, step == 1 ? 32 : 17);
    }
}

TEST_F(SoundManagerTest, FadeEnvelopeIsHeardFrameByFrame) {
    rows_.Set(0, 0, "tone.wav");
    g_SoundState.soundManager.Play(0, 0, 10, 0, 0);
    const std::vector<int> out = Frames(14);
    double previous = -1;
    for (int f = 1; f < 12; ++f) {
        // The second half of the frame is measured, away from the volume change made at its start.
        // Frames 1 to 11 must each be louder than the one before, and frame 12, ten plus two, has
        // the full 250 of 255.
        const double level = Rms(out, f * 800 + 400, 400);
        EXPECT_GT(level, previous) << "frame " << f;
        previous = level;
    }
    EXPECT_NEAR(Rms(out, 12 * 800, 800), 250 / 255.0 * 0.5 * 32767 / std::sqrt(2.0), 200);
}

// At version 210 the row's 100 goes to the mixer unchanged; at 211 the same 100 becomes 250.
TEST_F(SoundManagerTest, SeVolumeFollowsTheDataVersion) {
    rows_.Set(2, 0, "tone.wav", 100);
    for (auto [version, volume] : {std::pair{210, 100}, std::pair{211, 250}}) {
        g_GameInfo.Values[15] = version;
        g_SoundState.soundManager.UpdateFade();
        g_SoundState.soundManager.Play(2, 0, 0, 0, 0);
        EXPECT_EQ(GetSoundVolume(g_SoundState.soundManager.handleByIndex[2][0]), volume);
    }
}

TEST_F(SoundManagerTest, DelayedSeStartsOnItsFrameAndTagsStopTheirGroup) {
    rows_.Set(2, 0, "tone.wav");
    // A tag other than 0 makes the effect play on a duplicate, so the row's own handle stays free.
    // With a delay of 10, frames 0 to 9 are silent and the eleventh update starts it.
    g_SoundState.soundManager.Play(2, 0, 10, 0, 3);
    ASSERT_EQ(g_SoundState.soundManager.seQueue.size(), 1u);
    const int duplicate = g_SoundState.soundManager.seQueue[0].handle;
    EXPECT_NE(duplicate, g_SoundState.soundManager.handleByIndex[2][0]);
    const std::vector<int> out = Frames(12);
    for (int f = 0; f < 10; ++f) EXPECT_EQ(Rms(out, f * 800, 800), 0) << "frame " << f;
    EXPECT_GT(Rms(out, 10 * 800, 800), 5000);
    g_SoundState.soundManager.StopSE(0);  // tag-0 entries and loaded handles only
    EXPECT_EQ(SoundPlayingState(duplicate), 1);
    g_SoundState.soundManager.StopSE(3);
    EXPECT_EQ(SoundPlayingState(duplicate), -1);
    EXPECT_TRUE(g_SoundState.soundManager.seQueue.empty());

    g_SoundState.soundManager.Play(2, 0, 0, 0, 5);
    // Row -1 queues a stop for tag 5. Both entries are still there after 30 updates, and the 31st
    // carries out the stop and empties the queue.
    g_SoundState.soundManager.Play(2, -1, 30, 0, 5);
    Frames(30);
    EXPECT_EQ(g_SoundState.soundManager.seQueue.size(), 2u);
    Frames(1);
    EXPECT_TRUE(g_SoundState.soundManager.seQueue.empty());
}

TEST_F(SoundManagerTest, ChoiceWindowSoundsLeaveNoDuplicatesAndAMissingOneCutsNothing) {
    rows_.Set(2, 0, "short.wav");
    rows_.Set(2, 1, "missing.wav");
    rows_.Set(2, 2, "tone.wav");
    // This effect lasts 30 frames and is about five frames in at the last check, so if it is no
    // longer playing there, something cut it off.
    g_SoundState.soundManager.Play(2, 2, 0, 0, 0);  // a long effect already playing
    Frames(1);
    const int before = CountSoundHandles();
    for (int press = 0; press < 5; ++press) PlaySEByIndex(0, 0, 0, 0);
    PlaySEByIndex(0, 1, 0, 0);  // its file is missing
    Frames(1);
    // The missing file adds no handle. Each of the five presses has its own duplicate, and these
    // last two frames; the three frames that follow are enough for them to end and be removed.
    EXPECT_EQ(CountSoundHandles(), before + 1 + 5);  // short.wav loaded, five duplicates playing
    Frames(3);
    EXPECT_EQ(SoundPlayingState(g_SoundState.soundManager.handleByIndex[2][2]), 1);
    EXPECT_EQ(CountSoundHandles(), before + 1);  // the finished duplicates are gone
}

TEST_F(SoundManagerTest, MissingBgmByFileNameFadesTheOldOneOut) {
    rows_.Set(0, 0, "tone.wav");
    g_SoundState.soundManager.Play(0, 0, 0, 0, 0);
    Frames(3);
    const int old = g_SoundState.soundManager.bgm.handle;
    const int slot = g_SoundState.soundManager.PlayByFileName(0, 5, 0, 100, 100, 0, "nothing.ogg");
    // Whatever slot came back for the missing file, Play must treat it as a change to no music:
    // the old song fades over 5 frames and currentBgm becomes -1. Eight frames cover the fade and
    // its two extra updates.
    g_SoundState.soundManager.Play(0, slot, 5, 0, 0);
    EXPECT_EQ(g_CoreState.systemState.currentBgm, -1);
    Frames(8);
    EXPECT_NE(SoundPlayingState(old), 1);
    EXPECT_EQ(Rms(Frames(1), 0, 800), 0);
}

TEST_F(SoundManagerTest, StopWithoutFadeLeavesNoHandleBehind) {
    rows_.Set(0, 0, "tone.wav");
    rows_.Set(1, 0, "tone.wav");
    g_SoundState.soundManager.Play(0, 0, 0, 0, 0);
    g_SoundState.soundManager.Play(1, 0, 0, 0, 0);
    // The named song replaces the row's, so handles of three origins are in play: a BGM row, a BGS
    // row and a file slot. None may be left after the two stops.
    const int slot = g_SoundState.soundManager.PlayByFileName(0, 0, 0, 100, 100, 0, "short.wav");
    g_SoundState.soundManager.Play(0, slot, 0, 0, 0);
    Frames(3);
    g_SoundState.soundManager.Play(0, -1, 0, 0, 0);
    g_SoundState.soundManager.Play(1, -1, 0, 0, 0);
    Frames(3);
    EXPECT_EQ(CountSoundHandles(), 0);
    EXPECT_EQ(Rms(Frames(1), 0, 800), 0);
}

TEST_F(SoundManagerTest, SameBgmAgainChangesOnlyTheVolumeItemOrRestartsAtItsStart) {
    rows_.Set(0, 0, "tone.wav", 80);
    g_SoundState.soundManager.Play(0, 0, 0, 0, 0);
    Frames(30);
    const int position = GetSoundPositionMs(g_SoundState.soundManager.bgm.handle);
    rows_.Set(0, 0, "tone.wav", 60);
    // The row is already playing, so the fade of 20 is ignored: the counter stays at -1 and the
    // position does not move. A start position other than 0, as in the later call with 200, makes
    // the song jump there, again without a fade.
    g_SoundState.soundManager.Play(0, 0, 20, 0, 0);
    EXPECT_EQ(g_SoundState.soundManager.bgm.volumeItem, 60);
    EXPECT_EQ(g_SoundState.soundManager.bgm.fadeCounter, -1);
    EXPECT_EQ(GetSoundPositionMs(g_SoundState.soundManager.bgm.handle), position);
    g_SoundState.soundManager.Play(0, 0, 20, 200, 0);
    EXPECT_EQ(GetSoundPositionMs(g_SoundState.soundManager.bgm.handle), 200);
    EXPECT_EQ(g_SoundState.soundManager.bgm.fadeCounter, -1);

    g_SoundMode = 1;
    // Play still notes the row asked for in currentBgm under mode 1, while -2 leaves the noted row
    // as it was.
    g_SoundState.soundManager.Play(0, 65535, 0, 0, 0);
    EXPECT_EQ(g_CoreState.systemState.currentBgm, 65535);
    g_SoundState.soundManager.Play(0, -2, 0, 0, 0);
    EXPECT_EQ(g_CoreState.systemState.currentBgm, 65535);
    // SetUp of this class does not touch the mode, so it is put back here for the tests that
    // follow.
    g_SoundMode = 3;
}

TEST_F(SoundManagerTest, PlayByFileNameReadsItsLinesRetunesAndGoesRoundTheRing) {
    SoundManager& m = g_SoundState.soundManager;
    EXPECT_EQ(m.PlayByFileName(0, 0, 0, 100, 100, 0, "x\n80"), -1);
    EXPECT_EQ(m.PlayByFileName(0, 0, 0, 100, 100, 0, ""), -1);
    // The lines after the name go into items 1 to 3 of the spare row, and the carriage return is
    // not taken as part of the name. Item 2 is the pitch: 48000 * 120 / 100 = 57600.
    const int slot = m.PlayByFileName(0, 0, 0, 100, 100, 0, "tone.wav\r\n80\n120\n5000");
    EXPECT_EQ(slot, g_CoreState.runtime.spareSound.start[0]);
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(1, slot, 1), 80);
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(1, slot, 2), 120);
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(1, slot, 3), 5000);
    m.Play(0, slot, 0, 0, 0);
    EXPECT_EQ(GetSoundFrequency(m.bgm.handle), 57600);
    // -10 means that the named file is the one playing and was retuned in place, so there is no
    // slot to play: 48000 * 150 / 100 = 72000.
    EXPECT_EQ(m.PlayByFileName(0, 0, 0, 50, 150, 0, "tone.wav"), -10);
    EXPECT_EQ(GetSoundFrequency(m.bgm.handle), 72000);
    EXPECT_EQ(m.bgm.volume, 50);
    // Effects have ten spare rows used in turn: after nine calls the tenth gets the last row,
    // start + 9, and the eleventh comes back to the first.
    for (int i = 0; i < 9; ++i) m.PlayByFileName(2, 0, 0, 100, 100, 0, "short.wav");
    EXPECT_EQ(m.PlayByFileName(2, 0, 0, 100, 100, 0, "short.wav"), g_CoreState.runtime.spareSound.start[2] + 9);
    EXPECT_EQ(m.PlayByFileName(2, 0, 0, 100, 100, 0, "short.wav"), g_CoreState.runtime.spareSound.start[2]);
}

// Pitches up to the variables' bound on a 44.1 kHz file, by row, by file name and by the system
// value: the rate is worked out without overflow (this build stops at the first) and plays the
// sound as fast as the mixer goes; a negative one plays it at its own rate.
TEST_F(SoundManagerTest, ExtremePitchesGiveTheFastestRateWithoutOverflow) {
    rows_.Write("tone44.wav", WavBytes(SineTone(1000, 44100, 4410, 0.5), 44100, 1));
    SoundManager& m = g_SoundState.soundManager;
    const auto fast = [](int handle) { return GetSoundFrequency(handle) > 44100 * 20; };
    // 48700 is just past what an int holds on a 44100 Hz file: 44100 * 48700 = 2147670000, above
    // 2147483647. A plain int product would already overflow before the division by 100.
    for (int pitch : {48700, 2000000000, INT_MAX}) {
        SCOPED_TRACE(pitch);
        for (int kind : {0, 1, 2}) rows_.Set(kind, 0, "tone44.wav", 100, pitch);
        m.Play(0, 0, 0, 0, 0);
        m.Play(1, 0, 0, 0, 0);
        m.Play(2, 0, 0, 0, 0);
        EXPECT_TRUE(fast(m.bgm.handle));
        EXPECT_TRUE(fast(m.bgs.handle));
        EXPECT_TRUE(fast(m.handleByIndex[2][0]));
        // Back to the file's own rate first, so that the next check cannot pass on the rate left
        // by Play.
        ApplySoundTempo(0, 100);
        EXPECT_EQ(GetSoundFrequency(m.bgm.handle), 44100);
        ApplySoundTempo(0, pitch);
        EXPECT_TRUE(fast(m.bgm.handle));
        for (int kind : {0, 1}) {
            m.Play(kind, m.PlayByFileName(kind, 0, 0, 100, 100, 0, "tone44.wav"), 0, 0, 0);
            const int handle = kind == 0 ? m.bgm.handle : m.bgs.handle;
            EXPECT_EQ(GetSoundFrequency(handle), 44100);
            EXPECT_EQ(m.PlayByFileName(kind, 0, 0, 100, pitch, 0, "tone44.wav"), -10);  // retuned as it plays
            EXPECT_TRUE(fast(handle));
        }
    }
    rows_.Set(1, 1, "tone44.wav", 100, -2000000000);
    m.Play(1, 1, 0, 0, 0);
    EXPECT_EQ(GetSoundFrequency(m.bgs.handle), 44100);
}

// Volumes up to the variables' bounds, by row, by file name, by the master volumes, by the system
// values and by a map's music: the levels are worked out without overflow (this build stops at the
// first), held to the int range, and play at the mixer's loudest or silent.
TEST_F(SoundManagerTest, ExtremeVolumesAreHeldToTheIntRangeWithoutOverflow) {
    SoundManager& m = g_SoundState.soundManager;
    // The level is volume * master / 100 held to the int range. Two negatives make a positive, so
    // -2000000000 twice gives INT_MAX. The mixer takes 0 to 255, so these levels are either its
    // loudest or silence.
    struct Case {
        int volume, master;
        int level;  // BGM volume after the master's
        int mixer;  // what the mixer plays at once the fade is done
    };
    const Case cases[] = {
        {INT_MAX, 100, INT_MAX, 255}, {100, INT_MAX, INT_MAX, 255},   {INT_MAX, INT_MAX, INT_MAX, 255},
        {-INT_MAX, 100, -INT_MAX, 0}, {INT_MAX, INT_MIN, INT_MIN, 0}, {-2000000000, -2000000000, INT_MAX, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " x " << c.master);
        g_CoreState.systemState.bgmVolume = g_CoreState.systemState.bgsVolume = g_CoreState.systemState.seVolume =
            c.master;
        for (int kind : {0, 1, 2}) rows_.Set(kind, 0, "tone.wav", c.volume, 100);
        m.Play(0, 0, 5, 0, 0);
        m.Play(1, 0, 5, 0, 0);
        m.Play(2, 0, 0, 0, 0);
        EXPECT_EQ(m.bgm.volume, c.level);
        // Eight updates cover the fade of 5 and the two more it takes to arrive.
        Frames(8);
        EXPECT_EQ(GetSoundVolume(m.bgm.handle), c.mixer);
        // The floor of 1 reads as 2 at the mixer, in line with 100 reading as 250: 2.5 loses its
        // fraction.
        EXPECT_EQ(GetSoundVolume(m.bgs.handle), std::max(c.mixer, 2));  // a BGS row plays at 1 at least
        if (c.master > 0) {
            EXPECT_EQ(GetSoundVolume(m.handleByIndex[2][0]), c.mixer == 0 ? 2 : 255);
        }
        ApplySoundVolume(0, c.volume, c.master);
        EXPECT_EQ(m.bgm.volume, c.level);
        Frames(4);
        EXPECT_EQ(GetSoundVolume(m.bgm.handle), c.mixer);
        for (int kind : {0, 1}) {
            // Played at 100 first, so that the second call finds the file playing and has to move
            // it to the extreme volume. That call fades over 3 frames, which the six frames below
            // outlast.
            m.Play(kind, m.PlayByFileName(kind, 0, 0, 100, 100, 0, "tone.wav"), 0, 0, 0);
            const std::string named = "tone.wav\n" + std::to_string(c.volume);
            EXPECT_EQ(m.PlayByFileName(kind, 3, 0, 100, 100, 0, named), -10);  // retuned as it plays
            EXPECT_EQ(kind == 0 ? m.bgm.volume : m.bgs.volume, c.level);
            Frames(6);
            EXPECT_EQ(GetSoundVolume(kind == 0 ? m.bgm.handle : m.bgs.handle), c.mixer);
        }
        PlayMapMusic({0, -2, true, "tone.wav\n" + std::to_string(c.volume)});
        EXPECT_EQ(m.bgm.volume, c.level);
        // Both are stopped so that the next case starts its rows afresh, instead of being taken as
        // the same music again.
        m.Play(0, -1, 0, 0, 0);
        m.Play(1, -1, 0, 0, 0);
        Frames(2);
    }
}

TEST_F(SoundManagerTest, UnloadAndFreeKeepWhatPlays) {
    rows_.Set(0, 0, "tone.wav");
    rows_.Set(0, 1, "tone.wav");
    rows_.Set(2, 0, "tone.wav");
    SoundManager& m = g_SoundState.soundManager;
    m.Play(0, 0, 0, 0, 0);
    m.LoadSound(0, 1);
    m.Play(2, 0, 50, 0, 0);  // queued, not started
    // A sounding row refuses to be unloaded. FreeUnused(false) drops the idle BGM row 1 but keeps
    // the playing row 0 and the effect still waiting in the queue; FreeUnused(true) further down
    // frees those as well.
    EXPECT_FALSE(m.UnloadSound(0, 0));
    m.FreeUnused(false);
    EXPECT_NE(m.handleByIndex[0][0], 0);
    EXPECT_EQ(m.handleByIndex[0][1], 0);
    EXPECT_NE(m.handleByIndex[2][0], 0);
    const int slot = m.PlayByFileName(1, 0, 0, 100, 100, 0, "short.wav");
    EXPECT_TRUE(m.UnloadSound(1, slot));
    EXPECT_TRUE(g_SoundState.musicFileHandles.empty());
    m.FreeUnused(true);
    EXPECT_EQ(CountSoundHandles(), 0);
    EXPECT_TRUE(g_SoundState.musicFileHandles.empty() && g_SoundState.seFileHandles.empty());
}

// SE stay decoded after they play (a tagged SE keeps its row loaded while its duplicates come
// and go): past 30 rows the least recently used one that is not sounding is unloaded.
TEST_F(SoundManagerTest, AtMost30SeRowsStayLoadedTheLeastRecentlyUsedGoFirst) {
    SoundRows many(40);
    many.Write("tone.wav", WavBytes(SineTone(1000, 48000, 24000, 0.5), 48000, 1));
    for (int row = 0; row < 40; ++row) many.Set(2, row, "tone.wav");
    SoundManager& m = g_SoundState.soundManager;
    // Loading in order makes row 0 the oldest. Row 0 is then kept because it sounds and row 1
    // because it was just used, so the four loads of rows 30 to 33 push out rows 2 to 5.
    for (int row = 0; row < 30; ++row) ASSERT_TRUE(m.LoadSound(2, row));
    EXPECT_EQ(m.seLoadCount, 30);
    m.Play(2, 0, 0, 0, 0);  // row 0 sounds
    m.Play(2, 1, 0, 0, 3);  // row 1 is used again (by a duplicate)
    Frames(1);
    for (int row = 30; row < 34; ++row) ASSERT_TRUE(m.LoadSound(2, row));
    EXPECT_EQ(m.seLoadCount, 30);
    EXPECT_EQ(CountSoundHandles(), 31);  // 30 rows and the duplicate
    for (int row : {0, 1, 6, 33}) EXPECT_NE(m.handleByIndex[2][row], 0) << "row " << row;
    for (int row : {2, 3, 4, 5}) EXPECT_EQ(m.handleByIndex[2][row], 0) << "row " << row;
    // Loading row 2 again needs a place, which comes from row 6, now the least recently used.
    m.Play(2, 2, 0, 0, 0);  // unloaded rows load again when they play
    EXPECT_NE(m.handleByIndex[2][2], 0);
    EXPECT_EQ(m.seLoadCount, 30);
    EXPECT_EQ(m.handleByIndex[2][6], 0);
    m.FreeUnused(true);
    EXPECT_EQ(m.seLoadCount, 0);
}

}  // namespace

namespace {

TEST_F(SoundManagerTest, VariableReadsGivePositionAndLengthInMilliseconds) {
    rows_.Set(0, 0, "tone.wav");
    g_SoundState.soundManager.Play(0, 0, 0, 0, 0);
    Frames(15);
    // 15 frames at 60 a second are 250 ms. After the change of tempo, 5 frames last 83.3 ms and
    // cover 125 ms of the sound, giving 375.
    EXPECT_EQ(ReadSoundTime(0, false), 250);
    EXPECT_EQ(ReadSoundTime(0, true), 500);
    ApplySoundTempo(0, 150);
    EXPECT_EQ(ReadSoundTempo(0), 150);
    Frames(5);
    EXPECT_EQ(ReadSoundTime(0, false), 375);  // 5 frames at 1.5 times the speed
    EXPECT_EQ(ReadSoundTime(1, false), 0);    // no BGS
}

TEST(SoundFont, TheGameFolderComesFirst) {
    TempFolder game;
    // Taken while the game folder is still empty, so this list holds the system's fonts alone.
    const std::vector<std::string> system = FindSoundFonts(game.path().string());
    WriteFileText(game.path() / "b.sf2", "not really a sound font");
    WriteFileText(game.path() / "Own.SF2", "nor this");
    WriteFileText(game.path() / "notes.txt", "");
    // Names are ordered by character code, where "O" comes before "b". The extension counts in
    // either case, the text file is left out, and fonts are listed without a check of their
    // content.
    std::vector<std::string> expected = {game.file("Own.SF2"), game.file("b.sf2")};
    expected.insert(expected.end(), system.begin(), system.end());
    EXPECT_EQ(FindSoundFonts(game.path().string()), expected);
}

}  // namespace

namespace {

TEST_F(SoundManagerTest, MidiRowsPlayThroughTheSynthesiserAndAMissingOneNever) {
    if (PinnedSoundFont().empty()) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    ASSERT_TRUE(StartMidiSynth(PinnedSoundFont()));
    g_MidiEnabled = 1;
    MidiTrack track;
    // Key 69 is the A of 440 Hz. At 480 ticks a quarter and the default 120 quarters a minute,
    // 1900 ticks last about 2 seconds, far beyond the 34 frames run here, so the silence at the
    // end comes from the stop and not from the note.
    track.events = {MidiProgram(0, 0, 73), MidiNoteOn(0, 0, 69, 110),
                    MidiNoteOff(1900, 0, 69)};  // a flute: nearly a sine
    rows_.Write("BGM/song.mid", MidiFileBytes(480, {track}));
    rows_.Set(0, 0, "BGM/song.mid");
    rows_.Set(0, 1, "BGM/gone.mid");
    rows_.Set(0, 2, "BGM/song.mid", 0);  // volume item 0 reads as 100
    g_SoundState.soundManager.Play(0, 0, 0, 0, 0);
    EXPECT_EQ(g_SoundState.soundManager.midiFlag[0], 1);
    // Only row 0 was played, yet row 1 is marked too: -1 stands for a MIDI name whose file is not
    // there.
    EXPECT_EQ(g_SoundState.soundManager.midiFlag[1], -1);
    EXPECT_TRUE(g_SoundState.soundManager.bgmIsMidi);
    EXPECT_EQ(g_SoundState.soundManager.midiMusicId, 1);
    const std::vector<int> out = Frames(20);
    EXPECT_LT(Rms(out, 0, 800), 300);  // the first update holds the fade's start: -127
    EXPECT_GT(Rms(out, 2 * 800, 800), 200);
    EXPECT_NEAR(PitchHertz(out, 2 * 800, 4000), 440, 10);
    EXPECT_NEAR(ReadSoundTime(0, false), 333, 20);
    // currentBgm takes the new row although the old song keeps sounding, so it does not always
    // name what is heard.
    g_SoundState.soundManager.Play(0, 1, 0, 0, 0);  // its file is missing: the song goes on
    EXPECT_EQ(g_CoreState.systemState.currentBgm, 1);
    g_SoundState.soundManager.Play(0, -1, 10, 0, 0);
    Frames(12);
    // The fade of 10 has ended after 12 updates; the second of two further frames is measured.
    EXPECT_EQ(Rms(Frames(2), 800, 800), 0);
    g_MidiEnabled = 0;
}

}  // namespace
