/*
 * Picks the text defaults by data version at construction and decides when the mouse is confined.
 */
#include "core/game_runtime.h"

#include <algorithm>

#include "platform/window.h"
#include "core/data_version.h"
#include "core/game_ini.h"
#include "core/process_settings.h"

Game_Runtime::Game_Runtime() {
    // Version -1 is tested apart and leaves both values at 0.
    if (g_GameDataVersion != -1 && g_GameDataVersion <= kDataVersion2_02) {
        oldTextMode = 1;
        oldTextValue = -1;
    }
}

void Game_Runtime::ClipMouseCursor(int setting) {
    // Stored as 0 or 1: 5 becomes 1, -2 becomes 0.
    if (setting != -1) cursorClipSetting = setting >= 1 ? 1 : 0;
    SetMouseConfined(g_WindowMode != 0 && cursorClipSetting == 1 && cursorClipAllowed != 0);
}
