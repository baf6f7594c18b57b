/*
 * Runs the scene's frame on a 64 by 48 screen and checks what happens in it, in which order and
 * where it ends early. Most tests place requests and counters in the global state, call Frame once
 * or more and read the same globals afterwards; one calls the map transfer directly and another
 * only compares the lists of update steps. The order of steps depends on the data version, with
 * the change between 230 and 231, so tests that rely on it run under both. The second fixture
 * builds on the first and lets real interpreter commands raise two requests within one frame.
 */
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "sound/spare_sound_slots.h"
#include "game/game_scene.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/sound_rows.h"

namespace {

// Gives each test a small screen of 4 by 3 tiles, a fresh frame state, a map of 20 by 15 tiles and
// a new scene. The old screen settings and the system database are saved before they are changed.
// TearDown works backwards: the scene goes first, while graphics still run, and the screen
// settings come back last.
class FrameUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = SavedFrameScreen();
        SetFrameScreen(64, 48, 16);
        ASSERT_EQ(StartGraphics(64, 48), 0);
        savedDatabase_ = g_DataState.systemDatabase;
        StartFreshFrame();
        g_WorldState.currentMap.mapData.settings.width = 20;
        g_WorldState.currentMap.mapData.settings.height = 15;
        scene_ = std::make_unique<GameScene>();
    }
    void TearDown() override {
        scene_.reset();
        g_CoreState.runtime.request.loadedThisFrame = 0;
        g_DataState.commonEvents.clear();
        g_DataState.systemDatabase = savedDatabase_;
        EndFreshFrame();
        ShutdownGraphics();
        saved_.Restore();
    }
    std::unique_ptr<GameScene> scene_;
    SavedFrameScreen saved_;
    Database savedDatabase_;
};

// Checks the view in quarter pixels for a player position in half tiles. The view centres on the
// middle of the player's tile: x = 10 gives (2 x 10 + 2) x 16 = 352, less half the screen, 32
// pixels or 128 quarters, so 224. An offset of 10 pixels takes off 40 more. At x = 39 the sum is
// 1152, which is held to the map's edge at 1024. At x = 0 it is -96, kept only when the axis
// loops; y would be -64 and is held at 0, since only the horizontal axis loops.
TEST_F(FrameUpdate, TransferPlacesTheViewOnThePlayer) {
    struct Case {
        int x, y, offsetX;
        bool loop;
        int viewX, viewY;
    };
    const Case cases[] = {
        {10, 4, 0, false, 224, 64},     // (22 x 16 - 128, 10 x 16 - 96) quarter pixels
        {10, 4, 10, false, 184, 64},    // the view offset moves the view
        {0, 0, 0, false, 0, 0},         // kept inside the map
        {0, 0, 0, true, -96, 0},        // a looping axis is not bounded
        {39, 29, 0, false, 1024, 768},  // (20 x 16 - 64) x 4, (15 x 16 - 48) x 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.offsetX << "," << c.loop);
        g_WorldState.currentMap.loopHorizontal = c.loop;
        g_CoreState.systemState.cameraOffsetX = c.offsetX;
        g_CoreState.runtime.request.transfer.pending = 1;
        g_CoreState.runtime.request.transfer.map = 1;
        g_CoreState.runtime.request.transfer.x = c.x, g_CoreState.runtime.request.transfer.y = c.y;
        // Any value other than 0 will do: it lets the check below tell a reset counter from an
        // untouched one.
        g_CoreState.runtime.commandCounter = 99;
        scene_->ProcessMapTransfer();
        EXPECT_EQ(g_WorldState.currentMap.viewX, c.viewX);
        EXPECT_EQ(g_WorldState.currentMap.viewY, c.viewY);
        EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 0);
        EXPECT_EQ(g_CoreState.runtime.commandCounter, 0);  // the map update started a new budget
    }
}

// With no map current, the frame tries to load the map named in the transfer request. The number 6
// stays as the current map though the load failed, the scene is told to quit, and the frame ends
// before it is counted as elapsed.
TEST_F(FrameUpdate, AStartMapThatCannotBeLoadedEndsTheGame) {
    g_WorldState.currentMap.mapId = -1;
    g_CoreState.runtime.request.transfer.map = 6;
    scene_->Frame();
    EXPECT_EQ(g_WorldState.currentMap.mapId, 6);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_WorldState.currentMap.loadFailed, 1);
    EXPECT_EQ(g_CoreState.systemState.elapsedFrames, 0);
}

// Two counters and a blue back screen show how far the frame got. With the mark set, neither
// counter moves and the blue stays. The second frame is the counterpart: once the mark is cleared,
// the same state goes from 5 to 4 and from 3 to 2, and the blue is painted over.
TEST_F(FrameUpdate, SkipRestOfFrameEndsTheUpdatePassAndNothingIsDrawn) {
    g_CoreState.runtime.transition.countdown = 5;
    g_CoreState.systemState.toneFramesLeft = g_CoreState.systemState.toneFramesTotal = 3;
    ClearDrawTarget(0x0000FF);
    g_CoreState.runtime.request.loadedThisFrame = 1;
    scene_->pacing.drawThisFrame = true;
    scene_->Frame();
    EXPECT_EQ(g_CoreState.runtime.transition.countdown, 5);
    EXPECT_EQ(g_CoreState.systemState.toneFramesLeft, 3);
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 0, 0) & 0xFFFFFF, 0x0000FFu);
    g_CoreState.runtime.request.loadedThisFrame = 0;
    scene_->Frame();
    EXPECT_EQ(g_CoreState.runtime.transition.countdown, 4);
    EXPECT_EQ(g_CoreState.systemState.toneFramesLeft, 2);
    EXPECT_NE(GetImagePixel(GetBackScreen(), 0, 0) & 0xFFFFFF, 0x0000FFu);
}

// A BGM number of -3 means the sound was started by file name, so no database row describes it.
// When reloadMark is set, the frame writes the name and its three numbers into the first spare row
// and moves that ring on by one. The BGS ring stays at 0 because nothing was written for it. The
// frame also clears loadedThisFrame itself here.
TEST_F(FrameUpdate, LoadedSaveRestoresSoundPlayedByFileName) {
    // System-database type 1 (BGM): a name and three numbers per row, 13 rows, spare rows from 3.
    DatabaseTypeTable bgm;
    // Column 0 is the row's string and columns 1 to 3 are its three numbers, which is how the
    // checks below read row 3.
    bgm.slotKinds = {2000, 1000, 1001, 1002};
    DatabaseRow row;
    row.numbers = {0, 0, 0};
    row.strings = {std::string()};
    bgm.rows.assign(13, row);
    g_DataState.systemDatabase.types.resize(3);
    g_DataState.systemDatabase.types[1] = bgm;
    g_DataState.systemDatabase.types[2] = bgm;
    ResetSpareSoundSlots(g_CoreState.runtime.spareSound);
    // The later checks read row 3 by number, so the test stops here if the spare rows begin
    // elsewhere.
    ASSERT_EQ(g_CoreState.runtime.spareSound.start[0], 3);
    g_CoreState.systemState.currentBgm = -3;
    g_CoreState.systemState.bgmFileName = "BGM/loop.ogg";
    g_CoreState.systemState.bgmPlayValues[0] = 80, g_CoreState.systemState.bgmPlayValues[1] = 110,
    g_CoreState.systemState.bgmPlayValues[2] = 5;
    g_CoreState.systemState.currentBgs = -3;  // by file name, but the name was lost: nothing to restore
    g_CoreState.runtime.reloadMark = true;
    g_CoreState.runtime.request.loadedThisFrame = 1;
    scene_->Frame();
    EXPECT_FALSE(g_CoreState.runtime.reloadMark);
    EXPECT_EQ(g_CoreState.runtime.request.loadedThisFrame, 0);
    EXPECT_EQ(g_DataState.systemDatabase.ReadString(1, 3, 0), "BGM/loop.ogg");
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(1, 3, 1), 80);
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(1, 3, 2), 110);
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(1, 3, 3), 5);
    EXPECT_EQ(g_CoreState.runtime.spareSound.ringPosition[0], 1);
    EXPECT_EQ(g_CoreState.runtime.spareSound.ringPosition[1], 0);
    EXPECT_EQ(g_DataState.systemDatabase.ReadString(2, 3, 0), "");
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, -1);
}

// Follows the same restore through to real sound: the BGM number changes from -3 to the spare row
// that now holds the name, the file name is kept, and the handle is playing after a single frame.
TEST_F(FrameUpdate, LoadedSaveResumesTheBgmPlayedByFileName) {
    SoundRows rows;
    rows.Write("BGM/loop.wav", WavBytes(SineTone(440, 22050, 22050, 0.3), 22050, 1));
    g_SoundState.soundManager = SoundManager();
    g_CoreState.systemState.currentBgm = -3;
    g_CoreState.systemState.bgmFileName = "BGM/loop.wav";
    g_CoreState.systemState.bgmPlayValues[0] = 80, g_CoreState.systemState.bgmPlayValues[1] = 100,
    g_CoreState.systemState.bgmPlayValues[2] = 0;
    g_CoreState.systemState.currentBgs = -1;
    g_CoreState.runtime.reloadMark = true;
    scene_->Frame();
    EXPECT_EQ(g_CoreState.systemState.currentBgm, g_CoreState.runtime.spareSound.start[0]);
    EXPECT_EQ(g_CoreState.systemState.bgmFileName, "BGM/loop.wav");
    EXPECT_EQ(SoundPlayingState(g_SoundState.soundManager.bgm.handle), 1);
    // A new manager replaces the one that holds the playing BGM, so the sound does not carry over
    // into the next test.
    g_SoundState.soundManager = SoundManager();
}

// Pins the whole order for both sides of the change, at 230 and 231, and for a value far out on
// each side. In either order EarlyEnd comes after both interpreter steps and before the map
// transfer and the countdowns; the tests of frames that end early depend on this.
TEST_F(FrameUpdate, UpdateOrderFollowsTheDataVersion) {
    using S = UpdateStep;
    const std::vector<UpdateStep> oldOrder = {
        S::MapUpdate,         S::MainInterpreter, S::ParallelCommonEvents, S::EarlyEnd,
        S::PlayerStepAndMove, S::MapTransfer,     S::WindowsPicturesSound, S::TransitionCountdowns,
        S::MouseClip,         S::Effects,         S::LayerScroll,          S::PollDownload};
    // The player moves before the interpreters see it and takes its next step after them.
    const std::vector<UpdateStep> newOrder = {S::MapUpdate,
                                              S::PlayerMove,
                                              S::LayerScroll,
                                              S::PollDownload,
                                              S::MainInterpreter,
                                              S::ParallelCommonEvents,
                                              S::EarlyEnd,
                                              S::PlayerStep,
                                              S::MapTransfer,
                                              S::WindowsPicturesSound,
                                              S::TransitionCountdowns,
                                              S::MouseClip,
                                              S::Effects};
    struct Case {
        int version;
        const std::vector<UpdateStep>* order;
    };
    for (const Case& c : {Case{0, &oldOrder}, Case{230, &oldOrder}, Case{231, &newOrder}, Case{10000, &newOrder}}) {
        SCOPED_TRACE(c.version);
        std::span<const UpdateStep> order = UpdatePassOrder(c.version);
        // A span has no comparison of its own, so the steps are copied into a vector first.
        EXPECT_EQ(std::vector<UpdateStep>(order.begin(), order.end()), *c.order);
    }
}

// Commands that do nothing, ended as the loaders end every list.
std::vector<EventCommand> Comments(int count) {
    std::vector<EventCommand> list(static_cast<size_t>(count));
    for (EventCommand& command : list) command.args = {kCodeComment};
    list.emplace_back();
    list.back().args = {kCodeListEnd};
    return list;
}

// The counter starts far above any normal frame's count, so a result below 1000 proves it was
// reset during the frame. The 30 comments of the main list and the 5 of the parallel event must
// then add up to at least 35. The bound leaves open whether the end commands count too.
TEST_F(FrameUpdate, CommandBudgetStartsAfreshAtTheMapUpdateAndIsSharedByAllContexts) {
    for (int version : {230, 231}) {
        SCOPED_TRACE(version);
        g_GameInfo.Values[15] = static_cast<int16_t>(version);
        EventInterpreter& main = g_InterpreterState.mainInterpreter;
        main.Reset(1);
        // The interpreter is started on a pointer to its own list, so the list has to be filled
        // before StartList and left in place while it runs.
        main.ownList = Comments(30);
        main.StartList(&main.ownList);
        g_DataState.commonEvents.assign(1, CommonEvent());
        g_DataState.commonEvents[0].trigger = kCommonStartParallel;
        g_DataState.commonEvents[0].commands = Comments(5);
        // The slot with index 0 holds the running context of common event 0, so both vectors get
        // one entry.
        g_WorldState.currentMap.parallelSlots.assign(1, ParallelCommonSlot());
        g_WorldState.currentMap.parallelSlots[0].interpreters.emplace_back();
        // Last frame's budget was spent: without the map update's reset nothing would run.
        g_CoreState.runtime.commandCounter = 5000000;
        scene_->Frame();
        EXPECT_EQ(main.list, nullptr);  // the whole list ran
        // No wait was left behind: the list ran through without being put off to a later frame.
        EXPECT_EQ(main.waitCounter, 0);
        EXPECT_EQ(g_WorldState.currentMap.parallelSlots[0].interpreters.front().list, nullptr);
        EXPECT_GE(g_CoreState.runtime.commandCounter, 35);  // both contexts counted into one budget
        EXPECT_LT(g_CoreState.runtime.commandCounter, 1000);
    }
}

// The command only asks; the mode is switched once the interpreters have run, before the draw.
TEST_F(FrameUpdate, ScreenModeChangesAfterTheCommandAndBeforeTheDraw) {
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    main.Reset(1);
    main.ownList = Comments(0);
    // Two empty commands go in front of the end command, which has to stay last.
    main.ownList.insert(main.ownList.begin(), {EventCommand{}, EventCommand{}});
    main.ownList[0].args = {kCodeVariableOperation, 9000138, 2, 0, 0};
    // The wait keeps the list unfinished at the end of the frame, so the switch can be seen to
    // happen while the interpreter still runs.
    main.ownList[1].args = {kCodeWait, 1};
    main.StartList(&main.ownList);
    ASSERT_EQ(g_WindowMode, 1);
    scene_->pacing.drawThisFrame = true;
    scene_->Frame();
    EXPECT_NE(main.list, nullptr);  // still waiting: the switch did not wait for the list's end
    EXPECT_EQ(g_WindowMode, 0);
    // Here -1 means that no mode is asked for, so the request was used up.
    EXPECT_EQ(g_CoreState.runtime.request.screenMode, -1);
    // Put back by hand, because the tests that switch the mode first assert that it is 1.
    g_WindowMode = 1;
}

// Sets each cause of an early end before the frame, together with a pending transfer and a
// countdown that would both show if the frame went on. The transfer to (30, 20) would move viewX
// to (2 x 30 + 2) x 16 - 128 = 864, so a viewX of 0 proves it was not carried out. Both versions
// are tried because the steps ahead of EarlyEnd differ.
TEST_F(FrameUpdate, QuitOrLoadedSaveDuringTheInterpretersEndsTheFrame) {
    struct Case {
        const char* name;
        SceneState scene;
        int skip;
    };
    for (const Case& c : {Case{"quit", SceneState::Quit, 0}, Case{"skip", SceneState::Run, 1}}) {
        SCOPED_TRACE(c.name);
        for (int version : {230, 231}) {
            SCOPED_TRACE(version);
            g_GameInfo.Values[15] = static_cast<int16_t>(version);
            g_CoreState.runtime.request.scene = c.scene;
            g_CoreState.runtime.request.loadedThisFrame = c.skip;
            g_CoreState.runtime.transition.countdown = 5;
            g_CoreState.runtime.request.transfer.pending = 1;
            g_CoreState.runtime.request.transfer.map = 1, g_CoreState.runtime.request.transfer.x = 30,
            g_CoreState.runtime.request.transfer.y = 20;
            g_WorldState.currentMap.viewX = g_WorldState.currentMap.viewY = 0;
            scene_->pacing.drawThisFrame = true;
            scene_->pacing.presentPending = true;
            scene_->Frame();
            EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 1);  // no transfer
            EXPECT_EQ(g_WorldState.currentMap.viewX, 0);
            EXPECT_EQ(g_CoreState.runtime.transition.countdown, 5);  // no countdown
            EXPECT_TRUE(scene_->pacing.presentPending);              // no draw pass decided
            // Cleared so that the mark does not leak into the next round or the next test.
            g_CoreState.runtime.request.loadedThisFrame = 0;
        }
    }
}

}  // namespace

namespace {

// Two requests to the scene in one frame: each is honoured where the frame honours it alone.
class FrameRequests : public FrameUpdate {
protected:
    // The main interpreter runs `main`; a parallel common event runs `parallel`.
    void RunFrame(std::vector<std::vector<int32_t>> main, std::vector<std::vector<int32_t>> parallel) {
        // Reset comes first, so a list left over from an earlier round in the same test cannot go
        // on running.
        g_InterpreterState.mainInterpreter.Reset(1);
        g_InterpreterState.mainInterpreter.ownList = List(main);
        g_InterpreterState.mainInterpreter.StartList(&g_InterpreterState.mainInterpreter.ownList);
        g_DataState.commonEvents.assign(1, CommonEvent());
        g_DataState.commonEvents[0].trigger = kCommonStartParallel;
        g_DataState.commonEvents[0].commands = List(parallel);
        g_WorldState.currentMap.parallelSlots.assign(1, ParallelCommonSlot());
        g_WorldState.currentMap.parallelSlots[0].interpreters.emplace_back();
        // Zeroed before the frame, so that any other value afterwards comes from a transfer made
        // in it.
        g_WorldState.currentMap.viewX = g_WorldState.currentMap.viewY = 0;
        scene_->Frame();
    }
    static std::vector<EventCommand> List(const std::vector<std::vector<int32_t>>& commands) {
        std::vector<EventCommand> list = Comments(0);
        // Inserting just before the last entry keeps the commands in order and the end command
        // last: two commands give a list of three. The inserted entry is filled through the
        // iterator that insert returns.
        for (size_t i = 0; i < commands.size(); ++i) list.insert(list.end() - 1, EventCommand{})->args = commands[i];
        return list;
    }
    // The player to tile (10, 4) of map 1, the map shown.
    const std::vector<int32_t> transfer_ = {kCodeTransferCharacter, -1, 10, 4, 1, 0};
};

// One list asks for the mode first and the transfer second, and a single frame serves both. The
// command names tile (10, 4), which the request holds doubled as (20, 8), so viewY is (2 x 8 + 2)
// x 16 - 96 = 192.
TEST_F(FrameRequests, ATransferAndAScreenModeChangeAreBothCarriedOut) {
    ASSERT_EQ(g_WindowMode, 1);
    RunFrame({{kCodeVariableOperation, 9000138, 2, 0, 0}, transfer_}, {});
    EXPECT_EQ(g_WindowMode, 0);
    EXPECT_EQ(g_CoreState.runtime.request.screenMode, -1);
    EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 0);
    EXPECT_EQ(g_WorldState.currentMap.viewX, 544);  // (2 x 20 + 2) x 16 - 128 quarter pixels
    EXPECT_EQ(g_WorldState.currentMap.viewY, 192);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
    g_WindowMode = 1;
}

// The main list asks for the transfer, then the parallel event, which runs after it in both
// orders, asks for the end. EarlyEnd comes before the transfer step, so the request keeps its
// target and the view stays at 0 where a transfer would have given 544.
TEST_F(FrameRequests, AnEndDuringATransferEndsTheFrameWithTheTransferStillWaiting) {
    for (int version : {230, 231}) {
        SCOPED_TRACE(version);
        g_GameInfo.Values[15] = static_cast<int16_t>(version);
        // The first round leaves the quit scene, the end request and the pending transfer behind;
        // without these resets the second would pass or fail on old values.
        g_CoreState.runtime.request.scene = SceneState::Run;
        g_CoreState.runtime.request.end = ProgramEndRequest::None;
        g_CoreState.runtime.request.transfer.pending = 0;
        RunFrame({transfer_}, {{kCodeEndGame}});
        EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
        EXPECT_EQ(g_CoreState.runtime.request.end, ProgramEndRequest::End);
        EXPECT_EQ(g_CoreState.runtime.request.transfer.pending, 1);  // asked for, never carried out
        EXPECT_EQ(g_CoreState.runtime.request.transfer.x, 20);
        EXPECT_EQ(g_WorldState.currentMap.viewX, 0);
    }
}

}  // namespace
