/*
 * Moves the hero from key input, brings the followers and the map view along, and finds the events
 * the hero touches or activates. Update ties this together: a step from input, the movement
 * itself, the followers, the view's scroll and then the wrap on a looping map, in that order, with
 * the trigger checks after them. Steps and pixel moves are recorded newest first, and
 * UpdateFollowers replays older entries and clears the flags that announce new ones. The checks
 * raise startFlag on events and run no commands themselves.
 */
#include "world/game_player.h"

#include <algorithm>
#include <cstdlib>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/world_state.h"

namespace {

// Diagonals count as disabled here, so InputStep asks for their two straight parts instead.
bool KeyEnabled(int dir) {
    switch (dir) {
        case 2: return g_CoreState.inputState.basicEnabled[kSwitchDown2] != 0;
        case 4: return g_CoreState.inputState.basicEnabled[kSwitchLeft2] != 0;
        case 6: return g_CoreState.inputState.basicEnabled[kSwitchRight2] != 0;
        case 8: return g_CoreState.inputState.basicEnabled[kSwitchUp2] != 0;
        default: return false;
    }
}

// The range test also guards the index: a trigger outside 0-4 matches nothing.
bool Allowed(const uint8_t allowed[5], int trigger) { return trigger >= 0 && trigger < 5 && allowed[trigger] != 0; }

// Starts a map event found by one of the hero's checks.
void Start(Game_Event& e) {
    // The hero's checks report a match even when this leaves the flag clear, as for an event
    // without commands or one that is being erased.
    if (!e.commands.empty() && e.eraseFrames == -1) e.startFlag = 1;
}

// `ht` adds the row above for a tall hero, `a` the row below for one between rows, and a tall
// event also counts in the row above its own. With y 10, a tall hero and no widening, event rows 9
// and 10 match, and row 11 too if the event is tall.
bool VerticalMatch(const Game_Event& e, int32_t y, int32_t eY, int ht, int a) {
    return e.y >= y - eY - ht && e.y <= y + eY + a + (e.tall ? 1 : 0);
}

// A prepared transition freezes the picture; it holds the hero only when it was asked to hold
// (the transition settings' wait flag, or a transfer that holds events and the player).
bool TransitionHoldsHero() {
    const TransitionState& t = g_CoreState.runtime.transition;
    return t.prepared != 0 && (t.option != 0 || t.capturePending != 0);
}

}  // namespace

Game_Player::Game_Player() {
    ApplySystemSettings();
    graphicName.clear();
    isPlayer = 1;
    slideAlongWalls = 1;
    shadowIndex.assign(1, static_cast<uint8_t>(g_CoreState.systemState.heroShadowIndex & 0xFF));
    loadedShadowIndex = -1;
    route.moves.clear();
    followers.resize(kFollowerCount);
    for (int i = 0; i < kFollowerCount; ++i) {
        Game_Character& f = followers[static_cast<size_t>(i)];
        f.id = -3 - i;
        f.through = 1;
        f.isFollower = 1;
    }
}

bool Game_Player::InputAllowed() const {
    // UpdateOffGridFlag is not const, hence the cast; the hero object itself must therefore not be
    // declared const.
    Game_Player& self = const_cast<Game_Player&>(*this);
    return !self.UpdateOffGridFlag() && !MainInterpreterBusy() && !routeActive && !g_CoreState.runtime.windowOpen &&
           !TransitionHoldsHero();
}

void Game_Player::TryStep(int dir) {
    // The touch test comes first because a step changes x and y, after which the same sum would
    // name the cell beyond. It does not depend on the step succeeding, so walking against a solid
    // event can start it.
    CheckEventTouchAt(x + StepDeltaX(dir, stepSize), y + StepDeltaY(dir, stepSize), 0);
    StepInDirection(dir, !directionFixed);
}

void Game_Player::InputStep() {
    const int count = GameOption(2);
    if (count == 4) {
        const int d = g_CoreState.inputState.direction4;
        if ((d == 2 || d == 4 || d == 6 || d == 8) && KeyEnabled(d)) TryStep(d);
        return;
    }
    if (count != 8) return;
    const int d = g_CoreState.inputState.direction8;
    if (d == 2 || d == 4 || d == 6 || d == 8) {
        if (KeyEnabled(d)) TryStep(d);
        return;
    }
    if (d != 1 && d != 3 && d != 7 && d != 9) return;
    // A diagonal splits into its keypad parts: 7 is 8 and 4. With one of the two disabled the hero
    // goes straight along the other; with both disabled nothing happens.
    const int v = d <= 3 ? 2 : 8;
    const int h = (d == 1 || d == 7) ? 4 : 6;
    if (KeyEnabled(v) && KeyEnabled(h)) {
        TryStep(d);
    } else if (KeyEnabled(v)) {
        TryStep(v);
    } else if (KeyEnabled(h)) {
        TryStep(h);
    }
}

// Scrolls the view by the hero's drawn movement (dx, dy), but not before the hero is past the
// centre line on the side being walked toward. Walking back toward the centre leaves the view
// still.
void Game_Player::FollowView(int32_t dx, int32_t dy) {
    CurrentMap& map = g_WorldState.currentMap;
    const int64_t w4 = int64_t{map.GetWidth()} * g_TileSize * 4, h4 = int64_t{map.GetHeight()} * g_TileSize * 4;
    // The line is half of screen minus tile, times 4 for quarter pixels, hence times 2: a
    // 640-pixel screen with 32-pixel tiles gives 1216, or 304 pixels. One pixel of camera offset
    // moves it by 4.
    const int64_t tx = (int64_t{GameScreenWidth()} + 2 * g_CoreState.systemState.cameraOffsetX - g_TileSize) * 2;
    const int64_t ty = (int64_t{GameScreenHeight()} + 2 * g_CoreState.systemState.cameraOffsetY - g_TileSize) * 2;
    int64_t px = 4 * (int64_t{realX} / 4 - map.viewX / 4), py = 4 * (int64_t{realY} / 4 - map.viewY / 4);
    // On a looping map the view can lie past the hero. The smallest number of map widths that
    // lifts the distance to 0 or more is added: with w4 2560, -100 becomes 2460.
    if (map.loopHorizontal && w4 > 0 && px < 0) px += (-px + w4 - 1) / w4 * w4;
    if (map.loopVertical && h4 > 0 && py < 0) py += (-py + h4 - 1) / h4 * h4;
    // A map smaller than the screen gives 0, which pins the view to the origin unless the map
    // loops.
    const int64_t maxX = std::max<int64_t>(0, (int64_t{map.GetWidth()} * g_TileSize - GameScreenWidth()) * 4);
    const int64_t maxY = std::max<int64_t>(0, (int64_t{map.GetHeight()} * g_TileSize - GameScreenHeight()) * 4);
    auto store = [](int32_t& view, int64_t v) {
        view = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    if (dy > 0 && py > ty) {
        const int64_t v = int64_t{map.viewY} + dy;
        store(map.viewY, map.loopVertical ? v : std::clamp<int64_t>(v, 0, maxY));
    }
    if (dx < 0 && px < tx) {
        const int64_t v = int64_t{map.viewX} + dx;
        // C++ % keeps the sign, so the second modulo is needed to land in 0 to w4 - 1: -100 % 2560
        // is -100, and adding 2560 gives 2460. Rightward the sum may run past the map's width
        // until WrapOnLoopingMap takes it back.
        store(map.viewX, map.loopHorizontal && w4 > 0 ? ((v % w4) + w4) % w4 : std::max<int64_t>(v, 0));
    }
    if (dx > 0 && px > tx) {
        const int64_t v = int64_t{map.viewX} + dx;
        store(map.viewX, map.loopHorizontal ? v : std::clamp<int64_t>(v, 0, maxX));
    }
    if (dy < 0 && py < ty) {
        const int64_t v = int64_t{map.viewY} + dy;
        store(map.viewY, map.loopVertical && h4 > 0 ? ((v % h4) + h4) % h4 : std::max<int64_t>(v, 0));
    }
}

void Game_Player::WrapOnLoopingMap() {
    CurrentMap& map = g_WorldState.currentMap;
    const int32_t w2 = 2 * map.GetWidth(), h2 = 2 * map.GetHeight();
    const int32_t cell = CellQuarterPixels();
    const int32_t w4 = w2 * cell, h4 = h2 * cell;
    // The hero wraps once the drawn position has reached the cell, so a step across the edge is
    // finished first.
    if (map.loopHorizontal && w2 > 0 && (x < 0 || x >= w2) && realX == x * cell) {
        const int32_t wrapped = WrapInto(x, w2);
        if (g_CoreState.systemState.scrollLock) {
            realX = wrapped * cell;
        } else {
            // Hero and view move by the same whole map widths, which keeps the hero's place on the
            // screen. With w2 40, x 40 wraps to 0 and turns is -1. Under scroll lock the view
            // stays where it is.
            const int32_t turns = (wrapped - x) / w2;
            realX += turns * w4;
            map.viewX += turns * w4;
        }
        SetCell(wrapped, y);
    }
    if (map.loopVertical && h2 > 0 && (y < 0 || y >= h2) && realY == y * cell) {
        const int32_t wrapped = WrapInto(y, h2);
        if (g_CoreState.systemState.scrollLock) {
            realY = wrapped * cell;
        } else {
            const int32_t turns = (wrapped - y) / h2;
            realY += turns * h4;
            map.viewY += turns * h4;
        }
        SetCell(x, wrapped);
    }
}

void Game_Player::Update(int takeInput, int advance) {
    // Taken before input and movement, so the trigger test below still knows that the hero was
    // between cells when the call began.
    const bool wasMoving = UpdateOffGridFlag();
    const int32_t oldX = x, oldY = y;
    if (takeInput && InputAllowed()) InputStep();
    if (advance) {
        if (g_CoreState.systemState.heroShadowIndex != loadedShadowIndex)
            shadowIndex[0] = static_cast<uint8_t>(g_CoreState.systemState.heroShadowIndex & 0xFF);
        // Kept from before UpdateMovement so that FollowView gets this frame's movement alone.
        // FollowView must also come before WrapOnLoopingMap, which can shift realX by a whole map
        // width.
        const int32_t rx = realX, ry = realY;
        // Compared here, ahead of the wrap, so that a jump to the other edge does not count as a
        // step. The flag stays set until a trigger test uses it, which may be several frames
        // later.
        if (x != oldX || y != oldY) cellChanged = 1;
        UpdateMovement();
        pixelHistoryPushed = 0;
        if (pixelDoneX != 0 || pixelDoneY != 0) {
            pixelHistoryX.insert(pixelHistoryX.begin(), pixelDoneX);
            pixelHistoryY.insert(pixelHistoryY.begin(), pixelDoneY);
            pixelHistoryPushed = 1;
        }
        UpdateFollowers();
        if (!g_CoreState.systemState.scrollLock) FollowView(realX - rx, realY - ry);
        WrapOnLoopingMap();
        const int64_t wait = int64_t{moveFrequency} * moveFrequency * 20;
        if ((g_CoreState.systemState.moveDuringEvents || !MainInterpreterBusy()) && stopCount > wait && moveType == 1)
            UpdateMoveRoute();
        if (routeActive) UpdateMoveRoute();
        if (pixelRequestX != 0 || pixelRequestY != 0) {
            const int32_t a = pixelOffsetX >= 1 ? 1 : 0, b = pixelOffsetY >= 1 ? 1 : 0;
            const int sx = (pixelRequestX > 0) - (pixelRequestX < 0), sy = (pixelRequestY > 0) - (pixelRequestY < 0);
            // Moving left from x 10 the front cell is 9, but still 10 while pixelOffsetX is 1 or
            // more, because the hero's left edge is then inside its own cell. The signs also pick
            // the keypad direction: sx -1 with sy 0 reads 4.
            const int32_t cx = sx > 0 ? x + 1 : sx < 0 ? x - 1 + a : x;
            const int32_t cy = sy > 0 ? y + 1 : sy < 0 ? y - 1 + b : y;
            static constexpr int kKinds[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
            CheckEventTouchAt(cx, cy, kKinds[sy + 1][sx + 1]);
            FaceVector(pixelRequestX, pixelRequestY);
        }
        // Skipped while the hero is between cells, unless a pixel move has crossed into a new one.
        // Event touch is allowed in each such test; hero touch needs movement, so standing still
        // on an event does not keep starting it.
        if (!(UpdateOffGridFlag() && cellCrossed == 0)) {
            uint8_t allowed[5] = {0, 0, 0, 0, 1};
            if (wasMoving || cellChanged || cellCrossed) {
                allowed[3] = 1;
                cellChanged = 0;
            }
            CheckTriggersHere(allowed);
        }
        pixelMoved = cellCrossed = 0;
        pixelRequestX = pixelRequestY = 0;
        pixelDoneX = pixelDoneY = 0;
    }
    // InputAllowed is asked again because a step or route begun above may have changed the answer.
    // The hero's own cell is checked first and the cell ahead after it, whatever the first check
    // found.
    if (takeInput && InputAllowed() && g_CoreState.inputState.basicEnabled[kSwitchDecide2] &&
        g_CoreState.inputState.decidePressed) {
        const uint8_t action[5] = {1, 0, 0, 0, 0};
        CheckTriggersHere(action);
        CheckActionTrigger(action);
    }
}

void Game_Player::PushMoveHistory(int32_t direction) {
    // In a formation move one direction serves all followers and the history is left alone, so the
    // recorded trail is still there afterwards.
    if (formationMove) {
        formationDirection = direction;
    } else {
        moveHistory.insert(moveHistory.begin(), direction);
    }
    stepped = 1;
}

void Game_Player::GatherFollowers() {
    for (Game_Character& f : followers) {
        f.x = x, f.y = y;
        f.realX = realX, f.realY = realY;
        f.pixelOffsetX = pixelOffsetX, f.pixelOffsetY = pixelOffsetY;
    }
    // A zero means no step, so a follower stays put until the hero's new steps have moved back to
    // its place in the history. Empty pixel histories have the same effect.
    moveHistory.assign(kMoveHistoryKept, 0);
    pixelHistoryX.clear();
    pixelHistoryY.clear();
}

void Game_Player::UpdateFollowers() {
    const bool enabled = g_CoreState.systemState.followersShown != 0;
    const int32_t s = g_CoreState.systemState.followerSpacing;
    const int32_t w2 = 2 * g_WorldState.currentMap.GetWidth(), h2 = 2 * g_WorldState.currentMap.GetHeight();
    const int32_t cell = CellQuarterPixels();
    for (size_t i = 0; i < followers.size(); ++i) {
        Game_Character& f = followers[i];
        const int64_t k = static_cast<int64_t>(i) + 1;
        if (enabled) f.speed = speed;
        const int32_t v = i < g_CoreState.systemState.followerShadowIndices.size()
                              ? g_CoreState.systemState.followerShadowIndices[i]
                              : -1;
        // -1, also used for a follower beyond the list, shares the hero's shadow; -2 and below
        // give 255, no shadow.
        f.shadowIndex[0] = v == -1   ? static_cast<uint8_t>(g_CoreState.systemState.heroShadowIndex & 0xFF)
                           : v <= -2 ? 255
                                     : static_cast<uint8_t>(v & 0xFF);
        if (enabled && stepped) {
            int32_t d = 0;
            // Entry 0 is the hero's newest step. With spacing 2 the first follower replays entry 2
            // and the second entry 4.
            const int64_t at = std::max<int64_t>(1, s) * k;
            if (formationMove) {
                d = formationDirection;
            } else if (static_cast<int64_t>(moveHistory.size()) > at) {
                d = moveHistory[static_cast<size_t>(at)];
            }
            f.StepInDirection(d, true);
        }
        if (enabled && pixelHistoryPushed) {
            int32_t dx = 0, dy = 0;
            // Pixel moves are spaced three entries per unit: spacing 2 puts the followers at
            // entries 6, 12, 18 and so on. The trim below begins above 18 * 2 = 36 entries, past
            // the 30 that a fifth follower reads.
            const int64_t at = std::max<int64_t>(1, 3 * int64_t{s}) * k;
            if (static_cast<int64_t>(pixelHistoryX.size()) > at) {
                dx = pixelHistoryX[static_cast<size_t>(at)], dy = pixelHistoryY[static_cast<size_t>(at)];
            } else if (formationMove && pixelHistoryX.size() > 1) {
                dx = pixelHistoryX[0], dy = pixelHistoryY[0];
            }
            if (dx != 0 || dy != 0) {
                f.MoveByPixels(dx, dy);
                f.FaceVector(dx, dy);
            }
        }
        f.UpdateMovement();
        // A follower wraps by itself once it is drawn on its cell, so it can be at the opposite
        // edge from the hero for a while.
        if (g_WorldState.currentMap.loopHorizontal && w2 > 0 && (f.x < 0 || f.x >= w2) && f.realX == f.x * cell) {
            f.x = WrapInto(f.x, w2);
            f.realX = f.x * cell;
        }
        if (g_WorldState.currentMap.loopVertical && h2 > 0 && (f.y < 0 || f.y >= h2) && f.realY == f.y * cell) {
            f.y = WrapInto(f.y, h2);
            f.realY = f.y * cell;
        }
    }
    // One entry leaves for the step that was added, which keeps the length steady. A formation
    // move added none, so none is removed.
    if (stepped && !formationMove && !moveHistory.empty()) moveHistory.pop_back();
    // Several grid steps in one frame (routes without waiting) must not grow the history.
    if (moveHistory.size() > kMoveHistoryKept) moveHistory.resize(kMoveHistoryKept);
    if (pixelHistoryPushed && !formationMove && static_cast<int64_t>(pixelHistoryX.size()) > 18 * int64_t{s} &&
        !pixelHistoryX.empty()) {
        pixelHistoryX.pop_back();
        pixelHistoryY.pop_back();
    }
    stepped = 0;
    pixelHistoryPushed = 0;
}

bool Game_Player::CheckEventTouchAt(int32_t cellX, int32_t cellY, int dirKind) {
    if (MainInterpreterBusy()) return false;
    const int ht = tall ? 1 : 0;
    // A hero moving sideways between two rows covers both, so the row below counts as well; moving
    // up or down between two columns adds the one to the right. Other values of dirKind add
    // nothing.
    const int a = (dirKind == 4 || dirKind == 6) && pixelOffsetY >= 1 ? 1 : 0;
    const int b = (dirKind == 2 || dirKind == 8) && pixelOffsetX >= 1 ? 1 : 0;
    bool started = false;
    for (Game_Event& e : g_WorldState.currentMap.events) {
        if (e.trigger != 3 && e.trigger != 4) continue;
        const int32_t eX = e.Widening(1), eY = e.Widening(2);
        if (!VerticalMatch(e, cellY, eY, ht, a)) continue;
        if (e.x < cellX - eX - 1 || e.x > cellX + 1 + eX + b) continue;
        // Events the hero can stand on are left to CheckTriggersHere, which tests the hero's own
        // cell.
        if (e.jumpFrames > 0 || e.IsOverlappable()) continue;
        Start(e);
        started = true;
    }
    return started;
}

bool Game_Player::CheckTriggersHere(const uint8_t allowed[5]) {
    if (MainInterpreterBusy()) return false;
    const int ht = tall ? 1 : 0;
    bool started = false;
    for (Game_Event& e : g_WorldState.currentMap.events) {
        if (!Allowed(allowed, e.trigger)) continue;
        const int32_t eX = e.Widening(1), eY = e.Widening(2);
        if (!VerticalMatch(e, y, eY, ht, 0)) continue;
        // Without widening, a hero at x 10 matches event-touch events at 9 to 11, but events of
        // the other triggers at 10 alone.
        const int32_t reach = e.trigger == 4 ? 1 : 0;
        if (e.x < x - eX - reach || e.x > x + eX + reach) continue;
        if (e.jumpFrames > 0) continue;
        Start(e);
        started = true;
    }
    return started;
}

bool Game_Player::CheckActionTrigger(const uint8_t allowed[5]) {
    if (MainInterpreterBusy()) return false;
    const int d = direction;
    int32_t fx = x + ((d == 3 || d == 6 || d == 9) ? stepSize : (d == 1 || d == 4 || d == 7) ? -stepSize : 0);
    int32_t fy = y;
    if (d >= 1 && d <= 3) fy = y + stepSize;
    // A tall hero also fills the row above, so facing up has to reach two cells even when a step
    // is one.
    if (d >= 7 && d <= 9) fy = tall ? y - 2 : y - stepSize;
    if ((d == 1 || d == 4 || d == 7) && pixelOffsetX >= 1) ++fx;
    if (d >= 7 && pixelOffsetY >= 1) ++fy;
    const int32_t w2 = 2 * g_WorldState.currentMap.GetWidth(), h2 = 2 * g_WorldState.currentMap.GetHeight();
    if (g_WorldState.currentMap.loopHorizontal) {
        if (fx >= w2 - 1) fx = fx + 1 - w2;
        else if (fx <= -1) fx += w2;
    }
    if (g_WorldState.currentMap.loopVertical) {
        if (fy >= h2 - 1) fy = fy + 1 - h2;
        else if (fy <= -1) fy += h2;
    }
    const int ht = (d == 4 || d == 5 || d == 6) && tall ? 1 : 0;
    const int a = (d == 4 || d == 6) && pixelOffsetY >= 1 ? 1 : 0;
    const int b = (d == 2 || d == 8) && pixelOffsetX >= 1 ? 1 : 0;
    // The search ends at the first match, so one key press starts at most one event ahead, while
    // the touch checks go through all events.
    auto search = [&](int32_t cx, int32_t cy, int h, int va, int hb) {
        for (Game_Event& e : g_WorldState.currentMap.events) {
            if (!Allowed(allowed, e.trigger)) continue;
            const int32_t eX = e.Widening(1), eY = e.Widening(2);
            if (!VerticalMatch(e, cy, eY, h, va)) continue;
            if (e.x < cx - eX - 1 || e.x > cx + 1 + eX + hb) continue;
            if (e.jumpFrames > 0 || e.IsOverlappable()) continue;
            Start(e);
            return true;
        }
        return false;
    };
    if (search(fx, fy, ht, a, b)) return true;
    if (!g_WorldState.currentMap.IsCounterAt(fx, fy)) return false;
    // A counter passes the action on by one whole tile in the facing direction, whatever stepSize
    // is. The second search uses no extra rows or columns, and a second counter behind the first
    // is not looked for.
    const int32_t fx2 = fx + ((d == 3 || d == 6 || d == 9) ? 2 : (d == 1 || d == 4 || d == 7) ? -2 : 0);
    const int32_t fy2 = fy + ((d >= 1 && d <= 3) ? 2 : (d >= 7 && d <= 9) ? -2 : 0);
    return search(fx2, fy2, 0, 0, 0);
}

// Drops the pause count, a jump and the pixel work in progress, but keeps position, direction,
// route and the follower histories. The pattern goes back to its base if either hold flag is set.
void Game_Player::ResetStepState() {
    if (patternHold1 || patternHold2) pattern = basePattern;
    stopCount = 0;
    jumpFrames = 0;
    pixelMoved = cellCrossed = 0;
    pixelRequestX = pixelRequestY = pixelDoneX = pixelDoneY = 0;
    stepped = 0;
    cellChanged = 0;
}
