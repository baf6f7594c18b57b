// A zoomed-out chip map shows rows above the screen's top: a map event standing on such a row is
// drawn on it, not carried round the vertical loop, while the game's row extension is on. The
// game runs in process; its frame is compared with a stored picture.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_tile.h"

namespace {

constexpr int kSize = 64;
constexpr uint32_t kFloor = 0xFF505050u, kTopRow = 0xFF3050C0u, kPost = 0xFFD04040u;
constexpr size_t kFloorChip = 33, kTopRowChip = 34;  // cell values 0 and 1

class ChipMapRowsAboveFrame : public ::testing::Test {
protected:
    // A map of 4 x 8 tiles looping top to bottom; its row 0 is drawn in its own colour and a
    // post of one tile stands on it. The hero stands far below.
    void SetUp() override {
        ResultWorld world = OneMapWorld(4, 8);
        world.maps[0].second = 2;
        MapData& map = world.maps[0].first.map;
        for (int x = 0; x < 4; ++x) map.layers[0][static_cast<size_t>(x)][0] = 1;
        MapEventDef post;
        post.eventId = 0;
        post.x = 1;
        post.pages = {EventPage()};
        post.pages[0].graphicFile = "post$.png";
        post.pageCount = 1;
        map.events = {post};
        world.startX = 2;
        world.startY = 5;
        GameDescription game = ResultGame({}, "", world);
        game.commonEvents[0].trigger = 0x20;  // called only: the frames run no event
        ASSERT_TRUE(WriteGame(folder_.path().string(), game));
        const std::pair<const char*, uint32_t> squares[] = {{"floor.png", kFloor},
                                                            {"top.png", kTopRow},
                                                            {"post$.png", kPost}};
        for (const auto& [name, colour] : squares) WriteSquare(name, colour);
        ASSERT_TRUE(game_.Start());
    }
    // A tile-sized square of `colour` with a black corner pixel, so that a shifted chip shows.
    static void WriteSquare(const std::string& name, uint32_t colour) {
        const int image = CreateImage(kTile, kTile);
        for (int x = 0; x < kTile; ++x)
            for (int y = 0; y < kTile; ++y) SetImagePixel(image, x, y, x == 0 && y == 0 ? 0xFF000000u : colour);
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // The state a save of a chip map leaves, zoomed out to half about the screen's centre, with
    // map row 1 at the screen's top.
    static void EnterZoomedChipMap(int32_t rowExtension) {
        Game_SystemState& s = g_CoreState.systemState;
        s.ImageChipMode = 1;
        s.rowSortFromRange = rowExtension;
        s.chipImageNames.assign(kTopRowChip + 1, "");
        s.chipImageNames[kFloorChip] = "floor.png";
        s.chipImageNames[kTopRowChip] = "top.png";
        for (auto* list : {&s.chipOffsetX, &s.chipOffsetY}) list->assign(kTopRowChip + 1, 0);
        for (auto* list : {&s.chipFrameCounts, &s.chipFrameWaits}) list->assign(kTopRowChip + 1, 1);
        g_CoreState.runtime.tileChangedFlag = 1;
        CurrentMap& map = g_WorldState.currentMap;
        map.zoomStart = map.zoomTarget = 50;
        map.zoomCenterXStart = map.zoomCenterXTarget = kSize / 2;
        map.zoomCenterYStart = map.zoomCenterYTarget = kSize / 2;
        map.viewY = 4 * kTile;
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }

    TempFolder folder_;
    InProcessGame game_{folder_.path(), kSize, kSize};
};

// Halved about (32, 32), map row 0 (one row above the screen's top) shows at y 8-15 and the
// post's cell at x 24-31 on it.
TEST_F(ChipMapRowsAboveFrame, AnEventAboveTheScreenStandsOnItsRow) {
    EnterZoomedChipMap(1);
    game_.DrawnFrames(2);
    SetDrawTarget(GetBackScreen());
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/chip_map_rows_above.png");
    EXPECT_EQ(Pixel(28, 12), kPost);
    EXPECT_EQ(Pixel(20, 12), kTopRow);
    EXPECT_EQ(g_CoreState.systemState.rowSortFromRange, 1) << "the chip map's passes keep the setting";
    // Without the extension the event goes round the loop, below the screen: its row is bare.
    EnterZoomedChipMap(0);
    game_.DrawnFrames(1);
    EXPECT_EQ(Pixel(28, 12), kTopRow);
    // The tile map's passes put the setting back to 0.
    g_CoreState.systemState.ImageChipMode = 0;
    g_CoreState.systemState.rowSortFromRange = 1;
    game_.DrawnFrames(1);
    EXPECT_EQ(g_CoreState.systemState.rowSortFromRange, 0);
}

}  // namespace
