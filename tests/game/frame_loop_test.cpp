#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/frame_pacing.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "game/game_scene.h"
#include "tests/support/fresh_frame.h"

namespace {

// The frame loop against a scripted clock: time passes in waits and spins, and by a microsecond at
// each reading of the fine counter so that an update pass has a duration; the window "closes" once
// the clock passes the end.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = SavedFrameScreen();
        SetFrameScreen(32, 24, 16);
        ASSERT_EQ(StartGraphics(32, 24), 0);
        StartFreshFrame();
        g_FrameRateCounter = FrameRateCounter();  // as at process start
        scene_ = std::make_unique<GameScene>();
        us_ = 110000000;
        end_ = us_;
        scene_->clock = PacingClock{[this] { return static_cast<int>(us_ / 1000); }, [this] { return ++us_; },
                                    [this](int ms) { us_ += static_cast<int64_t>(ms) * 1000; },
                                    [this] {
                                        us_ += 50;
                                        return us_ > end_ ? 1 : 0;
                                    }};
    }
    void TearDown() override {
        scene_.reset();
        g_ReplayPlaying = 0;
        g_ReplayStopRequested = 0;
        EndFreshFrame();
        ShutdownGraphics();
        saved_.Restore();
    }
    std::unique_ptr<GameScene> scene_;
    SavedFrameScreen saved_;
    int64_t us_ = 0;
    int64_t end_ = 0;
};

TEST_F(FrameLoop, HoldsSixtyFramesPerSecondAndCountsPlayTime) {
    end_ = us_ + 2200000;
    scene_->RunFrameLoop();
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);  // left through the closed window
    EXPECT_EQ(g_CoreState.systemState.playSeconds, 2);
    EXPECT_GE(g_CoreState.systemState.measuredFrameRate, 58);
    EXPECT_LE(g_CoreState.systemState.measuredFrameRate, 61);
    EXPECT_GE(g_CoreState.systemState.elapsedFrames, 128);
    EXPECT_LE(g_CoreState.systemState.elapsedFrames, 134);
    EXPECT_EQ(g_CoreState.runtime.timing.waitDebt, 0);  // the exact mode, reached after the first second, spent it
    EXPECT_GT(g_CoreState.runtime.timing.history[1], 0);
}

TEST_F(FrameLoop, ReplayStopResetsTheGame) {
    end_ = us_ + 1000000;
    g_ReplayPlaying = 1;
    g_ReplayStopRequested = 1;
    scene_->RunFrameLoop();
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Reset);
    EXPECT_EQ(g_ReplayPlaying, 0);
    EXPECT_EQ(g_ReplayStopRequested, 0);
    EXPECT_EQ(g_CoreState.systemState.elapsedFrames, 0);  // no frame ran
}

TEST_F(FrameLoop, SceneChangeEndsTheLoopAfterOneFrame) {
    for (SceneState scene : {SceneState::Reset, SceneState::Quit}) {
        SCOPED_TRACE(static_cast<int>(scene));
        end_ = us_ + 1000000;
        g_CoreState.systemState.elapsedFrames = 0;
        g_CoreState.runtime.request.scene = scene;
        scene_->RunFrameLoop();
        EXPECT_EQ(g_CoreState.runtime.request.scene, scene);
        EXPECT_EQ(g_CoreState.systemState.elapsedFrames, 1);
        EXPECT_LT(us_, end_);  // returned by itself, not through the closed window
    }
}

TEST_F(FrameLoop, ReturnToTitleDuringAFrameEndsTheLoopAfterThatWholeFrame) {
    end_ = us_ + 1000000;
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    main.Reset(1);
    main.ownList.assign(2, EventCommand());
    main.ownList[0].args = {kCodeReturnToTitle};
    main.ownList[1].args = {kCodeListEnd};
    main.StartList(&main.ownList);
    g_CoreState.systemState.toneFramesLeft = g_CoreState.systemState.toneFramesTotal = 4;
    ClearDrawTarget(0x0000FF);
    scene_->RunFrameLoop();
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Reset);
    EXPECT_EQ(g_CoreState.systemState.elapsedFrames, 1);
    EXPECT_LT(us_, end_);                                  // returned by itself after one frame
    EXPECT_EQ(g_CoreState.systemState.toneFramesLeft, 3);  // a reset, unlike a quit, lets the frame finish
    EXPECT_NE(GetImagePixel(GetBackScreen(), 0, 0) & 0xFFFFFF, 0x0000FFu);  // and draw
}

}  // namespace
