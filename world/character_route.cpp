// Routes handed to characters by the move-route command. Until the map world walks them, a step
// only advances the route index, so that the waits on a route can end.
#include "core/string_utils.h"
#include "world/game_character.h"

void Game_Character::UpdateMoveRoute() {
    calls.push_back(FormatString("UpdateMoveRoute %d", routeIndex));
    if (!routeMoving) return;
    if (routeIndex < static_cast<int>(currentRoute.moves.size())) ++routeIndex;
    if (routeIndex >= static_cast<int>(currentRoute.moves.size())) routeMoving = 0;
}

void ResolveRouteSelfVariables(Game_Character& character) { character.calls.push_back("ResolveRouteSelfVariables"); }
