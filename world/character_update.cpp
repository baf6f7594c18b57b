// The per-frame movement of a character: the glide toward its cell, jumps, animation, the
// visual effects' countdowns and the wait of a forced route.
#include <algorithm>
#include <cstdlib>

#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "world/current_map.h"

namespace {

// Moves the pattern on by one step and restarts animCounter; UpdateMovement calls it once that
// counter passes the threshold for animSpeed. A character in animMode 0 without stepAnimation that
// has stood longer than one frame's step returns to basePattern instead.
void AdvanceAnimation(Game_Character& c) {
    const int patterns = GameOption(7);
    if (!c.stepAnimation && c.stopCount > FrameStep() && c.animMode == 0) {
        c.pattern = c.basePattern;
        c.animStep = 0;
    } else if (GameOption(34) != 0 && patterns > 0) {
        c.animStep = static_cast<int16_t>((c.animStep + 1) % patterns);
        c.pattern = static_cast<int16_t>((c.animBase + c.animStep) % patterns);
    } else if (patterns == 3) {
        // Four steps swing around animBase: the offsets are 0, 1, 0, -1.
        c.animStep = static_cast<int16_t>((c.animStep + 1) % 4);
        c.pattern = static_cast<int16_t>(c.animStep < 2 ? c.animBase + c.animStep : c.animBase - c.animStep + 2);
    } else if (patterns == 5) {
        // Eight steps give the offsets 0, 1, 2, 1, 0, -1, -2, -1; step 3, for example, is -|2 - 3|
        // + 2 = 1.
        c.animStep = static_cast<int16_t>((c.animStep + 1) % 8);
        c.pattern = static_cast<int16_t>(c.animStep < 5 ? c.animBase - std::abs(2 - c.animStep) + 2
                                                        : c.animBase + std::abs(6 - c.animStep) - 2);
    }
    c.animCounter = 0;
}

// Each swing is a triangle: the counter falls from 2h to 0 and the displacement peaks at h. With
// amplitude 8 and h = 4, counters 8, 6, 4, 2 give 0, 4, 8, 4. The parity of shakeSwings picks the
// side.
void UpdateShakeDisplacement(Game_Character& c) {
    if (c.shakeSwings <= 0) {
        c.shakeDisplaceX = c.shakeDisplaceY = 0;
        return;
    }
    const int s = (c.shakeSwings % 2 == 1) ? 1 : -1;
    const int64_t o = c.shakeCounter, h = std::max(1, c.shakeHalfPeriod);
    int64_t ax = 0, ay = 0;
    if (o < h) {
        ax = c.shakeAmpX * o / h;
        ay = c.shakeAmpY * o / h;
    } else {
        ax = c.shakeAmpX - (o - h) * c.shakeAmpX / h;
        ay = c.shakeAmpY - (o - h) * c.shakeAmpY / h;
    }
    c.shakeDisplaceX = static_cast<int32_t>(s * ax);
    c.shakeDisplaceY = static_cast<int32_t>(s * ay);
    if (--c.shakeCounter <= 0) {
        // From 100000 up the shake is endless: an even count gains 2 before losing 1, so 100000
        // becomes 100001, then 100000 again, and the sides still alternate.
        if (c.shakeSwings >= 100000 && c.shakeSwings % 2 == 0) c.shakeSwings += 2;
        --c.shakeSwings;
        c.shakeCounter = static_cast<int32_t>(2 * h);
    }
}

}  // namespace

void Game_Character::UpdateMovement() {
    const int step = FrameStep();
    if (jumpFrames > 0) {
        jumpFrames = std::max(0, jumpFrames - step);
        const int64_t n = jumpFrames;
        const int64_t gx = (int64_t{x} * g_TileSize + pixelOffsetX * 2) * 2;
        const int64_t gy = (int64_t{y} * g_TileSize + pixelOffsetY * 2) * 2;
        // Covers 1/(n + 1) of the remaining distance, so the jump lands exactly when n reaches 0:
        // from 0 to 120 with n = 2, 1, 0 gives 40, 80, 120.
        realX = static_cast<int32_t>((realX * n + gx) / (n + 1));
        realY = static_cast<int32_t>((realY * n + gy) / (n + 1));
    } else if (UpdateOffGridFlag() || pixelMoved != 0) {
        UpdateSmoothStep();
    } else {
        const bool walking = animMode == 1 && walkAnimation;
        if (!walking && stepAnimation) {
            animCounter += 0.75 * step;
        } else if (walking || pattern != basePattern) {
            // A pattern away from basePattern keeps the counter running, so that AdvanceAnimation
            // gets the chance to put it back.
            animCounter += step;
        }
        stopCount = static_cast<int32_t>(std::min<int64_t>(int64_t{stopCount} + step, INT32_MAX));
    }
    if (flashRemaining > 0) --flashRemaining;
    if (blinkPeriod > 0) {
        blinkPhase = blinkMode == 0 ? static_cast<int32_t>((int64_t{blinkPhase} + 1) % (2 * int64_t{blinkPeriod}))
                                    : (blinkPhase + 1) % blinkPeriod;
    }
    UpdateShakeDisplacement(*this);
    if (opacityRemaining > 0) --opacityRemaining;
    if (animCounter > AnimationThreshold(animSpeed)) AdvanceAnimation(*this);
    // The route resumes on the frame after the wait has run down, not on the same one.
    if (routeWait > 0) {
        routeWait -= step;
    } else if (!isPlayer && routeActive) {
        UpdateMoveRoute();
    }
    // Oldest value first: the other order would overwrite last frame's flag before it is handed
    // on.
    offGridPrev2 = offGridPrev;
    offGridPrev = offGrid;
    prevPixelDoneX = lastPixelDoneX;
    lastPixelDoneX = pixelDoneX;
    prevPixelDoneY = lastPixelDoneY;
    lastPixelDoneY = pixelDoneY;
}

void Game_Character::UpdateSmoothStep() {
    const int64_t v = int64_t{SpeedTableValue(*this)} * FrameStep();
    const int64_t gx = (int64_t{x} * g_TileSize + pixelOffsetX * 2) * 2;
    const int64_t gy = (int64_t{y} * g_TileSize + pixelOffsetY * 2) * 2;
    // An axis moves at the slant speed while the other has not arrived. At least 1, so a small
    // percentage cannot stall the glide.
    const int64_t slantX = std::max<int64_t>(1, v * g_CoreState.systemState.diagonalSpeedPercentX / 100);
    const int64_t slantY = std::max<int64_t>(1, v * g_CoreState.systemState.diagonalSpeedPercentY / 100);
    // The clamp to the goal prevents overshoot. The four tests run in sequence, so the X tests
    // already see the new realY.
    if (gy > realY) realY = static_cast<int32_t>(std::min<int64_t>(realY + (realX == gx ? v : slantY), gy));
    if (gx < realX) realX = static_cast<int32_t>(std::max<int64_t>(realX - (realY == gy ? v : slantX), gx));
    if (gx > realX) realX = static_cast<int32_t>(std::min<int64_t>(realX + (realY == gy ? v : slantX), gx));
    if (gy < realY) realY = static_cast<int32_t>(std::max<int64_t>(realY - (realX == gx ? v : slantY), gy));
    if (realX - 4 * pixelOffsetX > 2 * x * g_TileSize && realY - 4 * pixelOffsetY == 2 * y * g_TileSize)
        approachSlide = 0;
    if (realX == gx && realY == gy) stopCount += FrameStep();
    if (walkAnimation) {
        animCounter += FrameStep();
    } else if (stepAnimation) {
        animCounter += 0.75 * FrameStep();
    }
}
