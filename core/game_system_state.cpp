#include "core/game_system_state.h"

#include "core/process_settings.h"

Game_SystemState g_SystemState;

void Game_SystemState::SetDefaults() {
    int gameWidth = ScreenWidth / (ScreenScale > 0 ? ScreenScale : 1);
    defaultFontSize = gameWidth >= 800 ? 28 : gameWidth >= 640 ? 22 : 12;
}
