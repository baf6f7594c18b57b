// Pixel moves with their collision at half-tile borders, and where a character is drawn.
#include <algorithm>
#include <cstdlib>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"

namespace {

// Rounds up on both sides of zero: 5 gives 2 and -5 gives -1, as C++ division already cuts
// negative values towards zero.
int32_t CeilDiv4(int64_t d) { return static_cast<int32_t>(d >= 0 ? (d + 3) / 4 : d / 4); }

int32_t SaturatingAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// A pixel move longer than the looping map goes round it at most once (same place on the
// map); on an open axis the edge stops it within one map width.
int32_t BoundedPixels(int32_t d, int32_t mapPixels, bool loops) {
    if (!loops || mapPixels <= 0) return d;
    if (std::llabs(d) <= mapPixels) return d;
    // With 640 map pixels a move of 1500 becomes 220 + 640 = 860, which ends at the same place but
    // still makes one full round, so obstacles on the way are met.
    const int32_t rest = static_cast<int32_t>(std::llabs(d) % mapPixels) + mapPixels;
    return d < 0 ? -rest : rest;
}

// Screen Y at or above which a vertically looping map leaves a character where it is: the top
// of the screen, or, while the row extension is on, the first row the renderer draws above it.
int64_t LowestUnwrappedY() {
    if (g_CoreState.systemState.rowSortFromRange < 1) return 0;
    return std::min<int64_t>(0, (int64_t{g_CoreState.runtime.rendererValues[1]} + 1) * g_TileSize * 4);
}

// sy raised by whole map heights until it is at least `low`.
int64_t RaiseTo(int64_t sy, int64_t low, int64_t mapPixels) {
    // Needs mapPixels above 0, which the callers check. For -700 with low 0 and a map of 640 the
    // division rounds up to 2 maps, giving 580.
    return sy < low ? sy + (low - sy + mapPixels - 1) / mapPixels * mapPixels : sy;
}

}  // namespace

bool Game_Character::UpdateOffGridFlag() {
    const int32_t cell = CellQuarterPixels();
    // The character's own pixel offset is taken out first, so resting between cells after a pixel
    // move does not count as off the grid.
    const bool off = realX - 4 * pixelOffsetX != x * cell || realY - 4 * pixelOffsetY != y * cell;
    offGrid = off ? 1 : 0;
    return off;
}

void Game_Character::MoveByPixels(int32_t dx, int32_t dy) {
    pixelRequestX = SaturatingAdd(pixelRequestX, dx);
    pixelRequestY = SaturatingAdd(pixelRequestY, dy);
    const int32_t oldX = realX, oldY = realY;
    const int32_t keptStep = stepSize;
    // The passage tests and cell changes below run with a step of one cell; the caller's step size
    // is put back before the view follows.
    stepSize = 1;
    const int32_t half = g_TileSize / 2;
    dx = BoundedPixels(dx, g_WorldState.currentMap.GetWidth() * g_TileSize, g_WorldState.currentMap.loopHorizontal);
    dy = BoundedPixels(dy, g_WorldState.currentMap.GetHeight() * g_TileSize, g_WorldState.currentMap.loopVertical);
    // A half tile of 0 would never use up the distance in the loops below, so such a move is
    // skipped.
    if (dx != 0 && half > 0) {
        pixelMoved = 1;
        if (dx > 0) {
            for (;;) {
                // With a vertical offset the character also reaches into the row below, so the
                // cell diagonally ahead must be free too. When blocked, it falls back to its
                // cell's border, since offsets only point right and down.
                if (!CanPass(x, y, 6) || (pixelOffsetY >= 1 && !CanPass(x + 1, y, 2))) {
                    realX -= 4 * pixelOffsetX;
                    pixelOffsetX = 0;
                    break;
                }
                if (pixelOffsetX + dx < half) {
                    pixelOffsetX += dx;
                    realX += 4 * dx;
                    break;
                }
                // The offset stays as it is while cells are crossed, so the rest may turn
                // negative. With half 16, offset 10 and dx 30, two cells leave dx at -2 and the
                // offset ends at 8: 32 - 2 = 30 pixels.
                SetCell(x + 1, y);
                cellCrossed = 1;
                realX += 4 * half;
                dx -= half;
                if (dx == 0) break;
            }
        } else {
            for (;;) {
                if (!CanPass(x, y, 4) || (pixelOffsetY >= 1 && !CanPass(x - 1, y, 2))) {
                    // A blocked move left may still use up the offset, which is the room to the
                    // cell's left border: offset 5 and dx -9 move 5 pixels.
                    const int32_t m = std::max(dx, -pixelOffsetX);
                    realX += 4 * m;
                    pixelOffsetX += m;
                    break;
                }
                if (pixelOffsetX + dx >= 0) {
                    pixelOffsetX += dx;
                    realX += 4 * dx;
                    break;
                }
                SetCell(x - 1, y);
                cellCrossed = 1;
                realX -= 4 * half;
                dx += half;
                if (dx == 0) break;
            }
        }
    }
    // Runs after the horizontal part and tests from the cell and offset that part reached, so a
    // diagonal move blocked on one axis can still slide along the other.
    if (dy != 0 && half > 0) {
        pixelMoved = 1;
        if (dy > 0) {
            for (;;) {
                if (!CanPass(x, y, 2) || (pixelOffsetX >= 1 && !CanPass(x, y + 1, 6))) {
                    realY -= 4 * pixelOffsetY;
                    pixelOffsetY = 0;
                    break;
                }
                if (pixelOffsetY + dy < half) {
                    pixelOffsetY += dy;
                    realY += 4 * dy;
                    break;
                }
                SetCell(x, y + 1);
                cellCrossed = 1;
                realY += 4 * half;
                dy -= half;
                if (dy == 0) break;
            }
        } else {
            for (;;) {
                if (!CanPass(x, y, 8) || (pixelOffsetX >= 1 && !CanPass(x, y - 1, 6))) {
                    const int32_t m = std::max(dy, -pixelOffsetY);
                    realY += 4 * m;
                    pixelOffsetY += m;
                    break;
                }
                if (pixelOffsetY + dy >= 0) {
                    pixelOffsetY += dy;
                    realY += 4 * dy;
                    break;
                }
                SetCell(x, y - 1);
                cellCrossed = 1;
                realY -= 4 * half;
                dy += half;
                if (dy == 0) break;
            }
        }
    }
    // Real positions are in quarter pixels, so the division gives the pixels truly moved, which
    // can be fewer than requested.
    pixelDoneX = SaturatingAdd(pixelDoneX, (int64_t{realX} - oldX) / 4);
    pixelDoneY = SaturatingAdd(pixelDoneY, (int64_t{realY} - oldY) / 4);
    stepSize = keptStep;
    if (isPlayer && g_CoreState.systemState.scrollLock == 0)
        static_cast<Game_Player*>(this)->FollowView(realX - oldX, realY - oldY);
}

int Game_Character::ScreenX(bool wrap) const {
    const CurrentMap& map = g_WorldState.currentMap;
    int32_t sx = CeilDiv4(int64_t{realX} - map.viewX) + g_TileSize / 2;
    const int32_t mapPixels = map.GetWidth() * g_TileSize;
    if (map.loopHorizontal && mapPixels > 0) {
        if (wrap && sx < 0) sx += static_cast<int32_t>((int64_t{-sx} + mapPixels - 1) / mapPixels * mapPixels);
        // Splits the part of the map that does not fit the screen between both sides. With a map
        // of 640 and a screen of 320 the margin is 160, so 500 is drawn at -140, just off the left
        // edge.
        const int32_t e = (mapPixels - GameScreenWidth()) / 2;
        if (sx > std::max(e, 0) + GameScreenWidth()) sx -= mapPixels;
    }
    return sx + shakeDisplaceX;
}

int Game_Character::ScreenY(bool wrap) const {
    const CurrentMap& map = g_WorldState.currentMap;
    const int64_t b = std::llabs(int64_t{jumpFrames} - jumpPeak);
    // A parabola that is 0 at both ends of the jump and lowest at its middle. With tile size 32
    // and peak 10 the divisor is 5, so frame 10 gives -100 * 3 / 5 = -60 pixels.
    const int64_t arc = (b * b - int64_t{jumpPeak} * jumpPeak) * 3 / std::max(1, 160 / std::max(1, g_TileSize));
    int64_t sy = arc + CeilDiv4(int64_t{realY} - map.viewY) - height + g_TileSize;
    const int32_t mapPixels = map.GetHeight() * g_TileSize;
    if (map.loopVertical && mapPixels > 0) {
        const int64_t low = LowestUnwrappedY();
        if (wrap) sy = RaiseTo(sy, low, mapPixels);
        if (sy > mapPixels) sy -= mapPixels;
        if (sy <= low) sy += mapPixels;
    }
    // Half the integer range leaves room for adding the shake.
    return static_cast<int>(std::clamp<int64_t>(sy, INT32_MIN / 2, INT32_MAX / 2)) + shakeDisplaceY;
}

// Leaves out the jump arc and height, so a character in the air is sorted by the ground under it.
int Game_Character::ScreenSortY() const {
    const CurrentMap& map = g_WorldState.currentMap;
    int64_t sy = CeilDiv4(int64_t{realY} - map.viewY) + g_TileSize;
    const int32_t mapPixels = map.GetHeight() * g_TileSize;
    if (map.loopVertical && mapPixels > 0) {
        const int64_t low = LowestUnwrappedY();
        sy = RaiseTo(sy, low, mapPixels);
        // Rows past the map's end as seen from the view move above the screen. With a map of 640
        // and viewY 1280, 400 becomes -240; that stays if low is -320, but with low 0 the next
        // line returns it to 400.
        int64_t s = sy <= mapPixels - map.viewY / 4 ? sy : sy - mapPixels;
        if (s <= low) s += mapPixels;
        if (s > mapPixels) s -= mapPixels;
        sy = s;
    }
    return static_cast<int>(sy) + shakeDisplaceY;
}
