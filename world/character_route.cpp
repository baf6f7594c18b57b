// Move routes: the executor of forced routes (any character) and of a map event's own custom
// route, their argument mapping and the check of their variable references.
#include <algorithm>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_random.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "data/move_codes.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/route_sound.h"
#include "world/world_state.h"

// Receives the resolved sound number of kMovePlaySound. While it is null the command does nothing,
// but the route still advances.
void (*g_RouteSoundPort)(int32_t index) = nullptr;

namespace {

constexpr int32_t kSelfFirst = 1100000, kSelfLast = 1199999;
constexpr int32_t kCommonSelfFirst = 1600000, kCommonSelfLast = 1699999;
constexpr int32_t kInfoFirst = 9190000, kInfoLast = 9199999;
// Bits of route.settings[5]. The first restarts the list at its end; the second lets a move code
// advance without testing whether the character got anywhere.
constexpr uint8_t kRouteRepeat = 0x1;
constexpr uint8_t kRouteSkipBlocked = 0x2;

bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

void RouteError(const wchar_t* message) {
    ShowErrorBox(true, TranslateMessageUtf8(message), DescribeExecutionPoint(), "");
}

// Only the last digit of the reference survives; the rest comes from the character's id. For id
// 12, 1100003 becomes 1000000 + 120 + 3 = 1000123.
int32_t SelfVariable(const Game_Character& c, int32_t v) {
    return static_cast<int32_t>(1000000 + int64_t{c.id} * 10 + v % 10);
}

// Gives an ID in the character property layout, where the last digit is the field: for id 12,
// 9190004 becomes 9100124, its height.
int32_t OwnInformation(const Game_Character& c, int32_t v) {
    return static_cast<int32_t>(9100000 + int64_t{c.id} * 10 + v % 10);
}

// The arguments (bit i: argument i) that a code reads as this character's own self variables
// and information, whichever executor runs it.
unsigned OwnValueArguments(int code) {
    // clang-format off
    switch (code) {
    case kMoveJump: case kMoveTowardCell: return 0x3;
    case kMoveSetVariable: case kMoveSetGraphic: case kMoveSetOpacity: case kMovePlaySound: case kMoveWait:
    case kMoveTowardCharacter: case kMoveAddToVariable: case kMoveSetHeight: return 0x1;
    default: return 0;
    }
    // clang-format on
}

// The command with its arguments mapped for this character.
MoveCommand MapArguments(const Game_Character& c, const MoveCommand& command, bool pageRoute) {
    // The mapping works on a copy, so the stored route keeps its relative references and they are
    // resolved afresh each time a command runs.
    MoveCommand mapped = command;
    const bool party = c.isPlayer || c.isFollower;
    for (int32_t& v : mapped.args) {
        // A page route reports a common self variable while it runs. A forced route gets 0 for it
        // without a message here; CheckRouteVariables holds the message for that case.
        if (pageRoute) {
            if (InRange(v, kSelfFirst, kSelfLast)) {
                v = SelfVariable(c, v);
            } else if (InRange(v, kCommonSelfFirst, kCommonSelfLast)) {
                RouteError(L"[動作指定]ではコモンセルフ変数を利用できません。");
                v = 0;
            }
            continue;
        }
        // The player and followers have no self variables, so such a reference becomes the plain
        // number 0 for them.
        if (InRange(v, kSelfFirst, kSelfLast)) v = party ? 0 : SelfVariable(c, v);
        if (InRange(v, kInfoFirst, kInfoLast)) v = OwnInformation(c, v);
        if (InRange(v, kCommonSelfFirst, kCommonSelfLast)) v = 0;
    }
    // A page route reaches its own information only through the arguments its codes read as
    // such; the second argument of codes 28 and 55 may name its self variable, not its information.
    const unsigned own = OwnValueArguments(command.code);
    for (size_t i = 0; i < mapped.args.size(); ++i) {
        int32_t& v = mapped.args[i];
        // The masks describe two arguments at most, hence the limit on i. For a jump, 0x3 marks
        // both; for a wait, 0x1 marks only argument 0.
        const bool read = i < 2 && (own >> i & 1) != 0;
        // On a page route, 9190002 as the value to assign therefore stays as it is, while the same
        // number as the target ID is mapped to the character's own information.
        const bool assignedValue = i == 1 && (command.code == kMoveSetVariable || command.code == kMoveAddToVariable);
        if ((read || assignedValue) && InRange(v, kSelfFirst, kSelfLast)) v = SelfVariable(c, v);
        if (read && InRange(v, kInfoFirst, kInfoLast)) v = OwnInformation(c, v);
    }
    return mapped;
}

// Arg gives the number as written, Value passes it through GetNumber to resolve a variable
// reference. Use Arg where the number is itself the ID to write to. A missing argument counts as
// 0.
int32_t Arg(const MoveCommand& command, size_t i) { return i < command.args.size() ? command.args[i] : 0; }
int32_t Value(const MoveCommand& command, size_t i) { return g_InterpreterState.variables.GetNumber(Arg(command, i)); }

// process-wide: the test-play follower-speed error is shown once per run of the program.
bool ShowFollowersOnce = true;

}  // namespace

// Runs one command; returns true when the loop goes on with the next command in this call.
// `moved` tells a move code apart, whose advance depends on the move test.
bool Game_Character::RunRouteCommand(const MoveCommand& command, bool pageRoute) {
    // The cast is unchecked, so pageRoute may be true only when this object really is a
    // Game_Event. StepCustomRoute, a Game_Event method, is what passes true through RunRoute.
    Game_Event* event = pageRoute ? static_cast<Game_Event*>(this) : nullptr;
    auto step = [&](int dir, bool turnFirst) {
        if (event) {
            event->StepEvent(dir, turnFirst);
        } else {
            StepInDirection(dir, turnFirst);
        }
    };
    auto advance = [&] { ++routeIndex; };
    // A fixed direction leaves both direction and stopCount alone, yet the command still counts as
    // done. Returning false ends the batch, so a route makes at most one turn per call.
    auto turned = [&](int dir) {
        if (!directionFixed) direction = static_cast<int16_t>(dir), stopCount = 0;
        advance();
        return false;
    };
    const int code = command.code;
    // Indexed by the distance from kMoveDown, so the table must keep the order of the move codes:
    // kMoveDown + 3 gives 8, up.
    static constexpr int kSteps[8] = {2, 4, 6, 8, 1, 3, 7, 9};
    bool isMove = true;
    // clang-format off
    switch (code) {
    case kMoveDown: case kMoveLeft: case kMoveRight: case kMoveUp:
    case kMoveDownLeft: case kMoveDownRight: case kMoveUpLeft: case kMoveUpRight:
        step(kSteps[code - kMoveDown], true);
        break;
    case kFaceDown: return turned(2);
    case kFaceLeft: return turned(4);
    case kFaceRight: return turned(6);
    case kFaceUp: return turned(8);
    case kFaceDownLeft: case kFaceDownRight: case kFaceUpLeft: case kFaceUpRight: {
        static constexpr int kDiagonals[4] = {1, 3, 7, 9};
        FaceDiagonal(kDiagonals[code - kFaceDownLeft]);
        advance();
        return false;
    }
    case kMoveRandom: event ? event->MoveRandom() : MoveRandom(); break;
    case kMoveTowardHero: event ? event->MoveTowardPlayer() : MoveTowardPlayer(); break;
    case kMoveAwayFromHero: MoveAwayFromPlayer(); break;
    case kMoveForward:
        // A direction of 5 or outside 1..9 takes no step but still reaches the move test below, so
        // without the skip bit the route stays on this command.
        if (event) {
            event->MoveForward();
        } else if (direction >= 1 && direction <= 9 && direction != 5) {
            StepInDirection(direction, false);
        }
        break;
    case kMoveBackward: MoveBackward(); break;
    case kMoveJump: Jump(Value(command, 0), Value(command, 1)); break;
    case kTurnRight: TurnRight(), advance(); return false;
    case kTurnLeft: TurnLeft(), advance(); return false;
    case kTurnRightOrLeft:
        (GameRandom(kGameRandomNext) % 2 == 0) ? TurnRight() : TurnLeft();
        advance();
        return false;
    case kFaceRandom: {
        // The order matters: with a count of 4 the draw reaches only the four straight directions
        // at the front, with 8 also the diagonals. Any other option value draws nothing and the
        // route just advances.
        static constexpr int kFacings[8] = {8, 6, 4, 2, 1, 3, 7, 9};
        const int count = GameOption(2);
        if (count == 8 || count == 4) {
            const int facing = kFacings[GameRandom(kGameRandomNext) % count];
            if (facing % 2 == 0) {
                if (!directionFixed) direction = static_cast<int16_t>(facing), stopCount = 0;
            } else {
                FaceDiagonal(facing);
            }
        }
        advance();
        return false;
    }
    case kFaceHero: TurnTowardPlayer(), advance(); return false;
    case kFaceAwayFromHero: TurnAwayFromPlayer(), advance(); return false;
    case kMoveTowardCharacter:
    case kMoveTowardCell: {
        // A false result advances at once and bypasses the move test, so the route does not stay
        // on this command even when the skip bit is clear.
        const bool moved = code == kMoveTowardCharacter ? MoveTowardCharacter(1, Value(command, 0), 0)
                                      : MoveTowardCharacter(0, Value(command, 0), Value(command, 1));
        if (!moved) {
            advance();
            return false;
        }
        break;
    }
    default: isMove = false; break;
    }
    // clang-format on
    if (isMove) {
        // Without the skip bit a move code advances only once the character has left its resting
        // place. A blocked step therefore leaves routeIndex where it is, and the same command is
        // tried again in a later call.
        const bool skip = (route.settings[5] & kRouteSkipBlocked) != 0;
        bool left = false;
        if (!skip) {
            if (pageRoute) {
                left = UpdateOffGridFlag();
            } else {
                // Real positions are in quarter pixels, so the pixel offset is multiplied by 4
                // before it is taken out. If a cell measured 64 quarter pixels, x = 6 with an
                // offset of 3 would rest at 384 + 12 = 396; any other realX means the character is
                // still under way.
                left = realX - 4 * pixelOffsetX != x * CellQuarterPixels() ||
                       realY - 4 * pixelOffsetY != y * CellQuarterPixels();
                offGrid = left ? 1 : 0;
            }
        }
        // A running jump counts as movement even if it lands on the cell it started from. Move
        // codes always end the batch, so the next command waits for another call.
        if (skip || left || jumpFrames > 0) advance();
        return false;
    }
    // The codes from here on take no time: they advance and return true, so several of them can
    // run in one call.
    switch (code) {
        case kMoveSetVariable:
            g_InterpreterState.variables.SetNumber(Arg(command, 0), Value(command, 1));
            g_WorldState.currentMap.refreshPages = 1;
            break;
        // Speed, frequency and animation speed take the written number without resolving it as a
        // variable. The clamp keeps the narrowing in range: 40000 becomes 32767 instead of
        // wrapping to a negative number.
        case kMoveSetSpeed: speed = static_cast<int16_t>(std::clamp(Arg(command, 0), -32768, 32767)); break;
        case kMoveSetFrequency: moveFrequency = static_cast<int16_t>(std::clamp(Arg(command, 0), -32768, 32767)); break;
        case kMoveSetAnimationSpeed:
            animSpeed = static_cast<int16_t>(std::clamp(Arg(command, 0), -32768, 32767));
            break;
        case kStepAnimationOn: stepAnimation = 1; break;
        case kStepAnimationOff: stepAnimation = 0; break;
        case kWalkAnimationOn: walkAnimation = 1; break;
        case kWalkAnimationOff: walkAnimation = 0; break;
        case kDirectionFixOn: directionFixed = 1; break;
        case kDirectionFixOff: directionFixed = 0; break;
        case kThroughOn: through = 1; break;
        case kThroughOff: through = 0; break;
        case kDrawOnTopOn: drawOnTop = 1; break;
        case kDrawOnTopOff: drawOnTop = 0; break;
        case kMoveSetGraphic: SetGraphic(g_DataState.systemDatabase.ReadString(8, Value(command, 0), 0)); break;
        case kMoveSetOpacity: opacity = static_cast<int16_t>(std::clamp(Value(command, 0), 0, 255)); break;
        case kMovePlaySound:
            if (g_RouteSoundPort) g_RouteSoundPort(Value(command, 0));
            break;
        // The command itself advances; RunRoute then sees a positive routeWait and stops before
        // the next one. Zero or a negative value does not hold the route up.
        case kMoveWait: routeWait = Value(command, 0); break;
        case kStepHalfTile: stepSize = 1; break;
        case kStepWholeTile: stepSize = 2; break;
        case kBasePattern0:
        case kBasePattern1:
        case kBasePattern2:
        case kBasePattern3:
        case kBasePattern4: {
            // The pattern codes form two separate runs, so the second needs its own base:
            // kBasePattern3 gives 0 + 3 and kBasePattern4 gives 1 + 3.
            const int16_t base =
                static_cast<int16_t>(code <= kBasePattern2 ? code - kBasePattern0 : code - kBasePattern3 + 3);
            basePattern = base;
            // From this data version on the pattern in use changes at once; with older data only
            // the base changes here.
            if (g_GameInfo.DataVersion() >= kDataVersion3_06) pattern = base;
            break;
        }
        case kMoveAddToVariable: {
            const int32_t id = Arg(command, 0);
            // Adding as unsigned makes an overflow wrap, so 2147483647 + 1 gives -2147483648,
            // where a signed addition would be undefined.
            g_InterpreterState.variables.SetNumber(
                id, static_cast<int32_t>(static_cast<uint32_t>(g_InterpreterState.variables.GetNumber(id)) +
                                         static_cast<uint32_t>(Value(command, 1))));
            g_WorldState.currentMap.refreshPages = 1;
            break;
        }
        case kMoveSetHeight: height = Value(command, 0); break;
        default: break;
    }
    advance();
    return true;
}

namespace {

void RunRoute(Game_Character& c, bool pageRoute) {
    const bool noWait = !pageRoute && g_CoreState.systemState.routeNoWait != 0;
    // A route normally waits until a jump or step has finished. The no-wait setting lifts this for
    // forced routes only, and then UpdateOffGridFlag is not called here.
    if (!noWait && (c.jumpFrames > 0 || c.UpdateOffGridFlag())) return;
    // An index equal to the size is allowed, because it marks the end of the list and is handled
    // in the loop. An empty route at index 0 thus goes straight to the end handling.
    if (c.routeIndex < 0 || static_cast<size_t>(c.routeIndex) > c.route.moves.size()) return;
    for (;;) {
        if (c.routeWait > 0) return;
        if (static_cast<size_t>(c.routeIndex) == c.route.moves.size()) {
            // The repeat bit is tested before routeActive, so a forced route that has it set does
            // not give way to the saved route here. Returning after the reset also keeps a
            // repeating route made only of instant commands from looping forever within one call.
            if (c.route.settings[5] & kRouteRepeat) {
                c.routeIndex = 0;
            } else if (c.routeActive) {
                c.routeActive = 0;
                // The interrupted route resumes at the command where it was saved. It has to be
                // copied back before its saved moves are cleared.
                c.route = c.savedRoute;
                c.routeIndex = c.savedRouteIndex;
                c.savedRoute.moves.clear();
                c.stopCount = 0;
            } else {
                c.stopCount = 0;
            }
            return;
        }
        const MoveCommand command = MapArguments(c, c.route.moves[static_cast<size_t>(c.routeIndex)], pageRoute);
        if (!c.RunRouteCommand(command, pageRoute)) return;
    }
}

}  // namespace

void Game_Character::UpdateMoveRoute() { RunRoute(*this, false); }

void Game_Event::StepCustomRoute() { RunRoute(*this, true); }

// Only reports; the route is left unchanged, and MapArguments later turns the refused references
// into 0. Each offending argument raises its own message, so one command can cause several.
void Game_Character::CheckRouteVariables() {
    const bool party = isPlayer || isFollower;
    for (const MoveCommand& command : route.moves) {
        for (int32_t v : command.args) {
            if (party && InRange(v, kSelfFirst, kSelfLast)) {
                RouteError(L"[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。");
            }
            if (InRange(v, kCommonSelfFirst, kCommonSelfLast))
                RouteError(L"[動作指定]ではコモンセルフ変数を利用できません。");
        }
        if (g_IsTestPlay && isFollower && command.code == kMoveSetSpeed && g_CoreState.systemState.followersShown &&
            ShowFollowersOnce) {
            RouteError(
                L"[動作指定]ﾃｽﾄ専用ｴﾗｰ(初回のみ): 隊列ON時に仲間に対して「移動速度の設定」はできません(主人公の速度が使われます)。");
            ShowFollowersOnce = false;
        }
    }
}

// Direction 0 means no step. When a page route runs this without the skip bit, the event has not
// moved, so the command is tried again in a later call.
void Game_Event::MoveRandom() {
    const int dir = RandomStepDirection();
    if (dir != 0) StepEvent(dir, false);
}

void Game_Event::MoveTowardPlayer() {
    // Positions count half cells, so the map size is doubled to match: a map 20 wide spans 40. The
    // difference is event minus player, and each axis has its own loop setting.
    StepToward(LoopDifference(x - g_WorldState.player.x, 2 * g_WorldState.currentMap.GetWidth(),
                              g_WorldState.currentMap.loopHorizontal),
               LoopDifference(y - g_WorldState.player.y, 2 * g_WorldState.currentMap.GetHeight(),
                              g_WorldState.currentMap.loopVertical),
               true);
}

// Applies the same direction check as the forced-route branch in RunRouteCommand, but steps
// through StepEvent. The two checks have to stay in agreement.
void Game_Event::MoveForward() {
    if (direction >= 1 && direction <= 9 && direction != 5) StepEvent(direction, false);
}
