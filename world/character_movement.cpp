// Grid movement of every character: the step test, placing, steps with the wall slide,
// random and approach moves, jumps and turns.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/game_random.h"
#include "core/string_utils.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"

namespace {

// Jumps further than this many cells are taken as this far: the landing is off any real map,
// and the arc arithmetic stays within 32 bits.
constexpr int64_t kMaxJumpCells = 100000;

// A character shows something through a named picture or a map tile, with -1 for no tile. The step
// test uses this to decide who blocks whom.
bool ShowsGraphic(const Game_Character& c) { return !c.graphicName.empty() || c.tileGraphic != -1; }

// Positions count half tiles and a character is two of them wide, so two characters overlap when
// their columns differ by at most one, also across the map's edge. On a map of 40 columns, column
// 0 meets 39, 0 and 1.
bool OverlapsColumn(int32_t ex, int32_t tx, int32_t w2) {
    return ex == WrapInto(int64_t{tx} - 1, w2) || ex == tx || ex == WrapInto(int64_t{tx} + 1, w2);
}

// One pass of the step test from (x, y); see Game_Character::CanPass.
bool CanPassOnce(Game_Character& mover, int32_t x, int32_t y, int dir) {
    CurrentMap& map = g_WorldState.currentMap;
    const int32_t w2 = 2 * map.GetWidth(), h2 = 2 * map.GetHeight();
    if (w2 <= 0 || h2 <= 0) return false;
    int32_t tx = x + StepDeltaX(dir, mover.stepSize);
    int32_t ty = y + StepDeltaY(dir, mover.stepSize);
    if (map.loopHorizontal) {
        tx = WrapInto(tx, w2);
    } else if (tx < 0 || tx >= w2 - 1) {
        // The last column is refused because the character also covers the one to its right: on a
        // map 20 tiles wide the largest column allowed is 38.
        return false;
    }
    if (map.loopVertical) {
        ty = WrapInto(ty, h2);
    } else if (ty < (mover.tall ? -1 : 0) || ty >= h2 - 1) {
        // A tall mover may stand one row above the top edge, at -1; others stop at 0.
        return false;
    }
    // A mover that goes through everything is held by the map's edges alone, so this must come
    // after them.
    if (mover.through) return true;
    if (!map.IsPassable(x, y, dir, mover.stepSize, mover.tall)) return false;
    // Both sides of the step must agree: the place left, in the step's direction, and the place
    // entered, from the opposite side. On the keypad numbering 10 - dir is the opposite, so 6 is
    // tested as 4.
    if (!map.IsPassable(tx, ty, 10 - dir, mover.stepSize, mover.tall)) return false;
    const bool party = mover.isPlayer || mover.isFollower;
    // Only events in these three columns can overlap the target, so the column index spares a scan
    // of the whole map.
    const int32_t columns[3] = {WrapInto(int64_t{tx} - 1, w2), WrapInto(tx, w2), WrapInto(int64_t{tx} + 1, w2)};
    for (int c = 0; c < 3; ++c) {
        // On a very narrow looping map the neighbours wrap onto the same column, as with 2
        // columns, and it is then scanned once.
        if ((c == 1 && columns[1] == columns[0]) || (c == 2 && (columns[2] == columns[0] || columns[2] == columns[1])))
            continue;
        for (int32_t index : map.EventsInColumn(columns[c])) {
            const Game_Event& e = map.events[static_cast<size_t>(index)];
            if (e.id == mover.id || e.through) continue;
            const int32_t ex = WrapInto(e.x, w2), ey = WrapInto(e.y, h2);
            if (!OverlapsColumn(ex, tx, w2)) continue;
            bool vertical = ey == ty;
            // A tall event also blocks the row above its own: standing at row 10, it stops a step
            // to row 9. A tall mover with full-tile steps meets events one row above its target as
            // well.
            if (e.tall) {
                vertical = vertical || ey == WrapInto(int64_t{ty} + 1, h2) ||
                           (mover.stepSize == 2 && mover.tall && ey == ty - 1);
            }
            if (!vertical) continue;
            // An event without a graphic lets the hero and the followers pass but still stops
            // other events.
            if (!party || ShowsGraphic(e)) return false;
        }
    }
    // The hero is not among the map's events, so it is tested apart. It blocks only movers that
    // show a graphic, and not while it goes through everything itself.
    if (!mover.isPlayer && !g_WorldState.player.through && ShowsGraphic(mover)) {
        const int32_t hx = WrapInto(g_WorldState.player.x, w2), hy = WrapInto(g_WorldState.player.y, h2);
        const bool vertical = ty == hy ||
                              (g_WorldState.player.tall && ty == WrapInto(int64_t{g_WorldState.player.y} - 1, h2));
        if (OverlapsColumn(hx, tx, w2) && vertical) return false;
    }
    return true;
}

// An offset to the right is kept only while a step to the right is possible from the present cell;
// otherwise the character would stand partly in what blocks it.
void OffsetCheckX(Game_Character& c) {
    if (c.pixelOffsetX >= 1 && !c.CanPass(c.x, c.y, 6)) c.pixelOffsetX = 0;
}
void OffsetCheckY(Game_Character& c) {
    if (c.pixelOffsetY >= 1 && !c.CanPass(c.x, c.y, 2)) c.pixelOffsetY = 0;
}

// The offset effects after a diagonal step: kind 0 the diagonal, 1 the fallback in V, 2 in H.
void DiagonalOffsets(Game_Character& c, int dir, int kind) {
    // Direction and kind make one key: direction 9 with kind 2 is 29. In a fallback the axis that
    // was not stepped loses its offset, except for direction 3, which only checks the axis it
    // moved along. Direction 7 needs nothing after a full diagonal.
    switch (dir * 3 + kind) {
        case 1 * 3 + 0: OffsetCheckY(c); break;
        case 1 * 3 + 1: c.pixelOffsetX = 0, OffsetCheckY(c); break;
        case 1 * 3 + 2: c.pixelOffsetY = 0; break;
        case 3 * 3 + 0: OffsetCheckX(c), OffsetCheckY(c); break;
        case 3 * 3 + 1: OffsetCheckY(c); break;
        case 3 * 3 + 2: OffsetCheckX(c); break;
        case 7 * 3 + 1: c.pixelOffsetX = 0; break;
        case 7 * 3 + 2: c.pixelOffsetY = 0; break;
        case 9 * 3 + 0: OffsetCheckX(c); break;
        case 9 * 3 + 1: c.pixelOffsetX = 0; break;
        case 9 * 3 + 2: c.pixelOffsetY = 0, OffsetCheckX(c); break;
        default: break;
    }
}

// Positive when the character stands to the right of the target, so closing the distance then
// means moving left. The callers choose their directions by this sign.
int32_t HeroDifferenceX(const Game_Character& c, int32_t targetX) {
    return LoopDifference(c.x - targetX, 2 * g_WorldState.currentMap.GetWidth(),
                          g_WorldState.currentMap.loopHorizontal);
}
int32_t HeroDifferenceY(const Game_Character& c, int32_t targetY) {
    return LoopDifference(c.y - targetY, 2 * g_WorldState.currentMap.GetHeight(), g_WorldState.currentMap.loopVertical);
}

}  // namespace

// Moves in this code set the position here, not in x and y directly, because CanPass finds events
// through the map's column index. An event whose column was not updated would be missed there.
void Game_Character::SetCell(int32_t newX, int32_t newY) {
    if (!isPlayer && !isFollower && id >= 0) {
        // Only the current map's events are in its column index; find this one by address.
        CurrentMap& map = g_WorldState.currentMap;
        const char* begin = reinterpret_cast<const char*>(map.events.data());
        const char* self = reinterpret_cast<const char*>(this);
        const size_t bytes = map.events.size() * sizeof(Game_Event);
        if (!map.events.empty() && self >= begin && self < begin + bytes) {
            const Game_Event& event = map.events[static_cast<size_t>(self - begin) / sizeof(Game_Event)];
            // The address must be the very start of an element, not merely within the array. The
            // index is told before x changes, since the old column is read from it.
            if (static_cast<const Game_Character*>(&event) == this) map.MoveEventColumn(&event, x, newX);
        }
    }
    x = newX;
    y = newY;
}

// A tall mover with half-tile steps is two rows high, so the same step is tested again from the
// row above; both must be free.
bool Game_Character::CanPass(int32_t fromX, int32_t fromY, int dir) {
    if (!CanPassOnce(*this, fromX, fromY, dir)) return false;
    if (stepSize == 1 && tall) return CanPassOnce(*this, fromX, fromY - 1, dir);
    return true;
}

// `halfTiles` is 0 for whole tiles and 1 for half tiles. Tile (5,3) becomes cell (10,6), while the
// half-tile place (5,3) stays as it is.
void Game_Character::MoveTo(int32_t toX, int32_t toY, int halfTiles) {
    const int32_t width = g_WorldState.currentMap.GetWidth(), height = g_WorldState.currentMap.GetHeight();
    const int32_t u = halfTiles + 1;
    if (width <= 0 || height <= 0) return;
    // Only the far edges are refused: a negative place is left to the remainder below, so a game
    // may stand a character off the map's near edges.
    if (toX / u >= width || toY / u >= height) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(
                                      L"エラー：キャラクター%dをマップ外[X%d Y%d](Map%d)に場所移動させようとしました"),
                                  id, toX, toY, g_WorldState.currentMap.mapId),
                     FormatString(TranslateMessageUtf8(
                                      L"強制的にマップ内におさめます、このマップ最大位置は[%d,%d]です"),
                                  width - 1, height - 1),
                     DescribeExecutionPoint());
        // Brought back to the last place in the caller's own unit: on a map 20 wide that is 19 in
        // tiles or 39 in half tiles.
        toX = std::min(toX, width * u - 1);
        toY = std::min(toY, height * u - 1);
    }
    const int32_t w2 = 2 * width, h2 = 2 * height;
    // The remainder keeps the sign of a negative place, so tile -1 becomes cell -2.
    SetCell((toX % w2) * (2 - halfTiles), (toY % h2) * (2 - halfTiles));
    pixelOffsetX = pixelOffsetY = 0;
    savedDirection = 0;
    // The pixel position is set straight from the new cell, so nothing of an earlier step is left
    // to walk off.
    realX = x * CellQuarterPixels();
    realY = y * CellQuarterPixels();
}

// With `turnFirst` the character turns even when the step is blocked; without it, a blocked step
// leaves its direction alone.
void Game_Character::StepStraight(int dir, bool turnFirst) {
    if (turnFirst && !directionFixed) direction = static_cast<int16_t>(dir), stopCount = 0;
    if (!CanPass(x, y, dir)) {
        // A character stopped on the left or above moves flush against what stops it.
        if (dir == 4) pixelOffsetX = 0;
        if (dir == 8) pixelOffsetY = 0;
        return;
    }
    if (!directionFixed) direction = static_cast<int16_t>(dir), stopCount = 0;
    SetCell(x + StepDeltaX(dir, stepSize), y + StepDeltaY(dir, stepSize));
    stopCount = 0;
    if (isPlayer) static_cast<Game_Player*>(this)->PushMoveHistory(dir);
    lastStepDirection = dir;
    // These checks must follow SetCell, as they ask whether one more step from the new cell is
    // possible.
    if (dir == 2) OffsetCheckY(*this);
    if (dir == 6) OffsetCheckX(*this);
}

void Game_Character::FaceDiagonal(int dir) {
    if (directionFixed) return;
    const bool diagonal = dir == 1 || dir == 3 || dir == 7 || dir == 9;
    if (eightDirChip || !diagonal) {
        direction = static_cast<int16_t>(dir);
    } else {
        // A four-way chip that faces away from the step's side turns to it, else up or down.
        const int side = (dir == 1 || dir == 7) ? 4 : 6, other = side == 4 ? 6 : 4;
        // For a step to 7, a chip facing 6 turns to 4, and one facing anything else turns to 8.
        direction = static_cast<int16_t>(direction == other ? side : (dir <= 3 ? 2 : 8));
    }
    stopCount = 0;
}

void Game_Character::StepDiagonal(int dir, bool turnFirst) {
    const int v = dir <= 3 ? 2 : 8;
    const int h = (dir == 1 || dir == 7) ? 4 : 6;
    const int32_t vs = StepDeltaY(v, stepSize), hs = StepDeltaX(h, stepSize);
    if (turnFirst) FaceDiagonal(dir);
    // Both ways round must be free, vertical then horizontal and horizontal then vertical, so a
    // diagonal step does not cut across a blocked corner.
    if (CanPass(x, y, v) && CanPass(x, y + vs, h) && CanPass(x, y, h) && CanPass(x + hs, y, v)) {
        lastStepDirection = dir;
        FaceDiagonal(dir);
        SetCell(x + hs, y + vs);
        stopCount = 0;
        if (isPlayer) static_cast<Game_Player*>(this)->PushMoveHistory(dir);
        DiagonalOffsets(*this, dir, 0);
        return;
    }
    // Without either flag a blocked diagonal does nothing more than the turn already made.
    if (!slideAlongWalls && !approachSlide) return;
    // The vertical step first unless it was the last one, then the horizontal, then the vertical.
    int straight = lastStepDirection != v && CanPass(x, y, v) ? v : 0;
    if (straight == 0) straight = CanPass(x, y, h) ? h : CanPass(x, y, v) ? v : 0;
    if (straight == 0) return;
    // Remembering the straight step makes the next fallback prefer the other axis, so where both
    // are free the character alternates between them.
    lastStepDirection = straight;
    FaceDiagonal(dir);
    SetCell(x + StepDeltaX(straight, stepSize), y + StepDeltaY(straight, stepSize));
    stopCount = 0;
    if (isPlayer) static_cast<Game_Player*>(this)->PushMoveHistory(straight);
    DiagonalOffsets(*this, dir, straight == v ? 1 : 2);
}

void Game_Character::StepInDirection(int dir, bool turnFirst) {
    // clang-format off
    switch (dir) {
    case 2: case 4: case 6: case 8: StepStraight(dir, turnFirst); break;
    case 1: case 3: case 7: case 9: StepDiagonal(dir, turnFirst); break;
    default: break;
    }
    // clang-format on
}

int RandomStepDirection() {
    static constexpr int kDirections[8] = {2, 4, 6, 8, 1, 3, 7, 9};
    const int count = GameOption(2);
    if (count != 8 && count != 4) return 0;
    // The count is a power of two, so the mask picks an index below it. The table must keep the
    // straight directions first, because a count of 4 reaches only those. The 0 returned for other
    // counts makes StepInDirection do nothing.
    return kDirections[GameRandom(kGameRandomNext) & (count - 1)];
}

void Game_Character::MoveRandom() { StepInDirection(RandomStepDirection(), false); }

// `dx` and `dy` are this character's place minus the target's, so a positive `dx` leads to a step
// left (4) and a positive `dy` to a step up (8).
void Game_Character::StepToward(int32_t dx, int32_t dy, bool eventStep) {
    // The cast below holds only for map events, so the request is dropped for the hero, followers
    // and characters with a negative id.
    eventStep = eventStep && !isPlayer && !isFollower && id >= 0;
    auto step = [&](int dir) {
        if (eventStep) {
            static_cast<Game_Event*>(this)->StepEvent(dir, true);
        } else {
            StepInDirection(dir, true);
        }
    };
    if (dx == 0 && dy == 0) return;
    if (GameOption(2) == 8) {
        // StepDiagonal reads this flag, so a blocked diagonal approach slides along the wall even
        // when slideAlongWalls is off.
        approachSlide = 1;
        if (dx != 0 && dy != 0) {
            step(dx > 0 ? (dy > 0 ? 7 : 1) : (dy > 0 ? 9 : 3));
        } else if (dx != 0) {
            step(dx > 0 ? 4 : 6);
        } else {
            step(dy > 0 ? 8 : 2);
        }
        return;
    }
    if (GameOption(2) != 4) return;
    int64_t a = std::llabs(dx), b = std::llabs(dy);
    // A random number is drawn only when the distances are equal, and decides which axis goes
    // first.
    if (a == b) {
        if (GameRandom(kGameRandomNext) & 1) {
            ++b;
        } else {
            ++a;
        }
    }
    const int horizontal = dx > 0 ? 4 : 6, vertical = dy > 0 ? 8 : 2;
    if (a > b) {
        step(horizontal);
        // One call may thus move along both axes. The second step is left out when there is no
        // distance to close on its axis.
        if (!UpdateOffGridFlag() && dy != 0) step(vertical);
    } else {
        step(vertical);
        if (!UpdateOffGridFlag() && dx != 0) step(horizontal);
    }
}

void Game_Character::MoveTowardPlayer() {
    StepToward(HeroDifferenceX(*this, g_WorldState.player.x), HeroDifferenceY(*this, g_WorldState.player.y), false);
}

void Game_Character::MoveAwayFromPlayer() {
    const int32_t dx = HeroDifferenceX(*this, g_WorldState.player.x),
                  dy = HeroDifferenceY(*this, g_WorldState.player.y);
    if (dx == 0 && dy == 0) return;
    const int64_t a0 = std::llabs(dx), b0 = std::llabs(dy);
    // The signs are read the other way round from StepToward: standing to the right of the hero
    // leads further right.
    const int horizontal = dx > 0 ? 6 : 4, vertical = dy > 0 ? 2 : 8;
    if (GameOption(2) == 8 && g_GameInfo.DataVersion() >= kDataVersion2_20) {
        approachSlide = 1;
        // The step is diagonal only while neither distance is more than three times the other:
        // (6,2) flees diagonally, (7,2) horizontally.
        if (a0 != 0 && b0 != 0 && 3 * a0 >= b0 && 3 * b0 >= a0) {
            StepInDirection(dy > 0 ? (dx > 0 ? 3 : 1) : (dx > 0 ? 9 : 7), true);
        } else {
            StepInDirection(a0 <= b0 ? vertical : horizontal, true);
        }
        return;
    }
    int64_t a = a0, b = b0;
    if (a == b) {
        if (GameRandom(kGameRandomNext) & 1) {
            ++b;
        } else {
            ++a;
        }
    }
    if (a > b) {
        StepInDirection(horizontal, true);
        if (!UpdateOffGridFlag() && dy != 0) StepInDirection(vertical, true);
    } else {
        StepInDirection(vertical, true);
        if (!UpdateOffGridFlag() && dx != 0) StepInDirection(horizontal, true);
    }
}

void Game_Character::MoveBackward() {
    if (direction < 1 || direction > 9 || direction == 5) return;
    const uint8_t fixed = directionFixed;
    // Fixing the direction for the length of the step keeps it from turning the character round;
    // the earlier setting is put back afterwards. Facing 2, it moves towards 8.
    directionFixed = 1;
    StepInDirection(10 - direction, false);
    directionFixed = fixed;
}

// Returns true when a step was tried, even if it was blocked, and false when there is no target or
// the character is already there.
bool Game_Character::MoveTowardCharacter(uint8_t byCharacter, int32_t a, int32_t b) {
    // Without `byCharacter`, `a` and `b` are a place in tiles, doubled to half-tile cells.
    int32_t tx = 2 * a, ty = 2 * b;
    if (byCharacter) {
        // A map without events has nobody to approach, not even the hero.
        if (g_WorldState.currentMap.events.empty()) return false;
        const Game_Character* target = nullptr;
        // Numbers from 0 up are event ids, -2 is the hero, -3 the first follower and -4 the
        // second. -1 finds no one.
        if (a >= 0) {
            target = g_WorldState.currentMap.FindEvent(a);
        } else if (a == -2) {
            target = &g_WorldState.player;
        } else if (a <= -3 && static_cast<size_t>(-3 - a) < g_WorldState.player.followers.size()) {
            target = &g_WorldState.player.followers[static_cast<size_t>(-3 - a)];
        }
        if (target == nullptr) return false;
        // A target shifted by a quarter tile or more counts as standing one cell further.
        tx = target->x + (target->pixelOffsetX >= TileSizeQuarter() ? 1 : 0);
        ty = target->y + (target->pixelOffsetY >= TileSizeQuarter() ? 1 : 0);
    }
    const int32_t dx = HeroDifferenceX(*this, tx), dy = HeroDifferenceY(*this, ty);
    if (dx == 0 && dy == 0) return false;
    StepToward(dx, dy, false);
    return true;
}

void Game_Character::Jump(int32_t dx, int32_t dy) {
    // The distance is given in steps: 3 with a step size of 2 makes 6 cells. The product is formed
    // in 64 bits before it is limited.
    const int64_t jx = std::clamp<int64_t>(int64_t{dx} * stepSize, -kMaxJumpCells, kMaxJumpCells);
    const int64_t jy = std::clamp<int64_t>(int64_t{dy} * stepSize, -kMaxJumpCells, kMaxJumpCells);
    if (jx != 0 || jy != 0) {
        if (!directionFixed) {
            stopCount = 0;
            // Equal distances face up or down.
            if (std::llabs(jx) > std::llabs(jy)) {
                direction = jx < 0 ? 4 : 6;
            } else {
                direction = jy >= 0 ? 2 : 8;
            }
        }
        // Only the landing place is tested, with direction 0; the cells jumped over are not looked
        // at. A refused jump has already turned the character, while a jump of (0,0) skips the
        // test and hops in place.
        if (!CanPass(static_cast<int32_t>(x + jx), static_cast<int32_t>(y + jy), 0)) return;
    }
    if (walkAnimation || stepAnimation) pattern = basePattern;
    animCounter = 0;
    savedDirection = 0;
    SetCell(static_cast<int32_t>(x + jx), static_cast<int32_t>(y + jy));
    // The distance is cut to whole cells. A jump of 6 cells at speed 3 gives (6 - 3 + 15) / 2 = 9,
    // so a peak of 9 and 18 frames; a higher speed shortens both.
    const int64_t n = (static_cast<int64_t>(std::sqrt(static_cast<double>(jx * jx + jy * jy))) - speed + 15) / 2;
    jumpPeak = static_cast<int32_t>(n);
    jumpFrames = static_cast<int32_t>(2 * n);
    stopCount = 0;
}

void Game_Character::TurnRight() {
    // Indexed by the present direction. An eight-way chip turns by an eighth, 2 to 1 to 4, and a
    // four-way chip by a quarter, 2 to 4 to 8, keeping any diagonal direction it has.
    static constexpr int16_t kEight[10] = {0, 4, 1, 2, 7, 5, 3, 8, 9, 6};
    static constexpr int16_t kFour[10] = {0, 1, 4, 3, 8, 5, 2, 7, 6, 9};
    if (directionFixed || direction < 1 || direction > 9) return;
    direction = eightDirChip ? kEight[direction] : kFour[direction];
    stopCount = 0;
}

void Game_Character::TurnLeft() {
    // These tables undo those of TurnRight, so a change to one pair must be matched in the other.
    static constexpr int16_t kEight[10] = {0, 2, 3, 6, 1, 5, 9, 4, 7, 8};
    static constexpr int16_t kFour[10] = {0, 1, 6, 3, 2, 5, 8, 7, 4, 9};
    if (directionFixed || direction < 1 || direction > 9) return;
    direction = eightDirChip ? kEight[direction] : kFour[direction];
    stopCount = 0;
}

namespace {

// The hero's cell for turning: one further when its pixel offset passes a quarter tile.
void HeroTurnDifference(const Game_Character& c, int32_t& dx, int32_t& dy) {
    const int32_t a = g_WorldState.player.pixelOffsetX >= TileSizeQuarter() ? 1 : 0;
    const int32_t b = g_WorldState.player.pixelOffsetY >= TileSizeQuarter() ? 1 : 0;
    dx = HeroDifferenceX(c, g_WorldState.player.x + a);
    dy = HeroDifferenceY(c, g_WorldState.player.y + b);
}

}  // namespace

void Game_Character::TurnTowardPlayer() {
    int32_t dx = 0, dy = 0;
    HeroTurnDifference(*this, dx, dy);
    if ((dx == 0 && dy == 0) || directionFixed) return;
    const int64_t a = std::llabs(dx), b = std::llabs(dy);
    int facing = 0;
    // The same three-to-one rule as in fleeing: nearer to an axis than that, the character faces
    // straight along it.
    if (a > 0 && b > 0 && 3 * a >= b && 3 * b >= a) {
        // Neither distance is zero here, so the signs alone give the corner. A four-way chip
        // looking sideways away from the hero turns to its side, and any other turns up or down.
        if (dx <= 0 && dy <= 0) facing = eightDirChip ? 3 : (direction == 4 ? 6 : 2);
        else if (dx <= 0) facing = eightDirChip ? 9 : (direction == 4 ? 6 : 8);
        else if (dy <= 0) facing = eightDirChip ? 1 : (direction == 6 ? 4 : 2);
        else facing = eightDirChip ? 7 : (direction == 6 ? 4 : 8);
    } else if (b < a) {
        facing = dx <= 0 ? 6 : 4;
    } else {
        facing = dy > 0 ? 8 : 2;
    }
    direction = static_cast<int16_t>(facing);
    stopCount = 0;
}

void Game_Character::TurnAwayFromPlayer() {
    int32_t dx = 0, dy = 0;
    HeroTurnDifference(*this, dx, dy);
    if ((dx == 0 && dy == 0) || directionFixed) return;
    const int64_t a = std::llabs(dx), b = std::llabs(dy);
    int facing = 0;
    // Diagonal facing depends on the movement option and the data version here, unlike in
    // TurnTowardPlayer; otherwise the larger distance decides.
    if (GameOption(2) == 8 && g_GameInfo.DataVersion() >= kDataVersion2_20 && a > 0 && b > 0 && 3 * a >= b &&
        3 * b >= a) {
        if (dx <= 0 && dy <= 0) facing = eightDirChip ? 7 : (direction == 6 ? 4 : 8);
        else if (dx <= 0) facing = eightDirChip ? 1 : (direction == 6 ? 4 : 2);
        else if (dy <= 0) facing = eightDirChip ? 9 : (direction == 4 ? 6 : 8);
        else facing = eightDirChip ? 3 : (direction == 4 ? 6 : 2);
    } else if (b >= a) {
        // Without the diagonal case equal distances do arrive here, and they turn the character up
        // or down.
        facing = dy <= 0 ? 8 : 2;
    } else {
        facing = dx <= 0 ? 4 : 6;
    }
    direction = static_cast<int16_t>(facing);
    stopCount = 0;
}

void Game_Character::FaceVector(int32_t dx, int32_t dy) {
    // Eight sectors clockwise from up; the ninth entry repeats the first because up lies on both
    // sides of the zero angle.
    static constexpr int16_t kSectors[9] = {8, 9, 6, 3, 2, 1, 4, 7, 8};
    if (directionFixed || !eightDirChip) return;
    // The angle from up in tenths of a degree, raised by a full turn so that the remainder is not
    // negative. `dy` is widened before its sign changes, as the lowest 32-bit value has no
    // positive counterpart.
    const int t =
        static_cast<int>(std::atan2(static_cast<double>(dx), static_cast<double>(-int64_t{dy})) / 3.1415926535 * 1800 +
                         3600) %
        3600;
    // Adding half a sector centres each on its direction: a vector to the right gives 900, (900 +
    // 225) / 450 = 2, and so 6. A zero vector faces up.
    direction = kSectors[std::clamp((t + 225) / 450, 0, 8)];
    stopCount = 0;
}
