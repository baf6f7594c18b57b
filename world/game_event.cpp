/*
 * Runs a map event: picks the page whose conditions hold, copies that page's look, route, trigger
 * and commands into the event, and advances its fade, movement, touch tests and parallel commands
 * in Update. activePage is the page whose commands are in force, appliedPage the one whose
 * appearance shows; Refresh compares a new choice with both and leaves the change to SwitchPage.
 * Triggers raise startFlag instead of running commands, except that a parallel page owns an
 * interpreter. While eraseFrames is not -1, neither happens.
 */
#include "world/game_event.h"

#include <algorithm>

#include "core/core_state.h"
#include "core/game_random.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/event_page_condition.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"

namespace {

bool Bit(uint8_t bits, int n) { return ((bits >> n) & 1) != 0; }

// The command list is left to RunOwnInterpreter, which starts one whenever it finds none.
EventInterpreter ParallelInterpreter() {
    EventInterpreter context;
    context.isMain = 0;
    context.callDepth = 0;
    context.stringInputHandle = 0;
    context.Clear();
    context.parallelFlag = 1;
    return context;
}

}  // namespace

Game_Event::Game_Event(int32_t owner, MapEventDef def) {
    mapId = owner;
    definition = std::move(def);
    id = definition.eventId;
    erased = 0;
    startFlag = 0;
    through = 1;
    activePage = appliedPage = -1;
    trigger = 0;
    eraseRemaining = eraseFrames = -1;
    PreparePageConditions();
    MoveTo(definition.x, definition.y, 0);
    if (!definition.pages.empty()) {
        // When no page holds, SearchPage gives -1 and the two offset bits are taken from page 0.
        const size_t chosen = static_cast<size_t>(std::max(0, SearchPage()));
        const uint8_t options = definition.pages[chosen].route.settings[4];
        // Half a tile up or left of the cell it was placed on, which lies inside the map even
        // where the data's position did not.
        if (Bit(options, 6)) {
            SetCell(x, y - 1);
            // y is already the new cell here, so the drawn position matches it: with 32-pixel
            // tiles, y 10 becomes 9 and realY 576.
            realY = y * CellQuarterPixels();
        }
        if (Bit(options, 7)) {
            SetCell(x - 1, y);
            realX = x * CellQuarterPixels();
        }
    }
    // Both page numbers are still -1, so a page that holds counts as a change and is applied in
    // full; with none, the event stays through and without commands.
    Refresh(0);
}

int Game_Event::Widening(int which) const {
    if (activePage < 0 || static_cast<size_t>(activePage) >= definition.pages.size()) return 0;
    const ExtraBytes& bytes = definition.pages[static_cast<size_t>(activePage)].extraBytes;
    return bytes.size() >= 3 ? bytes[static_cast<size_t>(which)] : 0;
}

// Copies the look and route of page `result`, which must be a valid index. Trigger and commands
// are left to SwitchPage, so that mode 1 of Refresh can change the look alone.
void Game_Event::ApplyPage(int result) {
    appliedPage = result;
    const EventPage& p = definition.pages[static_cast<size_t>(result)];
    const uint8_t options = p.route.settings[4];
    tileGraphic = p.graphicNumber;
    if (!g_KeepEventAppearance) {
        SetGraphic(p.graphicFile);
        walkAnimation = Bit(options, 1);
        stepAnimation = Bit(options, 0);
        opacity = p.opacity;
        blendMode = p.blendMode;
        moveType = p.route.settings[0];
        speed = p.route.settings[2];
        moveFrequency = p.route.settings[3];
        animSpeed = p.route.settings[1];
    }
    if (g_GameInfo.DataVersion() >= kDataVersion3_17) {
        // The old facing has to be compared before the next line overwrites it.
        if (direction != p.direction) savedDirection = 0;
        direction = pageDirection = p.direction;
        pattern = basePattern = p.pattern;
    } else {
        // Older data compares with the last page's direction, not the current one: an event that
        // turned from 2 to 6 keeps facing 6 when the next page also says 2. The pattern follows
        // the same rule.
        if (p.direction != pageDirection) {
            direction = pageDirection = p.direction;
            savedDirection = 0;
        }
        if (p.pattern != basePattern) pattern = basePattern = p.pattern;
    }
    if (routeActive) {
        // A forced route is not displaced; the page's own route waits here, set to begin at its
        // first move.
        savedRoute = p.route;
        savedRouteIndex = 0;
    } else {
        route = p.route;
        routeIndex = 0;
        routeActive = 0;
        // A refresh can come from inside a running event, so the three running values are kept,
        // pointed at this event for the variable check, and then put back.
        const int keptEvent = g_CoreState.runningMapEventId, keptCommon = g_CoreState.runningCommonEventId,
                  keptLine = g_CoreState.runningLine;
        g_CoreState.runningMapEventId = id, g_CoreState.runningCommonEventId = -1, g_CoreState.runningLine = -1;
        CheckRouteVariables();
        g_CoreState.runningMapEventId = keptEvent, g_CoreState.runningCommonEventId = keptCommon,
        g_CoreState.runningLine = keptLine;
    }
    eraseRemaining = eraseFrames = -1;
    tall = Bit(options, 5);
    directionFixed = Bit(options, 2);
    through = Bit(options, 3);
    drawOnTop = Bit(options, 4);
    shadowIndex.assign(p.extraBytes.begin(), p.extraBytes.end());
    // Entry 0 is the shadow number, so the list must not stay empty.
    if (shadowIndex.empty()) shadowIndex.push_back(0);
    stepSize = GameOption(8) == 1 ? 2 : 1;
}

int Game_Event::SearchPage() {
    // A save record may give the event another ID: its self references follow it. A page list
    // replaced by another size is never read through the old table.
    if (pageConditions.eventId != id || pageConditions.PageCount() != definition.pages.size()) PreparePageConditions();
    return pageConditions.HighestHoldingPage();
}

void Game_Event::Refresh(int mode) {
    int result = erased ? -1 : SearchPage();
    if (mode == 1) {
        // The appearance follows the pages; what runs stays as it is.
        if (result >= 0 && result != appliedPage) ApplyPage(result);
        return;
    }
    // An erased event has no page, even while the fade's count still stands.
    if (g_GameInfo.DataVersion() >= kDataVersion3_23 && eraseRemaining >= 0 && !erased) {
        // During the fade newer data holds the active page whatever the conditions say, so the
        // commands do not change; an appearance that mode 1 took from another page goes back to
        // the active one.
        result = activePage;
        if (result == appliedPage) return;
    } else if (result == activePage && result == appliedPage) {
        return;
    }
    SwitchPage(result);
}

void Game_Event::SwitchPage(int result) {
    bool changed = false;
    if (result != activePage) {
        startFlag = 0;
        activePage = result;
        if (result < 0) {
            appliedPage = -1;
            tileGraphic = -1;
            SetGraphic("");
            overlayGraphics.clear();
            // The list is already empty; the call matters for the overlaysChanged flag. Slot 0 is
            // clamped to 1 and the empty entry is dropped again.
            SetOverlayGraphic("", 0);
            through = 1;
            moveType = 0;
            trigger = 0;
            commands.clear();
            if (running) {
                dropInterpreter = 1;
            } else {
                interpreters.clear();
            }
            return;
        }
        page = definition.pages[static_cast<size_t>(result)];
        changed = true;
    }
    if (result != appliedPage) ApplyPage(result);
    // Here just the appearance differed: trigger, commands and interpreter belong to the page that
    // is still active.
    if (!changed) return;
    trigger = page.startTrigger;
    commands = page.commands;
    if (running) {
        // The running interpreter is dropped after its run returns.
        dropInterpreter = 1;
    } else {
        interpreters.clear();
        if (trigger == 2) interpreters.push_back(ParallelInterpreter());
    }
    // The hero may already stand here when the page appears, so an event-touch page is tested at
    // once.
    if (trigger == 4 && !MainInterpreterBusy()) OverlapTest();
    if (trigger == 1 && !commands.empty() && eraseFrames == -1) startFlag = 1;
}

// OverlapTest requires this to be true and CheckTouchAt requires it to be false, so one state of
// an event cannot start it through both.
bool Game_Event::IsOverlappable() {
    const bool noGraphic = tileGraphic == -1 && graphicName.empty();
    return (noGraphic || through) && g_WorldState.currentMap.IsPassable(x, y, 0, 1 + GameOption(8), 0);
}

bool Game_Event::OverlapTest() {
    const int32_t px = g_WorldState.player.x, py = g_WorldState.player.y, t = g_WorldState.player.tall ? 1 : 0;
    const int32_t e1 = Widening(1), e2 = Widening(2);
    if (y - e2 - t > py || py - (tall ? 0 : t) > y + e2) return false;
    // A tile is two cells wide, so one cell to either side still overlaps: an event at x 10
    // accepts hero x 9 to 11, and with widening 2 it accepts 7 to 13.
    if (x - e1 - 1 > px || px > x + e1 + 1) return false;
    if (jumpFrames > 0 || !IsOverlappable() || commands.empty() || eraseFrames != -1) return false;
    startFlag = 1;
    return true;
}

void Game_Event::CheckTouchAt(int32_t cellX, int32_t cellY) {
    if (MainInterpreterBusy() || g_WorldState.currentMap.mapData.FindEventIndex(id) < 0) return;
    const int32_t px = g_WorldState.player.x, py = g_WorldState.player.y, t = g_WorldState.player.tall ? 1 : 0;
    const int32_t e1 = Widening(1), e2 = Widening(2);
    if (cellY - e2 - t > py || py > cellY + e2 + t || trigger != 4) return;
    if (cellX - e1 - 1 > px || px > cellX + e1 + 1) return;
    if (jumpFrames > 0 || IsOverlappable() || commands.empty() || eraseFrames != -1) return;
    startFlag = 1;
}

void Game_Event::CheckTriggers() {
    if (trigger == 4 && !MainInterpreterBusy()) OverlapTest();
    if (trigger == 1 && !commands.empty() && eraseFrames == -1) startFlag = 1;
}

void Game_Event::StepEvent(int dir, bool turnFirst) {
    // Without widening, a touch needs a blocked way. A widened event reaches past the cell ahead,
    // so it is tested even when the way is free. The step is tried in both cases.
    if (!CanPass(x, y, dir) || Widening(1) != 0 || Widening(2) != 0) {
        CheckTouchAt(x + StepDeltaX(dir, stepSize), y + StepDeltaY(dir, stepSize));
    }
    StepInDirection(dir, turnFirst);
}

void Game_Event::UpdateErase() {
    if (eraseFrames == -1 || erased) return;
    if (eraseRemaining <= 0) {
        // The graphic setters ignore an erased event, so the images are cleared before `erased` is
        // set. Refresh then finds no page and drops trigger and commands.
        SetGraphic("");
        overlayGraphics.clear();
        SetOverlayGraphic("", 0);
        erased = 1;
        Refresh(0);
    }
    eraseRemaining -= FrameStep();
    // With a start opacity of 255 and 60 frames, 30 remaining give 255 * 30 / 60 = 127. The limits
    // hold a negative count at 0 and keep a zero length from dividing by zero.
    const int64_t fade = int64_t{eraseStartOpacity} * std::max(0, eraseRemaining) / std::max(1, eraseFrames);
    opacity = static_cast<int16_t>(std::clamp<int64_t>(fade, 0, 255));
}

void Game_Event::RunOwnInterpreter() {
    if (interpreters.empty() || eraseFrames != -1) return;
    EventInterpreter& context = interpreters.front();
    // No list is running, so the commands start again from the top; a parallel page repeats this
    // way for as long as it stays active.
    if (context.list == nullptr) {
        context.Clear();
        // The interpreter runs its own copy: a copied or moved event never runs its source's list.
        context.ownList = commands;
        context.StartList(&context.ownList);
        context.mapId = g_WorldState.currentMap.mapId;
        context.eventId = definition.eventId;
        context.commonId = -1;
    }
    running = 1;
    context.Run();
    running = 0;
    if (dropInterpreter) {
        dropInterpreter = 0;
        // `context` refers into this vector and must not be used after the clear. The page now
        // active decides whether a new interpreter is made, which first runs in the next Update.
        interpreters.clear();
        if (trigger == 2 && activePage >= 0) interpreters.push_back(ParallelInterpreter());
    }
}

void Game_Event::Update() {
    UpdateErase();
    UpdateMovement();
    // The pause grows with the square of moveFrequency: 3 waits until stopCount passes 180, 6
    // until it passes 720.
    const int64_t wait = int64_t{moveFrequency} * moveFrequency * 20;
    if ((g_CoreState.systemState.moveDuringEvents || !MainInterpreterBusy()) && stopCount > wait) {
        if (moveType == 1) {
            StepCustomRoute();
        } else if (moveType == 2) {
            const int r = GameRandom(kGameRandomNext) % 6;
            if (r <= 3) {
                MoveRandom();
            } else if (r == 4) {
                MoveForward();
            } else {
                stopCount = 0;
            }
        } else if (moveType == 3) {
            const int32_t dx = LoopDifference(x - g_WorldState.player.x, 2 * g_WorldState.currentMap.GetWidth(),
                                              g_WorldState.currentMap.loopHorizontal);
            const int32_t dy = LoopDifference(y - g_WorldState.player.y, 2 * g_WorldState.currentMap.GetHeight(),
                                              g_WorldState.currentMap.loopVertical);
            // The distance is the sum of both axes in half tiles: from 20 on, which is ten tiles,
            // the event wanders instead of approaching.
            if (std::abs(int64_t{dx}) + std::abs(int64_t{dy}) >= 20) {
                MoveRandom();
            } else {
                const int r = GameRandom(kGameRandomNext) % 6;
                if (r <= 3) {
                    MoveTowardPlayer();
                } else if (r == 4) {
                    MoveRandom();
                } else {
                    MoveForward();
                }
            }
        }
    }
    if (pixelRequestX != 0 && pixelRequestY != 0) {
        const int32_t cx = pixelRequestX > 0 ? x + 1 : x - 1 + (pixelOffsetX >= 1 ? 1 : 0);
        const int32_t cy = pixelRequestY > 0 ? y + 1 : y - 1 + (pixelOffsetY >= 1 ? 1 : 0);
        CheckTouchAt(cx, cy);
    }
    const int32_t w2 = 2 * g_WorldState.currentMap.GetWidth(), h2 = 2 * g_WorldState.currentMap.GetHeight();
    const int32_t cell = CellQuarterPixels();
    // The wrap need not wait for the step to end: cell and drawn position shift by the same
    // amount, so the distance left to cover is kept. With 32-pixel tiles and w2 40, x -1 and realX
    // -32 become 39 and 2528, still 32 from the cell's 2496.
    if (g_WorldState.currentMap.loopHorizontal && w2 > 0 &&
        ((x < 0 && realX >= int64_t{x} * cell) || (x >= w2 && realX <= int64_t{x} * cell))) {
        const int32_t wrapped = WrapInto(x, w2);
        // This needs the old x; after SetCell the difference would be 0.
        realX = static_cast<int32_t>(realX + int64_t{wrapped - x} * cell);
        SetCell(wrapped, y);
    }
    if (g_WorldState.currentMap.loopVertical && h2 > 0 &&
        ((y < 0 && realY >= int64_t{y} * cell) || (y >= h2 && realY <= int64_t{y} * cell))) {
        const int32_t wrapped = WrapInto(y, h2);
        realY = static_cast<int32_t>(realY + int64_t{wrapped - y} * cell);
        SetCell(x, wrapped);
    }
    // Triggers are tested after the wrap, and before the event's own commands can move it or
    // change its page.
    CheckTriggers();
    RunOwnInterpreter();
    pixelMoved = cellCrossed = 0;
    pixelRequestX = pixelRequestY = 0;
    pixelDoneX = pixelDoneY = 0;
}
