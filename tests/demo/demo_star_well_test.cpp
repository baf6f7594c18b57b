// The demo's star well in the real game, in process on the demo's own files: once the opening
// talk is over, the hero looks into the well by the action key; hundreds of pictures fill the
// screen and move from frame to frame, and all of them go again, after their time or early by a
// key.
#include "tools/demo/demo_star_well.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/temp_folder.h"

namespace {

class DemoStarWell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeDemoGame(demo_.path(), false));
        game_ = std::make_unique<InProcessGame>(demo_.path(), kDemoWidth, kDemoHeight);
        g_TileSize = 32;  // the demo's, as the player's start takes it from the game
    }

    // One frame as the player's loop runs it: the keys read, the update and, when asked, the draw.
    void Frame(bool draw, bool decide = false) {
        if (decide) g_CoreState.inputState.simulatedDecide = 1;
        UpdateInput();
        game_->scene->pacing.drawThisFrame = draw;
        game_->scene->Frame();
    }
    static bool MessageShown() { return g_InterpreterState.variables.GetNumber(kMessageShown) != 0; }
    // Frames with the decide key every fourth one while messages show, until none has shown
    // for `quiet` frames; false when that takes more than `limit` frames.
    bool CloseMessages(int quiet, int limit) {
        for (int frame = 0, calm = 0; frame < limit; ++frame) {
            calm = MessageShown() ? 0 : calm + 1;
            if (calm >= quiet) return true;
            Frame(false, MessageShown() && frame % 4 == 0);
        }
        return false;
    }
    std::vector<uint32_t> DrawnFrame() {
        Frame(true);
        return GetImagePixels(GetBackScreen());
    }

    TempFolder demo_;
    std::unique_ptr<InProcessGame> game_;
};

// Pixels that differ between two frames of the screen.
int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return count;
}

// Bright, yellowish or bluish-white pixels in each quarter of the screen: the stars and glows.
std::vector<int> StarPixelsByQuarter(const std::vector<uint32_t>& frame) {
    std::vector<int> quarters(4, 0);
    for (int y = 0; y < kDemoHeight; ++y)
        for (int x = 0; x < kDemoWidth; ++x) {
            const uint32_t p = frame[static_cast<size_t>(y) * kDemoWidth + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
            if (r >= 200 && g >= 180)
                ++quarters[static_cast<size_t>((y < kDemoHeight / 2 ? 0 : 2) + (x < kDemoWidth / 2 ? 0 : 1))];
        }
    return quarters;
}

TEST_F(DemoStarWell, HundredsOfPicturesTurnAcrossTheScreenAndAllGoAfterTheirTimeOrAKey) {
    struct Case {
        const char* name;
        int keyAt;                     // frame after the message in which the decide key is held; -1 none
        int fewestFrames, mostFrames;  // frames after the message until the last picture is gone
    };
    // A key in the first frames after the message (the one that closed it, still held) is not
    // taken as the wish to stop.
    for (const Case& c : {Case{"after their time", -1, 240, 400}, Case{"by a key", 130, 130, 200},
                          Case{"a key right after the message", 5, 240, 400}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(game_->Start());
        // The opening talk ends (its flag is a normal variable) and the title is gone.
        ASSERT_TRUE(CloseMessages(300, 3000)) << "the opening talk starts again and again";
        ASSERT_TRUE(g_ScreenState.pictureList.pictures.empty());
        // Those who walk about (villagers, the ghost) wait at the west end of the map, out of the
        // way; two tiles below the well, the hero walks up until the well stops it and looks in.
        for (Game_Event& event : g_WorldState.currentMap.events) {
            if (event.moveType == 0) continue;
            event.moveType = 0;
            event.MoveTo(2 * 1, 2 * 13, 1);
        }
        g_WorldState.player.MoveTo(2 * kDemoStarWellX, 2 * (kDemoStarWellY + 2), 1);
        for (int step = 0; step < 60; ++step) {
            g_CoreState.inputState.simulatedUp = 1;
            Frame(false);
        }
        const std::vector<uint32_t> village = DrawnFrame();
        Frame(false, true);
        for (int wait = 0; wait < 3 && !MessageShown(); ++wait) Frame(false);
        ASSERT_TRUE(MessageShown()) << "the action key looks into the well";
        ASSERT_TRUE(CloseMessages(1, 200));

        // Frames until the last picture is gone, the decide key held in one of them; two are drawn
        // once the stars are out.
        constexpr int kOut = 120;
        std::vector<uint32_t> sky, later;
        int shown = 0, frame = 0;
        for (; frame < 1000 && (frame <= kOut + 1 || !g_ScreenState.pictureList.pictures.empty()); ++frame) {
            if (frame == kOut)
                for (Game_Picture& picture : g_ScreenState.pictureList.pictures) shown += picture.GetProperty(9);
            Frame(frame == kOut || frame == kOut + 1, frame == c.keyAt);
            if (frame == kOut) sky = GetImagePixels(GetBackScreen());
            if (frame == kOut + 1) later = GetImagePixels(GetBackScreen());
        }
        // Hundreds of pictures over the whole screen, bright ones in every quarter, and the next
        // frame is not the same.
        EXPECT_GE(shown, 400);
        EXPECT_GT(DifferingPixels(sky, village), kDemoWidth * kDemoHeight * 9 / 10);
        EXPECT_GT(DifferingPixels(sky, later), 2000) << "the pictures turn and zoom from frame to frame";
        const std::vector<int> before = StarPixelsByQuarter(village), during = StarPixelsByQuarter(sky);
        for (size_t q = 0; q < 4; ++q) EXPECT_GT(during[q], before[q] + 500) << "quarter " << q;
        EXPECT_GE(frame, c.fewestFrames);
        EXPECT_LE(frame, c.mostFrames);
        // The village is back as it was.
        EXPECT_LT(DifferingPixels(DrawnFrame(), village), kDemoWidth * kDemoHeight / 20);
    }
    // Nothing was reported on the way (a refused variable write, a missing image ...).
    const std::filesystem::path log = demo_.path() / "Game_ErrorLog.txt";
    EXPECT_FALSE(std::filesystem::exists(log)) << ReadFileText(log).substr(0, 400);
}

}  // namespace
