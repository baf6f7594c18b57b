#include "world/game_player.h"

Game_Player g_Player;
