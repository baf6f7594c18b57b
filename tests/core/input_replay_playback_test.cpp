/*
 * Checks that an InputReplay gives back the frames recorded into it, restores the random generator
 * and loads from a save. A replay is two parallel vectors: an entry's code is a run length or a
 * special marker, and its value is the input byte or a seed. Recording appends runs and needs
 * FlushRun at the end; PlayStep then unpacks one frame per call into eight bytes and raises
 * g_ReplayStopRequested when the entries run out. The replay flags are globals, so the fixture
 * clears them before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/game_random.h"
#include "core/input_recording.h"
#include "core/input_replay.h"
#include "core/save_buffer.h"
#include "tests/save/save_bytes.h"

namespace {

class InputReplayTest : public ::testing::Test {
protected:
    void SetUp() override { g_ReplayPlaying = 0, g_ReplayStopRequested = 0; }
    void TearDown() override { g_ReplayPlaying = 0, g_ReplayStopRequested = 0; }

    // Packs the eight played bytes back into one input code, element n giving bit n, so that a
    // frame can be compared with the recorded byte: 17 means elements 0 and 4 are set.
    static uint8_t Code(const uint8_t played[8]) {
        uint8_t code = 0;
        for (int bit = 0; bit < 8; ++bit) code |= static_cast<uint8_t>((played[bit] & 1) << bit);
        return code;
    }
};

TEST_F(InputReplayTest, ANewRecorderStartsWithTheGeneratorState) {
    GameRandom(kGameRandomSet, 4242);
    InputReplay replay;
    ASSERT_EQ(replay.entryCodes, std::vector<uint8_t>{kReplaySeedEntry});
    EXPECT_EQ(replay.entryValues, std::vector<int32_t>{4242});
    // Moves the generator away from 4242, so that reading 4242 again proves the seed entry was
    // applied.
    GameRandom(kGameRandomSet, 1);
    replay.RestoreStartSeed();
    EXPECT_EQ(GameRandom(kGameRandomGet), 4242);
}

TEST_F(InputReplayTest, RecordedFramesPlayBackAsTheSameInputs) {
    // Frames with held runs, a change every frame, and a run longer than one entry holds.
    std::vector<uint8_t> frames;
    for (int i = 0; i < 5; ++i) frames.push_back(17);
    // 300 equal frames need two entries, 240 and 60, so playback has to cross from one to the next
    // without a gap.
    for (int i = 0; i < 300; ++i) frames.push_back(2);
    for (uint8_t code : {0, 255, 8, 8, 128, 0, 0}) frames.push_back(code);
    GameRandom(kGameRandomSet, 777);
    InputReplay replay;
    for (uint8_t code : frames)
        RecordInputCode(code, replay.runCode, replay.runLength, replay.entryCodes, replay.entryValues);
    // The last two frames of 0 are still pending; without the flush they would be missing from the
    // entries.
    replay.FlushRun();
    EXPECT_EQ(replay.runLength, 0);

    GameRandom(kGameRandomSet, 5);
    replay.RestoreStartSeed();
    EXPECT_EQ(GameRandom(kGameRandomGet), 777);
    uint8_t played[8];
    for (size_t i = 0; i < frames.size(); ++i) {
        replay.PlayStep(played);
        ASSERT_EQ(Code(played), frames[i]) << "frame " << i;
    }
    EXPECT_EQ(g_ReplayStopRequested, 0);
    EXPECT_EQ(replay.playedFrames, static_cast<int32_t>(frames.size()));
    // One step past the last frame gives no input and asks for the replay to stop.
    replay.PlayStep(played);
    EXPECT_EQ(Code(played), 0);
    EXPECT_EQ(g_ReplayStopRequested, 1);
}

TEST_F(InputReplayTest, ARunIsConsumedInPlaceAndThenSkipped) {
    InputReplay replay{InputReplay::Empty{}};
    replay.entryCodes = {kReplaySeedEntry, 3, 1};
    replay.entryValues = {99, 17, 4};
    uint8_t played[8];
    for (int i = 0; i < 3; ++i) {
        replay.PlayStep(played);
        EXPECT_EQ(played[0], 1);  // up
        EXPECT_EQ(played[4], 1);  // decide
        EXPECT_EQ(Code(played), 17);
    }
    // Playback counts the run length down inside the entry, from 3 to 0, so playing alters the
    // replay; keep a copy if it is to be played again.
    EXPECT_EQ(replay.entryCodes[1], 0);
    replay.PlayStep(played);
    EXPECT_EQ(Code(played), 4);
    EXPECT_EQ(replay.readPosition, 2);
}

TEST_F(InputReplayTest, SeedChecksArePassedOver) {
    InputReplay replay{InputReplay::Empty{}};
    replay.entryCodes = {kReplaySeedEntry, kReplaySeedCheckEntry, 2};
    replay.entryValues = {1, 12345, 64};
    uint8_t played[8];
    // The check entry uses up no frame: the first step already returns the 64 stored behind it.
    replay.PlayStep(played);
    EXPECT_EQ(Code(played), 64);
    EXPECT_EQ(replay.readPosition, 2);
}

TEST_F(InputReplayTest, SaveBlockReadsEntriesInTheirWidths) {
    GameRandom(kGameRandomSet, 1);
    InputReplay replay;
    // After the lead byte 1 and the count come the entries. Codes 250 and 251 are followed by a
    // 32-bit value, the run length 12 by a single byte, 17 bytes in all.
    BeginReading(SaveBytes().U8(1).I32(3).U8(250).I32(-5).U8(12).U8(200).U8(251).I32(70000).bytes);
    ASSERT_TRUE(replay.ReadSave());
    EXPECT_EQ(replay.entryCodes, (std::vector<uint8_t>{250, 12, 251}));
    EXPECT_EQ(replay.entryValues, (std::vector<int32_t>{-5, 200, 70000}));
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
}

TEST_F(InputReplayTest, SaveBlockWithoutReplayOrDamagedLeavesTheRecord) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        int32_t position;
    };
    // A lead byte other than 1 means no replay and succeeds after that one byte. A position of -1
    // is not checked, since a failed read may stop anywhere.
    const std::vector<Case> cases = {
        {"lead byte 0", SaveBytes().U8(0).I32(5).bytes, true, 1},
        {"lead byte 2", SaveBytes().U8(2).bytes, true, 1},
        {"count 5, three entries", SaveBytes().U8(1).I32(5).U8(1).U8(1).U8(2).U8(2).U8(3).U8(3).bytes, false, -1},
        {"huge count", SaveBytes().U8(1).I32(0xFFFFFFFF).U8(1).U8(1).bytes, false, -1},
        {"seed value cut", SaveBytes().U8(1).I32(1).U8(250).U8(1).U8(2).bytes, false, -1},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputReplay replay{InputReplay::Empty{}};
        replay.entryCodes = {250, 9};
        replay.entryValues = {31, 1};
        BeginReading(c.bytes);
        EXPECT_EQ(replay.ReadSave(), c.result);
        EXPECT_EQ(g_SaveBuffer.overrun, c.result ? 0 : 1);
        if (c.position >= 0) {
            EXPECT_EQ(g_SaveBuffer.position, c.position);
        }
        // The old entries must survive even when some new ones were read before the data ran out.
        EXPECT_EQ(replay.entryCodes, (std::vector<uint8_t>{250, 9}));
        EXPECT_EQ(replay.entryValues, (std::vector<int32_t>{31, 1}));
    }
}

}  // namespace
