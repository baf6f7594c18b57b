#include "core/game_runtime.h"

Game_Runtime g_Runtime;
