#pragma once
// Map events on the current map for command tests: the map's definition (which the event
// lookup searches) and the live event, in the same order.
#include <vector>

#include "data/map_file.h"
#include "world/current_map.h"
#include "world/world_state.h"

// Adds event `id` at tile (0, 0) whose pages hold the given command lists (each ended with code -1).
inline Game_Event& AddMapEvent(int32_t id, const std::vector<std::vector<EventCommand>>& pages = {}) {
    MapEventDef definition;
    definition.eventId = id;
    definition.pages.clear();
    for (const std::vector<EventCommand>& commands : pages) {
        EventPage page;
        page.commands = commands;
        EventCommand end;
        end.args = {-1};
        page.commands.push_back(end);
        definition.pages.push_back(page);
    }
    if (definition.pages.empty()) definition.pages.emplace_back();
    definition.pageCount = static_cast<int32_t>(definition.pages.size());
    g_WorldState.currentMap.mapData.events.push_back(definition);
    // Built as the map's loader builds it: placed, its page chosen and applied.
    g_WorldState.currentMap.events.emplace_back(g_WorldState.currentMap.mapId, definition);
    return g_WorldState.currentMap.events.back();
}
