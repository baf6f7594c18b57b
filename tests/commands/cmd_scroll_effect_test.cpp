/*
 * Runs the scroll and effect commands and checks the state they leave in the map, the player,
 * followers and events, the pictures and the screen mask. In the first integer the low bits choose
 * what is addressed and the bits from 4 upward the kind of effect or the scroll speed; the
 * integers after it are read according to that choice. Most tests let the interpreter run one
 * frame and then read the globals, which keep their values between runs of the same test. The
 * scroll wait is checked by calling the handler directly, since the run loop would release it
 * first.
 */
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/game_system_state.h"
#include "core/text_conversion.h"
#include "interpreter/picture_watch.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/map_drawing.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_mask.h"
#include "screen/screen_state.h"
#include "commands/command_handlers.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/interpreter/map_event_helpers.h"

namespace {

// Both bits belong to the scroll command's options, above the speed that starts at bit 4. Without
// the pixel bit, distances count in tiles.
constexpr int32_t kWaitForScroll = 1 << 8;
constexpr int32_t kPixels = 1 << 9;

class ScrollEffectTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // Expected distances depend on these sizes: 20 x 15 tiles of 32 pixels make 640 x 480, and
        // one tile is 128 quarter pixels.
        g_TileSize = 32;
        g_WorldState.currentMap.mapData.settings.width = 20;
        g_WorldState.currentMap.mapData.settings.height = 15;
        g_WorldState.player.id = -2;
        g_WorldState.player.followers.assign(5, Game_Character());
        // Commands name the player as -2 and the followers as -3 to -7, so follower index i
        // answers to -3 - i.
        for (int i = 0; i < 5; ++i) g_WorldState.player.followers[i].id = -3 - i;
        g_ScreenState.pictureList = Game_PictureList();
        g_ScreenMask = ScreenMask();
        g_PictureWatchList.clear();
        g_DebugWindowOpen = 0;
    }
    void TearDown() override {
        g_PictureWatchList.clear();
        g_DebugWindowOpen = 0;
        InterpreterTest::TearDown();
    }

    EventInterpreter Run(std::vector<EventCommand> list, int eventId = -1) {
        EventInterpreter context;
        Start(context, std::move(list));
        // A character argument of -1 stands for this event, so tests that use it must pass the id.
        context.eventId = eventId;
        context.mapId = g_WorldState.currentMap.mapId;  // as the run loop starts a map's event
        Frame(context);
        return context;
    }

    // The event's definition goes into the map too: characters are found through it.
    void AddEvent(int id) { AddMapEvent(id); }
    // The scroll request of the map as "dx dy" in quarter pixels.
    static std::string ScrollRequest() {
        const CurrentMap& map = g_WorldState.currentMap;
        // The map stores a distance and a direction for each axis. Direction 6 counts as positive
        // x and 2 as positive y; other directions turn the sign, so 256 left with y direction not
        // 2 reads as -256.
        const int dx = map.scrollDirX == 6 ? map.scrollRemainX : -map.scrollRemainX;
        const int dy = map.scrollDirY == 2 ? map.scrollRemainY : -map.scrollRemainY;
        return std::to_string(dx) + " " + std::to_string(dy);
    }
    Game_Event& Event(int id) {
        // Lookup goes by id because an event's place in the list need not match it. A missing
        // event throws, since there is nothing to refer to.
        for (Game_Event& event : g_WorldState.currentMap.events) {
            if (event.id == id) return event;
        }
        throw std::runtime_error("no event");
    }
};

TEST_F(ScrollEffectTest, ScrollByTilesOrPixels) {
    Set(1, -2);
    // Three tiles are 3 x 32 x 4 = 384 quarter pixels; the second distance comes from variable 1,
    // so -2 tiles give -256.
    Run({Cmd(kCodeScrollScreen, {0 | 5 << 4 | kWaitForScroll, 3, Var(1)})});
    EXPECT_EQ(ScrollRequest(), "384 -256");
    // Speed 5 is 64 quarter pixels per update along the diagonal: 64 x 384 / 461.5 and 64 x 256 / 461.5.
    EXPECT_EQ(g_WorldState.currentMap.scrollSpeedX, 53);
    // Fractions are dropped: 53.25 becomes 53 and 35.5 becomes 35.
    EXPECT_EQ(g_WorldState.currentMap.scrollSpeedY, 35);
    Run({Cmd(kCodeScrollScreen, {0 | kPixels | 15 << 4, 3, 0})});
    // With the pixel bit, 3 means 3 x 4 = 12 quarter pixels. The idle axis still gets speed 1, not
    // 0.
    EXPECT_EQ(ScrollRequest(), "12 0");
    EXPECT_EQ(g_WorldState.currentMap.scrollSpeedX, 32768);
    EXPECT_EQ(g_WorldState.currentMap.scrollSpeedY, 1);
}

// The run loop lets a scroll wait go as soon as no scroll is left, so the handler is looked at alone.
TEST_F(ScrollEffectTest, WaitBitSetsTheScrollWait) {
    for (int32_t options : {0 | kWaitForScroll, 1 | kWaitForScroll, 0, 1}) {
        EventInterpreter context;
        Start(context, {Cmd(kCodeScrollScreen, {options, 1, 1})});
        // The wait starts at the opposite of the expected value, so the handler has to write it in
        // both directions; leaving it alone would fail.
        context.scrollWait = 1 - ((options & kWaitForScroll) != 0 ? 1 : 0);
        // The run loop normally sets this pointer. The handler reads its integers through it, and
        // it points into the context's own list, so the context must outlive the call.
        context.currentCommand = &context.ownList[0];
        EXPECT_EQ(CmdScrollScreen(context), 1);
        EXPECT_EQ(context.scrollWait, (options & kWaitForScroll) != 0 ? 1 : 0) << options;
    }
}

TEST_F(ScrollEffectTest, ScrollBackToThePlayerIsBoundedUnlessTheMapLoops) {
    // The map is as large as the 640 x 480 screen: the only view position is the origin.
    g_WorldState.currentMap.viewX = 100;
    g_WorldState.currentMap.viewY = 50;
    g_WorldState.player.x = 20;
    g_WorldState.player.y = 15;
    Run({Cmd(kCodeScrollScreen, {1})});
    // Centring on the player would put the view slightly off the origin, but the limits leave only
    // 0, so the request simply undoes 100 and 50.
    EXPECT_EQ(ScrollRequest(), "-100 -50");

    g_WorldState.currentMap.mapData.settings.width = 40;
    g_WorldState.currentMap.viewX = 0;
    g_WorldState.currentMap.viewY = 0;
    g_WorldState.player.x = 79;
    Run({Cmd(kCodeScrollScreen, {1 | kWaitForScroll})});
    // The limit is the map width less the screen: (1280 - 640) x 4 = 2560.
    EXPECT_EQ(ScrollRequest(), "2560 0");  // the map's right edge
    g_WorldState.currentMap.loopHorizontal = true;
    Run({Cmd(kCodeScrollScreen, {1})});
    // On a looping map the limit is gone. Positions count in half tiles of 64 quarter pixels, so
    // 79 x 64 + 64 - 1280 (half the screen) = 3840; at x = 0 the same sum gives -1216.
    EXPECT_EQ(ScrollRequest(), "3840 0");
    g_WorldState.player.x = 0;
    Run({Cmd(kCodeScrollScreen, {1})});
    EXPECT_EQ(ScrollRequest(), "-1216 0");
    g_CoreState.systemState.cameraOffsetX = 10;  // the view offset moves the target
    Run({Cmd(kCodeScrollScreen, {1})});
    // The offset counts in pixels: 10 x 4 = 40 further left than -1216.
    EXPECT_EQ(ScrollRequest(), "-1256 0");
}

TEST_F(ScrollEffectTest, LockAndUnlockLeaveTheScrollWait) {
    EventInterpreter context;
    Start(context, {Cmd(kCodeScrollScreen, {2 | kWaitForScroll})});
    context.scrollWait = 1;
    context.currentCommand = &context.ownList[0];
    CmdScrollScreen(context);
    EXPECT_EQ(g_CoreState.systemState.scrollLock, 1);
    EXPECT_EQ(context.scrollWait, 1);
    Run({Cmd(kCodeScrollScreen, {3})});
    EXPECT_EQ(g_CoreState.systemState.scrollLock, 0);
    Run({Cmd(kCodeScrollScreen, {7, 3, 3})});
    // Kind 7 is unknown, so the distances 3 and 3 are ignored.
    EXPECT_EQ(ScrollRequest(), "0 0");
}

TEST_F(ScrollEffectTest, PictureEffectsTakeTheRangeInEitherOrder) {
    // Code 15 copies picture 7 onto the range 4..9.
    PictureShowArgs show;
    // The delay keeps the show waiting, so picture 7 exists with exactly one queued operation to
    // copy.
    show.delay = 50;
    ShowPictureRange(7, 7, show);
    Set(1, 4);
    Run({Cmd(kCodeEffect, {0 | 15 << 4, 20, 9, Var(1), 7, 8, 9})});
    std::vector<int> numbers;
    for (const Game_Picture& p : g_ScreenState.pictureList.pictures) {
        numbers.push_back(p.number);
        // One operation each shows that the copies took over the source's queue and that picture
        // 7, itself inside the range, did not gain a second one.
        EXPECT_EQ(p.delayedOperations.size(), 1u);
    }
    EXPECT_EQ(numbers, (std::vector<int>{4, 5, 6, 7, 8, 9}));
}

TEST_F(ScrollEffectTest, PictureEffectIsWatched) {
    int saved = g_UiLanguage;
    g_UiLanguage = 0;
    g_DebugText.clear();
    g_DebugWindowOpen = 1;
    g_PictureWatchList = {5};
    // Picture 5 lies inside 9 down to 4. No picture is shown at all, so the log depends on the
    // range and not on a picture being there.
    Run({Cmd(kCodeEffect, {0 | 2 << 4, 20, 9, 4, 0, 0, 0})}, 2);
    EXPECT_EQ(g_DebugText,
              std::string(Utf8ToCodePage("# PictureWatch=> 5 <Effect>\r\n     -->[MapEv2/0行]", GameLocale)) + "\r\n");
    g_UiLanguage = saved;
}

TEST_F(ScrollEffectTest, CharacterFlashesShakeAndOpacity) {
    Run({Cmd(kCodeEffect, {1 | 0 << 4, 30, -2, 0, 150, -150, 0})});
    // Each channel is moved up by 100 and limited to 0..200: 150 gives 200, -150 gives 0 and 0
    // gives 100.
    EXPECT_EQ(g_WorldState.player.flashColor, 200 << 16 | 0 << 8 | 100);
    EXPECT_EQ(g_WorldState.player.flashFrames, 30);
    EXPECT_EQ(g_WorldState.player.flashRemaining, 30);
    Run({Cmd(kCodeEffect, {1 | 0 << 4, 0, -2, 0, 0, 0, 0})});
    // A flash of 0 frames ends the one still running.
    EXPECT_EQ(g_WorldState.player.flashRemaining, 0);

    Run({Cmd(kCodeEffect, {1 | 1 << 4, 5, -3, 0, 3, 4, 100000})});
    EXPECT_EQ(g_WorldState.player.followers[0].shakeAmpX, 3);
    EXPECT_EQ(g_WorldState.player.followers[0].shakeAmpY, 4);
    EXPECT_EQ(g_WorldState.player.followers[0].shakeSwings, 100000);
    EXPECT_EQ(g_WorldState.player.followers[0].shakeHalfPeriod, 5);
    // The counter starts at twice the half period, 2 x 5 = 10. The large number of swings is
    // stored without a limit.
    EXPECT_EQ(g_WorldState.player.followers[0].shakeCounter, 10);
    Run({Cmd(kCodeEffect, {1 | 1 << 4, 0, -3, 0, 3, 4, 3})});
    // A half period of 0 is raised to 1.
    EXPECT_EQ(g_WorldState.player.followers[0].shakeHalfPeriod, 1);

    Run({Cmd(kCodeEffect, {1 | 3 << 4, 12, -7, 0, -100, 100, 20})});
    // The same shift by 100 applies here: -100, 100 and 20 become 0, 200 and 120.
    EXPECT_EQ(g_WorldState.player.followers[4].blinkColor, 0 << 16 | 200 << 8 | 120);
    EXPECT_EQ(g_WorldState.player.followers[4].blinkPeriod, 12);
    EXPECT_EQ(g_WorldState.player.followers[4].blinkMode, 1);

    g_WorldState.player.opacityTarget = 100;
    g_WorldState.player.opacityStart = 0;
    g_WorldState.player.opacityRemaining = 5;
    g_WorldState.player.opacityFrames = 10;
    Run({Cmd(kCodeEffect, {1 | 4 << 4, 8, -2, 0, -255})});
    // The old glide from 0 to 100 had 5 of 10 frames left, so opacity stood at 50. The new glide
    // starts there, which avoids a jump, and its negative target is kept as given.
    EXPECT_EQ(g_WorldState.player.opacityStart, 50);
    EXPECT_EQ(g_WorldState.player.opacityTarget, -255);
    EXPECT_EQ(g_WorldState.player.opacityRemaining, 8);
    EXPECT_EQ(g_WorldState.player.opacityFrames, 8);
}

TEST_F(ScrollEffectTest, CharacterCellHeightMoveAndAnimation) {
    Set(1, 6);
    // All four commands run within the one frame. The cell argument is resolved through variable
    // 1, giving 6, whereas the animation mode is taken literally and limited to 0..1, so 5 becomes
    // 1.
    Run({Cmd(kCodeEffect, {1 | 5 << 4, 0, -2, 0, Var(1)}), Cmd(kCodeEffect, {1 | 6 << 4, 0, -2, 0, 12}),
         Cmd(kCodeEffect, {1 | 7 << 4, 0, -2, 0, 3, -4}), Cmd(kCodeEffect, {1 | 8 << 4, 0, -2, 0, 5})});
    EXPECT_EQ(g_WorldState.player.forcedCell, 6);
    EXPECT_EQ(g_WorldState.player.height, 12);
    EXPECT_EQ(g_WorldState.player.pixelRequestX, 3);
    EXPECT_EQ(g_WorldState.player.pixelRequestY, -4);
    EXPECT_EQ(g_WorldState.player.animMode, 1);
    Run({Cmd(kCodeEffect, {1 | 8 << 4, 0, -2, 0, Var(1)})});  // a literal: an ID clamps to 1
    EXPECT_EQ(g_WorldState.player.animMode, 1);
    Run({Cmd(kCodeEffect, {1 | 8 << 4, 0, -2, 0, -3})});
    EXPECT_EQ(g_WorldState.player.animMode, 0);
    Run({Cmd(kCodeEffect, {1 | 9 << 4, 0, -2, 0, 4}), Cmd(kCodeEffect, {1 | 5 << 4, 0, 77, 0, 4})});
    EXPECT_EQ(g_WorldState.player.forcedCell, 6);  // unknown kind and missing character: nothing
}

TEST_F(ScrollEffectTest, GraphicChangesRefreshEventsAndReloadSprites) {
    AddEvent(4);
    CharacterSprite sprite(&g_WorldState.currentMap.events[0]);
    // Event and sprite point at each other, so add no further events from here on: growing the
    // list could move the event and leave the sprite with a stale pointer.
    g_WorldState.currentMap.events[0].sprite = &sprite;
    Set(1, 9);
    Run({Cmd(kCodeEffect, {1 | 50 << 4, 0, 4}, 0, {"chara\\v[1]T.png"})});
    EXPECT_EQ(Event(4).graphicName, "chara9T.png");
    // The kind follows from the new file name and is updated with it: this name gives 1, while
    // hero$.png below gives -1.
    EXPECT_EQ(Event(4).chipKind, 1);
    EXPECT_EQ(sprite.loadedName, "chara9T.png");  // the sprite reloaded for the new name
    EXPECT_EQ(sprite.loadedKind, 1);
    Run({Cmd(kCodeEffect, {1 | 51 << 4, 0, -2, 0, 2}, 0, {"over.png"})});
    // Overlay numbers count from 1, so number 2 lands at index 1.
    EXPECT_EQ(g_WorldState.player.overlayGraphics[1], "over.png");
    Run({Cmd(kCodeEffect, {1 | 50 << 4, 0, -2}, 0, {"hero$.png"})});
    EXPECT_EQ(g_WorldState.player.graphicName, "hero$.png");
    EXPECT_EQ(g_WorldState.player.chipKind, -1);
}

TEST_F(ScrollEffectTest, CharacterZoomJumpsFromRestAndGlidesWhenZoomed) {
    Run({Cmd(kCodeEffect, {2, 10, 0, 0, 100, 50, 200})});
    // At rest there is no old centre to glide from, so the start centre is set straight to the new
    // one while the zoom itself runs from 100 to 200.
    EXPECT_EQ(g_WorldState.currentMap.zoomCenterXStart, 100);
    EXPECT_EQ(g_WorldState.currentMap.zoomCenterYStart, 50);
    EXPECT_EQ(g_WorldState.currentMap.zoomStart, 100);
    EXPECT_EQ(g_WorldState.currentMap.zoomTarget, 200);
    EXPECT_EQ(g_WorldState.currentMap.zoomFrames, 10);
    EXPECT_EQ(g_WorldState.currentMap.zoomRemaining, 10);
    g_WorldState.currentMap.zoomRemaining = 5;  // half-way: zoom 150
    Run({Cmd(kCodeEffect, {2, 4, 0, 0, 300, 10, 0})});
    // Half of the way from 100 to 200 is 150, and the new glide starts from that value. The centre
    // now glides too, from 100 to 300.
    EXPECT_EQ(g_WorldState.currentMap.zoomStart, 150);
    EXPECT_EQ(g_WorldState.currentMap.zoomCenterXStart, 100);
    EXPECT_EQ(g_WorldState.currentMap.zoomCenterXTarget, 300);
    EXPECT_EQ(g_WorldState.currentMap.zoomCenterYTarget, 10);
    EXPECT_EQ(g_WorldState.currentMap.zoomTarget, 1);  // a zoom of 0 or below uses 1
    Run({Cmd(kCodeEffect, {2 | 1 << 4, 4, 0, 0, 1, 1, 50})});
    EXPECT_EQ(g_WorldState.currentMap.zoomTarget, 1);  // any kind bit: nothing
}

TEST_F(ScrollEffectTest, MaskPicturesFillAndImages) {
    PictureShowArgs show;
    show.delay = 50;
    // The delayed shows only serve to put pictures 1, 2, 3, 9 and 10 in the list. The gap from 4
    // to 8 checks that a range skips numbers that are not shown.
    ShowPictureRange(1, 3, show);
    ShowPictureRange(9, 10, show);
    auto flags = [] {
        std::vector<int> list;
        for (const Game_Picture& p : g_ScreenState.pictureList.pictures) list.push_back(p.maskFlag);
        return list;
    };
    Run({Cmd(kCodeEffect, {3 | 1 << 4, 0, 9, 2})});
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 1, 1, 0}));  // pictures 1, 2, 3, 9, 10
    Run({Cmd(kCodeEffect, {3 | 2 << 4, 0, 2, 2})});
    // Kind 2 takes the flag away again, here from picture 2 alone; kind 0 below clears it from all
    // pictures.
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1, 1, 0}));
    Run({Cmd(kCodeEffect, {3 | 0 << 4})});
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(g_ScreenMask.active, 0);  // clearing a mask never drawn makes none
    EXPECT_TRUE(g_ScreenMask.entries.empty());
    // A fresh mask keeps the clearing above from affecting the record checked next.
    g_ScreenMask = ScreenMask();
    Set(1, 3);
    Run({Cmd(kCodeEffect, {3 | 3 << 4}), Cmd(kCodeEffect, {3 | 4 << 4}),
         Cmd(kCodeEffect, {3 | 6 << 4, 0, 0, 0, 10, 20, 1}, 0, {"m\\v[1].png"}), Cmd(kCodeEffect, {3 | 11 << 4})});
    EXPECT_EQ(g_ScreenMask.active, 1);
    // The fill with 1 started the record afresh; the missing image is recorded uncentred.
    EXPECT_EQ(g_ScreenMask.entries, (std::vector<std::array<int, 3>>{{-9999, -1, 1}, {10, 20, 1}}));
    // Names run parallel to the entries, so the fill has an empty one. The image name is stored
    // with its variable code already expanded, 3 giving m3.png, and the unknown kind 11 adds
    // nothing.
    EXPECT_EQ(g_ScreenMask.names, (std::vector<std::string>{"", "m3.png"}));
    EXPECT_EQ(g_ScreenMask.images.at("m3.png"), -1);
    Run({Cmd(kCodeEffect, {3 | 9 << 4})});
    // Kind 9 switches this setting on and kind 10 switches it off.
    EXPECT_EQ(g_CoreState.systemState.MapMaskSetting, 1);
    Run({Cmd(kCodeEffect, {3 | 10 << 4})});
    EXPECT_EQ(g_CoreState.systemState.MapMaskSetting, 0);
}

TEST_F(ScrollEffectTest, MaskFlagOnACharacterRange) {
    for (int id : {0, 4, 10, 11, 30}) AddEvent(id);
    // Characters share one number line: -10 to 10 takes in the followers (-7 to -3), the player
    // (-2) and events 0 to 10. Numbers without a character, such as -10 to -8, are passed over.
    Run({Cmd(kCodeEffect, {3 | 7 << 4, 0, 10, -10})}, 4);
    for (const Game_Character& f : g_WorldState.player.followers) EXPECT_EQ(f.useMask, 1);
    EXPECT_EQ(g_WorldState.player.useMask, 1);
    for (int id : {0, 4, 10}) EXPECT_EQ(Event(id).useMask, 1) << id;
    for (int id : {11, 30}) EXPECT_EQ(Event(id).useMask, 0) << id;
    // Event 11 was outside the first range, so it is flagged by hand to make the clearing visible.
    Event(11).useMask = 1;
    Run({Cmd(kCodeEffect, {3 | 8 << 4, 0, -1, -4})}, 11);
    EXPECT_EQ(Event(11).useMask, 0);  // -1 is this event
    EXPECT_EQ(Event(4).useMask, 1);
    EXPECT_EQ(g_WorldState.player.useMask, 0);
    EXPECT_EQ(g_WorldState.player.followers[0].useMask, 0);
    EXPECT_EQ(g_WorldState.player.followers[1].useMask, 0);
    // The range -1 to -4 ends at the second follower, so the third keeps its flag, as does event
    // 4, which is not the running event this time.
    EXPECT_EQ(g_WorldState.player.followers[2].useMask, 1);
}

}  // namespace
