// The move-route command: hands a route to a character, its arguments turned into values in
// the moved character's own terms.
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "data/game_info.h"
#include "data/move_codes.h"
#include "interpreter/event_interpreter.h"
#include "world/game_character.h"
#include "commands/command_handlers.h"

namespace {

// Route option byte 5, bit 2: the list waits until the route is done.
constexpr uint8_t kWaitUntilDone = 0x04;

RouteRecord PrepareRoute(EventInterpreter& context, const RouteRecord& written, int32_t characterId) {
    if (g_GameInfo.DataVersion() < kDataVersion2_30) return written;
    RouteRecord route = written;
    // Relative IDs in the route refer to the moved character.
    const int32_t ownEvent = context.eventId;
    context.eventId = characterId;
    for (MoveCommand& move : route.moves) {
        // The variable moves keep their first argument, a variable ID, as written; their other
        // arguments name variables that hold the IDs of the values.
        const bool keepsFirst = move.code == kMoveSetVariable || move.code == kMoveAddToVariable;
        for (size_t i = 0; i < move.args.size(); ++i) {
            if (keepsFirst) {
                if (i > 0) move.args[i] = context.ReadValue(context.ReadValue(move.args[i]));
            } else {
                move.args[i] = context.ReadValue(move.args[i]);
            }
        }
    }
    context.eventId = ownEvent;
    return route;
}

}  // namespace

uint8_t CmdMoveRoute(EventInterpreter& context) {
    if (context.currentCommand == nullptr) return 1;
    const EventCommand& command = *context.currentCommand;
    const int32_t who = CommandArg(command, 1);
    Game_Character* character = context.ResolveCharacter(who);
    if (character == nullptr) return 1;
    if (character->id >= 0) character->Refresh(1);
    const RouteRecord written = command.extras.Route() ? *command.extras.Route() : RouteRecord();
    if (written.settings[5] & kWaitUntilDone) context.awaitedCharacter = who;

    RouteRecord route = PrepareRoute(context, written, character->id);
    if (character->savedRoute.moves.empty()) {
        character->savedRoute = character->route;
        character->savedRouteIndex = character->routeIndex;
    }
    character->route = std::move(route);
    character->routeActive = 1;
    character->routeIndex = 0;
    character->routeWait = 0;
    character->savedDirection = 0;
    character->CheckRouteVariables();
    character->UpdateMoveRoute();
    if (g_CoreState.systemState.routeNoWait != 0) character->UpdateMoveRoute();
    return 1;
}
