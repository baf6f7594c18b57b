// Once per game update: page refresh on request, view scroll, screen shake, map zoom and every
// map event.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "core/tween.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"

namespace {

// One axis of the view scroll. `decrease` is the direction that subtracts (left or up).
void ScrollAxis(int32_t& view, int32_t& remain, int32_t speed, int32_t dir, int decrease, int increase, bool loops,
                int32_t mapTiles, int32_t screenPixels) {
    // The step never exceeds what is left, so a scroll lands exactly on its end: 20 left at speed
    // 32 moves the view by 20.
    if (remain <= 0) return;
    const int64_t step = std::clamp<int64_t>(speed, -int64_t{remain}, remain);
    const int64_t mapQuarter = int64_t{mapTiles} * g_TileSize * 4;
    if (dir == decrease) {
        if (loops && mapQuarter > 0) {
            // Wraps the view into 0 to mapQuarter - 1. With 20 tiles of 32 pixels the length is
            // 2560, and a view of 10 less a step of 16 becomes 2554. The second addition is for
            // sums still below zero, since % keeps their sign.
            view = static_cast<int32_t>(((mapQuarter - step + view) % mapQuarter + mapQuarter) % mapQuarter);
        } else {
            view = static_cast<int32_t>(std::max<int64_t>(int64_t{view} - step, 0));
        }
    } else if (dir == increase) {
        const int64_t moved = int64_t{view} + step;
        if (loops) {
            view = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
        } else {
            // The view counts quarter pixels, hence the factor 4. A map smaller than the screen
            // gives a limit of 0, which pins the view.
            const int64_t limit = std::max<int64_t>(0, (int64_t{mapTiles} * g_TileSize - screenPixels) * 4);
            view = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, limit));
        }
    }
    // The distance runs down even while the map edge holds the view, so a scroll against the edge
    // still ends.
    remain = static_cast<int32_t>(std::max<int64_t>(int64_t{remain} - speed, 0));
}

void ShakeAxis(int32_t strength, int32_t speed, int32_t& frames, int32_t& position, int32_t& direction) {
    if (frames <= 0 && position == 0) return;
    // Strengths and speeds come as powers of two from commands; any stored value stays in range.
    constexpr int64_t kLimit = int64_t{1} << 24;
    const int64_t step = std::clamp<int64_t>(speed, -kLimit, kLimit) * std::clamp<int64_t>(strength, -kLimit, kLimit) *
                         direction * 64 / FrameStep() / 10;
    const int64_t pos = position;
    const int64_t next = pos + step;
    // With at most one frame left, the position moves on only while it stays on its side of zero;
    // otherwise it snaps to 0, so the shake ends at rest and not in mid-swing.
    if (frames > 1 || (pos > 0 && next > 0) || (pos < 0 && next < 0)) {
        position = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
    } else {
        position = 0;
    }
    // Strength 4 turns back beyond 512, which Update() makes 8 pixels when tileByte is 32: 32 *
    // 512 / 2048.
    const int64_t bound = std::clamp<int64_t>(strength, -kLimit, kLimit) * 128;
    if (position > bound) direction = -1;
    if (position < -bound) direction = 1;
    // A count above 99999 is not reduced, so that shake goes on until the count is changed.
    if (frames >= 1 && frames <= 99999) --frames;
}

}  // namespace

void CurrentMap::Update() {
    g_CoreState.runtime.commandCounter = 0;
    if (refreshPages) RefreshAllEvents();
    ScrollAxis(viewX, scrollRemainX, scrollSpeedX, scrollDirX, 4, 6, loopHorizontal, GetWidth(), GameScreenWidth());
    ScrollAxis(viewY, scrollRemainY, scrollSpeedY, scrollDirY, 8, 2, loopVertical, GetHeight(), GameScreenHeight());
    UpdateShake();
    const int tileByte = GameOption(0);
    shakeOffsetX = static_cast<int32_t>(int64_t{tileByte} * shakePosX / 2048);
    shakeOffsetY = static_cast<int32_t>(int64_t{tileByte} * shakePosY / 2048);
    if (zoomRemaining > 0) {
        if (--zoomRemaining == 0) zoomStart = zoomTarget;
        zoomCenterX = TweenNow(zoomCenterXTarget, zoomCenterXStart, zoomRemaining, zoomFrames);
        zoomCenterY = TweenNow(zoomCenterYTarget, zoomCenterYStart, zoomRemaining, zoomFrames);
        zoomPercent = TweenNow(zoomTarget, zoomStart, zoomRemaining, zoomFrames);
    }
    // Without a running tween the values follow the targets directly, so a target set with
    // zoomRemaining 0 shows at this update. It also makes the tween's last frame exact.
    if (zoomRemaining <= 0) {
        zoomCenterX = zoomCenterXTarget;
        zoomCenterY = zoomCenterYTarget;
        zoomPercent = zoomTarget;
    }
    RebuildEventColumns();
    {
        MapEventRun run;
        for (size_t i = 0; i < events.size(); ++i) {
            events[i].Update();
            // A load by the event's interpreter: the rest of this update is the old map's.
            if (g_CoreState.runtime.request.LoadedThisFrame()) return;
        }
    }
    frameCounter = (frameCounter + 1) % 2400000;
}

void CurrentMap::RefreshAllEvents() {
    if (mapId >= 0) {
        // The first condition read must not spend a map left pending by an earlier access.
        g_InterpreterState.variables.mapIdOverride = mapId;
        for (Game_Event& event : events) event.Refresh(0);
        for (ParallelCommonSlot& slot : parallelSlots) slot.Refresh();
    }
    // Cleared last, so a request raised during the refresh above is dropped with it.
    refreshPages = 0;
}

void CurrentMap::SetScroll(int32_t dx, int32_t dy, int32_t speed) {
    scrollDirX = dx > 0 ? 6 : 4;
    scrollDirY = dy > 0 ? 2 : 8;
    scrollRemainX = static_cast<int32_t>(std::min<int64_t>(std::llabs(dx), INT32_MAX));
    scrollRemainY = static_cast<int32_t>(std::min<int64_t>(std::llabs(dy), INT32_MAX));
    const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    auto rate = [&](int32_t remain) -> double {
        // On a straight scroll speed 8 gives 2 * g_TileSize times the distance, enough to arrive
        // in one update. The cap on cells keeps the product near 2000000000.
        if (speed == 8) {
            const int64_t cells = std::min<int64_t>(2000000000 / (2 * std::max(1, g_TileSize)), remain);
            return static_cast<double>(cells) * g_TileSize * 2;
        }
        // Past 2^30 every rate covers any distance in one update.
        const int exponent = std::clamp(speed < 8 ? speed + 1 : speed, 0, 30);
        return static_cast<double>(int64_t{1} << exponent);
    };
    // Splits the rate by each axis's share of the straight line, so both end together: 300 by 400
    // at speed 4 has rate 32 and length 500, giving 19 and 25, and both axes need 16 updates. The
    // minimum of 1 keeps a very short axis moving.
    auto perAxis = [&](int32_t remain) -> int32_t {
        if (len <= 0) return 1;
        const double v = std::trunc(rate(remain) * (remain / len));
        return v < 1 ? 1 : static_cast<int32_t>(std::min(v, 2147483647.0));
    };
    scrollSpeedX = perAxis(scrollRemainX);
    scrollSpeedY = perAxis(scrollRemainY);
}

void CurrentMap::UpdateShake() {
    ShakeAxis(shakeStrengthX, shakeSpeedX, shakeFramesX, shakePosX, shakeDirX);
    ShakeAxis(shakeStrengthY, shakeSpeedY, shakeFramesY, shakePosY, shakeDirY);
}
