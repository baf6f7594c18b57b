#include "world/current_map.h"

#include "core/game_runtime.h"

CurrentMap g_CurrentMap;
int LoadRefreshFlag = 0;

void CurrentMap::Update() {
    g_Runtime.commandCounter = 0;
}
