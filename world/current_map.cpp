#include "world/current_map.h"

CurrentMap g_CurrentMap;
