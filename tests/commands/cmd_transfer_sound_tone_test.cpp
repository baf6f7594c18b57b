/*
 * Checks the commands that move the player, start screen transitions, control sound and change the
 * screen tone or flash. The tests run short command lists for a frame and then read the requests
 * and counters left in the global runtime, system and sound state. A transfer is only recorded by
 * its command, so the tests clear the pending flag themselves where the frame would have carried
 * it out. Sound tests first write small files and database rows, then look at the sound manager's
 * handles and queue.
 */
#include <filesystem>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "data/data_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "commands/command_handlers.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/sound_rows.h"

namespace {

// Option bits in the last integer of the transfer command. Without the half tile bit the
// coordinates count whole tiles and are doubled when the request is recorded.
constexpr int32_t kHalfTiles = 0x1;
constexpr int32_t kTransition = 0x10;
constexpr int32_t kTransitionWait = 0x20;

class TransferSoundToneTest : public InterpreterTest {
protected:
    // The sound and core state are global and outlive a test, so the values the tests depend on
    // are set anew. -1 stands for no current sound and no wipe image, and the 30 frames are what
    // the transition tests expect to find in the counters.
    void SetUp() override {
        InterpreterTest::SetUp();
        g_SoundState.soundManager = SoundManager();
        g_CoreState.systemState.currentBgm = g_CoreState.systemState.currentBgs = -1;
        g_CoreState.runtime.transition.frames = 30;
        g_CoreState.runtime.transition.plainFade = 1;
        g_CoreState.runtime.transition.loadedWipeImage = -1;
        g_CoreState.runtime.transition.wipeImageInUse = -1;
    }

    // Runs the list for one frame on a fresh context and gives back the context's wait counter.
    int Run(std::vector<EventCommand> list, EventInterpreter* keep = nullptr) {
        EventInterpreter local;
        EventInterpreter& context = keep != nullptr ? *keep : local;
        // A context passed in `keep` is started only while it has no list. A later call with the
        // same context goes on where it stopped and ignores the list given.
        if (keep == nullptr || context.list == nullptr) Start(context, std::move(list));
        Frame(context);
        return context.waitCounter;
    }
};

TEST_F(TransferSoundToneTest, PlayerTransferRecordsTheTargetInHalfTiles) {
    g_WorldState.player.direction = 6;
    Set(1, 12);
    EventInterpreter context;
    // The integers are the player (-1), x, y, map and options. The map comes from variable 1, so
    // 12 is expected, and the tile 3,4 becomes 6,8 in half tiles.
    Start(context, {Cmd(kCodeTransferCharacter, {-1, 3, 4, Var(1), 0}), Op(Var(2), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 1);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.map, 12);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.x, 6);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.y, 8);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.direction, 6);
    EXPECT_EQ(Get(2), 0);  // the list waits for the transfer
    // The handler asks for one frame's wait, which the run loop spends in the same pass.
    EXPECT_EQ(context.waitCounter, 0);
    g_CoreState.runtime.request.transfer.pending = 0;
    EventInterpreter alone;
    Start(alone, {Cmd(kCodeTransferCharacter, {-1, 3, 4, Var(1), 0})});
    // The handler is called directly, without the run loop that would select the command, so the
    // current command has to be set first.
    alone.currentCommand = &alone.ownList[0];
    // Calling the handler alone makes its one frame wait visible, which a full frame has already
    // used up by the time it returns.
    EXPECT_EQ(CmdTransferCharacter(alone), 1);
    EXPECT_EQ(alone.waitCounter, 1);
}

TEST_F(TransferSoundToneTest, PlayerTransferMapAndUnitVariants) {
    struct Case {
        std::initializer_list<int32_t> args;
        int map, x, y;
    } cases[] = {
        {{-1, 3, 4, -1, kHalfTiles}, 4, 3, 4},  // map -1: the current map; half tiles stay
        {{Var(3), 3, 4, 9, 0}, 4, 6, 8},        // a variable holding -2: current map whatever int 4 says
        {{-1, 3, 4, 7}, 7, 6, 8},               // five integers: tiles
    };
    Set(3, -2);
    for (const Case& c : cases) {
        // A transfer still pending would hold the next case's command, so the flag is cleared
        // before each one.
        g_CoreState.runtime.request.transfer.pending = 0;
        Run({Cmd(kCodeTransferCharacter, c.args)});
        EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 1);
        EXPECT_EQ(g_CoreState.runtime.request.transfer.map, c.map);
        EXPECT_EQ(g_CoreState.runtime.request.transfer.x, c.x);
        EXPECT_EQ(g_CoreState.runtime.request.transfer.y, c.y);
    }
}

TEST_F(TransferSoundToneTest, StoredPlaceReadsEachCellAsAValue) {
    DatabaseTypeTable places;
    places.slotKinds = {1000, 1001, 1002};
    DatabaseRow row;
    row.numbers = {0, 0, 0};
    places.rows.assign(3, row);
    // Row 2 holds map, x and y. The x cell names variable 4, which is 5, so the request reads map
    // 8, x 10 and y 6 after doubling.
    places.rows[2].numbers = {8, Var(4), 3};
    g_DataState.systemDatabase.types[7] = places;
    Set(4, 5);
    // The number -10001 takes the place from table 7 of the system database, and the next integer
    // picks the row.
    Run({Cmd(kCodeTransferCharacter, {-10001, 2, 0, 0, 0})});
    EXPECT_EQ(g_CoreState.runtime.request.transfer.map, 8);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.x, 10);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.y, 6);
}

TEST_F(TransferSoundToneTest, SecondTransferWaitsUntilTheFirstIsDone) {
    EventInterpreter context;
    Start(context, {Cmd(kCodeTransferCharacter, {-1, 1, 1, 2}), Cmd(kCodeTransferCharacter, {-1, 5, 5, 3}),
                    Op(Var(1), 1, 0, 0, 0)});
    Frame(context);
    // The wait is cleared by hand so that the next frame surely reaches the second transfer
    // instead of only counting down.
    context.waitCounter = 0;
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.map, 2);  // still the first: the second runs again later
    // The held command keeps its line, so it is tried again in each later frame until the first
    // transfer is done.
    EXPECT_EQ(context.line, 1);
    g_CoreState.runtime.request.transfer.pending = 0;  // the frame performed it
    context.waitCounter = 0;
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.map, 3);
    g_CoreState.runtime.transition.running = 1;  // a running transition holds a transfer too
    g_CoreState.runtime.request.transfer.pending = 0;
    // A fresh context shows that it is the running transition that holds the command, as no
    // transfer is pending at this point.
    EXPECT_EQ(Run({Cmd(kCodeTransferCharacter, {-1, 1, 1, 9})}), 0);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 0);
}

TEST_F(TransferSoundToneTest, NumbersAtOrBelowMinusThousandDoNothing) {
    // The limit is tried through a variable and as a plain number, because the number is judged
    // after a variable has been read.
    Set(1, -1000);
    Run({Cmd(kCodeTransferCharacter, {Var(1), 3, 4, 5, 0}), Cmd(kCodeTransferCharacter, {-1000, 3, 4, 5, 0})});
    EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 0);
}

TEST_F(TransferSoundToneTest, TransitionModesCaptureOnlyWhenTheScreenIsFree) {
    g_CoreState.runtime.windowOpen = 1;
    Run({Cmd(kCodeTransferCharacter, {-1, 1, 1, 2, kTransition})});
    EXPECT_EQ(g_CoreState.runtime.transition.running, 0);  // a message is open: nothing captured
    // Replacing the whole runtime closes the window but also drops what SetUp stored, so the
    // scene, the frame count and the wipe image values are put back before the second command.
    g_CoreState.runtime = Game_Runtime();
    g_CoreState.runtime.request.scene = SceneState::Run;
    g_CoreState.runtime.transition.frames = 30;
    g_CoreState.runtime.transition.loadedWipeImage = -1;
    g_CoreState.runtime.transition.wipeImageInUse = -1;
    Run({Cmd(kCodeTransferCharacter, {-1, 1, 1, 2, kTransitionWait})});
    EXPECT_EQ(g_CoreState.runtime.transition.capturePending, 1);
    // With nothing in the way, the transfer starts the transition at once and fills both
    // countdowns and the total with the 30 frames set above.
    EXPECT_EQ(g_CoreState.runtime.transition.running, 1);
    EXPECT_EQ(g_CoreState.runtime.transition.countdown, 30);
    EXPECT_EQ(g_CoreState.runtime.transition.countdown2, 30);
    EXPECT_EQ(g_CoreState.runtime.transition.total, 30);
    EXPECT_EQ(g_CoreState.runtime.transition.fadeMode, 1);
    EXPECT_EQ(g_CoreState.runtime.transition.prepared, 0);
}

TEST_F(TransferSoundToneTest, ExecuteTransitionCapturesOnceAndWaitsForTheRunningOne) {
    g_CoreState.runtime.transition.running = 1;
    EventInterpreter context;
    Start(context, {Cmd(kCodeExecuteTransition), Op(Var(1), 1, 0, 0, 0)});
    // While a transition runs, the command neither captures nor lets the list go on. Once the
    // running flag is cleared, the same command is tried again, starts its own transition and lets
    // the next command run in that frame.
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(g_CoreState.runtime.transition.prepared, 0);  // no capture while one runs
    g_CoreState.runtime.transition.running = 0;
    Frame(context);
    EXPECT_EQ(Get(1), 1);
    EXPECT_EQ(g_CoreState.runtime.transition.running, 1);
    EXPECT_EQ(g_CoreState.runtime.transition.prepared, 0);  // cleared by the start
    EXPECT_EQ(g_CoreState.runtime.transition.total, 30);
}

TEST_F(TransferSoundToneTest, SoundByNumberPlaysPreloadsAndReleases) {
    SoundRows rows;
    const std::vector<uint8_t> tone = WavBytes(SineTone(440, 8000, 16000, 0.3), 8000, 1);
    for (const char* file : {"a.wav", "b.wav", "c.wav", "s.wav"}) rows.Write(file, tone);
    rows.Set(0, 5, "a.wav");
    rows.Set(0, 3, "b.wav");
    rows.Set(1, 4, "c.wav");
    rows.Set(2, 7, "s.wav");
    // The first integer is packed: the operation in the lowest four bits, the kind (0 BGM, 1 BGS,
    // 2 SE) in the next four, the number from bit 8 and the way of naming the sound from bit 24.
    // For example, 0 | 2 << 4 | 7 << 8 is 32 + 1792 = 1824 and plays SE 7.
    Run({Cmd(kCodeSound, {0 | 0 << 4 | 5 << 8, 30, 0, 1200}),
         Cmd(kCodeSound, {0 | 2 << 4 | 7 << 8, 0, 0, 0, 0, 0, 1}),  // SE duplicate flag from int 7
         Cmd(kCodeSound, {0 | 1 << 4 | 4 << 8, 10}), Cmd(kCodeSound, {0 | 1 << 4 | 0xffff << 8, 10}),  // 0xffff stops
         Cmd(kCodeSound, {1 | 0 << 4 | 3 << 8})});
    EXPECT_EQ(g_CoreState.systemState.currentBgm, 5);
    // A fade is stored as one frame more than the command gives, so 30 becomes 31 here and 10
    // becomes 11 for the BGS.
    EXPECT_EQ(g_SoundState.soundManager.bgm.fadeLength, 31);
    EXPECT_EQ(GetSoundPositionMs(g_SoundState.soundManager.bgm.handle), 1200);
    ASSERT_EQ(g_SoundState.soundManager.seQueue.size(), 1u);
    EXPECT_EQ(g_SoundState.soundManager.seQueue[0].tag, 1);
    EXPECT_NE(g_SoundState.soundManager.seQueue[0].handle,
              g_SoundState.soundManager.handleByIndex[2][7]);  // a duplicate
    // BGS 4 was started and then stopped by number 0xffff in the same list, so no current BGS
    // remains.
    EXPECT_EQ(g_CoreState.systemState.currentBgs, -1);
    EXPECT_EQ(g_SoundState.soundManager.bgs.fadeLength, 11);
    // Operation 1 only loads the file. The handle is kept here because its place in the table is
    // cleared later, and it has to be asked again after the release.
    const int preloaded = g_SoundState.soundManager.handleByIndex[0][3];
    EXPECT_EQ(SoundPlayingState(preloaded), 0);
    // The first two commands release BGS 4 and BGM 5, but BGM 5 is playing and keeps its handle.
    // Neither of them names BGM 3, which is loaded and silent; operation 3 is what remains to free
    // it.
    Run({Cmd(kCodeSound, {2 | 1 << 4 | 4 << 8}), Cmd(kCodeSound, {2 | 0 << 4 | 5 << 8}),
         Cmd(kCodeSound, {3 | 2 << 4})});
    EXPECT_EQ(g_SoundState.soundManager.handleByIndex[0][5],
              g_SoundState.soundManager.bgm.handle);              // the playing BGM stays
    EXPECT_EQ(g_SoundState.soundManager.handleByIndex[0][3], 0);  // freed: not playing
    EXPECT_EQ(SoundPlayingState(preloaded), -1);
}

TEST_F(TransferSoundToneTest, SoundByVariableAndByFileName) {
    SoundRows rows;
    const std::vector<uint8_t> tone = WavBytes(SineTone(440, 8000, 8000, 0.3), 8000, 1);
    rows.Write("bgs6.ogg", tone);
    rows.Write("se.wav", tone);
    rows.Set(2, 6, "se.wav");
    Set(1, 6);
    Set(2, -1);
    // With 1 in the top byte the number is read from the third integer, here variable 1, which
    // holds 6. With 2 there, the sound is named by the command's text, in which \v[1] becomes 6
    // and gives "bgs6.ogg".
    Run({Cmd(kCodeSound, {0 | 2 << 4 | 1 << 24, 5, Var(1)}),
         Cmd(kCodeSound, {2 | 0 << 4 | 1 << 24, 0, Var(2)}),  // release of -1 by variable: nothing
         Cmd(kCodeSound, {0 | 1 << 4 | 2 << 24, 20, 0, 300, 0, 0, 44}, 0, {"bgs\\v[1].ogg"}),
         Cmd(kCodeSound, {0 | 2 << 4 | 2 << 24, 0, 0, 0, 80, 120, 7}, 0, {"se.wav"})});
    ASSERT_EQ(g_SoundState.soundManager.seQueue.size(), 2u);
    EXPECT_EQ(g_SoundState.soundManager.seQueue[0].delay, 5);
    EXPECT_EQ(g_SoundState.soundManager.seQueue[1].tag, 7);
    // A sound played by file name has no row of its own, so it is written into a spare row of the
    // system database, and that row becomes the current BGS. The table is the kind plus one: 2 for
    // BGS, 3 for SE.
    const int spareBgs = g_CoreState.runtime.spareSound.start[1];
    EXPECT_EQ(g_CoreState.systemState.currentBgs, spareBgs);
    EXPECT_EQ(g_DataState.systemDatabase.ReadString(2, spareBgs, 0), "bgs6.ogg");
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(2, spareBgs, 3), 44);
    EXPECT_EQ(GetSoundPositionMs(g_SoundState.soundManager.bgs.handle), 300);
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(3, g_CoreState.runtime.spareSound.start[2], 2), 120);
    // In place of a file name, this word resets all sound: the queue is emptied, the current BGS
    // goes back to -1 and no sound handle is left.
    Run({Cmd(kCodeSound, {0 | 0 << 4 | 2 << 24, 0}, 0, {"INITIALIZE"})});
    EXPECT_EQ(g_CoreState.systemState.currentBgs, -1);
    EXPECT_TRUE(g_SoundState.soundManager.seQueue.empty());
    EXPECT_EQ(CountSoundHandles(), 0);
}

// A file name takes value codes only: "\\c[2]" after the folder's backslash is part of the
// name, where a message would read it as a colour.
TEST_F(TransferSoundToneTest, FileNamesTakeValueCodesOnly) {
    SoundRows rows;
    // The subfolder must exist before the sound file can be written into it.
    std::filesystem::create_directories(g_DataFolderName + "Sub");
    rows.Write("Sub/c[2].wav", WavBytes(SineTone(440, 8000, 8000, 0.3), 8000, 1));
    Set(1, 2);
    // Only the inner \v[1] is expanded, to 2, so the name becomes Sub\c[2].wav and finds the file
    // written above. The tag 7 in the queue shows that this very command put the sound there.
    Run({Cmd(kCodeSound, {0 | 2 << 4 | 2 << 24, 0, 0, 0, 80, 120, 7}, 0, {"Sub\\c[\\v[1]].wav"})});
    ASSERT_EQ(g_SoundState.soundManager.seQueue.size(), 1u);
    EXPECT_EQ(g_SoundState.soundManager.seQueue[0].tag, 7);
}

TEST_F(TransferSoundToneTest, ToneAndFlashChannels) {
    // Red, green and blue are percentages packed from the lowest byte up, with 100 as neutral. The
    // target is (value - 100) * 255 / 100 cut towards zero: 50 gives -127, 0 gives -255 and 200
    // gives 255. The 10 frames are stored as 11.
    Run({Cmd(kCodeScreenColorTone, {50 | 0 << 8 | 200 << 16, 10})});
    EXPECT_EQ(g_CoreState.systemState.toneTarget[0], -127);
    EXPECT_EQ(g_CoreState.systemState.toneTarget[1], -255);
    EXPECT_EQ(g_CoreState.systemState.toneTarget[2], 255);
    EXPECT_EQ(g_CoreState.systemState.toneFramesLeft, 11);
    EXPECT_EQ(g_CoreState.systemState.toneFramesTotal, 11);
    g_CoreState.systemState.screenTone[0] = 40;
    Set(1, 100);
    // Bit 24 turns the command into a flash, whose channels come as separate integers that may be
    // variables. They are scaled by 255 / 100 without an upper limit of 255, so 150 gives 382. A
    // length of 0 still lasts one frame.
    Run({Cmd(kCodeScreenColorTone, {1 << 24, 0, Var(1), 0, 150})});
    EXPECT_EQ(g_CoreState.systemState.flashColor[0], 255);
    EXPECT_EQ(g_CoreState.systemState.flashColor[1], 0);
    EXPECT_EQ(g_CoreState.systemState.flashColor[2], 382);
    EXPECT_EQ(g_CoreState.systemState.flashFramesLeft, 1);
    EXPECT_EQ(g_CoreState.systemState.toneTarget[0], -127);  // the flash leaves the tone alone
    // A new tone starts from the tone on screen, so its origin is the 40 set above and not the old
    // target of -127. The neutral value 100 gives target 0.
    Run({Cmd(kCodeScreenColorTone, {100 | 100 << 8 | 100 << 16, 5})});
    EXPECT_EQ(g_CoreState.systemState.toneOrigin[0], 40);
    EXPECT_EQ(g_CoreState.systemState.toneTarget[0], 0);
}

}  // namespace
