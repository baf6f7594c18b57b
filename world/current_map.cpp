#include "world/current_map.h"

#include "core/game_runtime.h"
#include "core/string_utils.h"

CurrentMap g_CurrentMap;
int LoadRefreshFlag = 0;

void CurrentMap::Update() {
    g_Runtime.commandCounter = 0;
}

void CurrentMap::SetScroll(int dx, int dy, int speed) {
    calls.push_back(FormatString("SetScroll %d %d %d", dx, dy, speed));
    scrollRemainingX = dx < 0 ? -dx : dx;
    scrollRemainingY = dy < 0 ? -dy : dy;
}

int CurrentMap::GetTile(int x, int y, int layer) const {
    if (layer < 0 || layer > 2) return 0;
    const MapLayer& cells = map.layers[static_cast<size_t>(layer)];
    int columns = cells.Width();
    int rows = cells.Height();
    if (columns <= 0 || rows <= 0) return 0;
    int column = ((x / 2) % columns + columns) % columns;
    int row = ((y / 2) % rows + rows) % rows;
    int value = cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
    return value < 100000 ? value + 32 : value / 100000 - 1;
}

uint8_t CurrentMap::GetTileTag(int x, int y) const {
    if (mapId < 0) return 0;
    for (int layer = 2; layer >= 0; --layer) {
        uint8_t best = 0;
        for (int dx = 0; dx < 2; ++dx) {
            int tile = GetTile(x + dx, y + 1, layer);
            if (tile >= 0 && tile < static_cast<int>(tileTags.size()) && tileTags[static_cast<size_t>(tile)] > best) {
                best = tileTags[static_cast<size_t>(tile)];
            }
        }
        if (best != 0) return best;
    }
    return 0;
}

uint8_t CurrentMap::IsPassable(int x, int y, int direction, int mode, uint8_t lastFlag) {
    calls.push_back(FormatString("IsPassable %d %d %d %d %d", x, y, direction, mode, lastFlag));
    return blockedCells.count({x, y}) != 0 ? 0 : 1;
}

uint8_t CurrentMap::IsCellPassable(int x, int y) {
    calls.push_back(FormatString("IsCellPassable %d %d", x, y));
    return blockedCells.count({x, y}) != 0 ? 0 : 1;
}

uint8_t IsCellFreeOfEvents(int x, int y) {
    for (const Game_Event& event : g_CurrentMap.events) {
        if (event.x == x && event.y == y) return 0;
    }
    return 1;
}
