/*
 * Sets the tile size, screen size and scale, update divider and platform screen settings from the
 * loaded game information. The game's own size is worked out first; a preset size may then replace
 * it, and the globals are copied to the platform settings last, so they hold the final choice.
 * g_GameInfo has to be filled before the call.
 */
#include "game/startup_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/window.h"
#include "core/process_settings.h"
#include "data/game_info.h"

void ChooseScreenMode() {
    int gameWidth = g_GameInfo.Values[16];
    int gameHeight = g_GameInfo.Values[17];
    int tile = g_GameInfo.Options[0];
    // Any other tile option leaves g_TileSize as it was.
    if (tile == 48 || tile == 40 || tile == 32 || tile == 16) g_TileSize = tile;
    g_ScreenScale = (gameWidth == 320 && gameHeight == 240) ? 2 : 1;
    g_ScreenWidth = gameWidth * g_ScreenScale;
    g_ScreenHeight = gameHeight * g_ScreenScale;
    // Read as a signed byte: 255 counts as -1 and leaves the presets off.
    if (static_cast<int8_t>(g_GameInfo.Options[21]) >= 1) {
        // The nearest preset wins; a later one must be strictly nearer.
        static const int presets[11][2] = {{320, 240}, {640, 480},  {800, 600},  {848, 480},  {854, 480}, {960, 720},
                                           {960, 540}, {1024, 768}, {1024, 576}, {1280, 960}, {1280, 720}};
        int best = 0;
        // -1 means that no preset has been measured yet, so the first one is taken whatever its
        // distance.
        int bestDistance = -1;
        for (int i = 0; i < 11; ++i) {
            // A 700x500 game is 60 + 20 = 80 from 640x480 but 100 + 100 = 200 from 800x600, so it
            // gets 640x480.
            int distance = std::abs(presets[i][0] - gameWidth) + std::abs(presets[i][1] - gameHeight);
            if (bestDistance < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        // Preset 0 is 320x240, doubled here as it is above.
        g_ScreenScale = best == 0 ? 2 : 1;
        g_ScreenWidth = presets[best][0] * g_ScreenScale;
        g_ScreenHeight = presets[best][1] * g_ScreenScale;
    }
    for (int i = 22; i <= 31; ++i) g_GameInfo.Options[i] = 1;
    ScreenModeSettings& screen = PlatformScreenSettings();
    screen.width = g_ScreenWidth;
    screen.height = g_ScreenHeight;
    screen.colorDepth = g_DesktopColorDepth == 16 ? 16 : 32;
    screen.userResizable = true;
    screen.smoothFullScreenScaling = g_GameInfo.Options[18] == 1;
    // A rate above 60 would give a divider of 0 and frames of no length: never faster than 60.
    g_UpdateDivider = std::max(1, 60 / std::max(1, static_cast<int>(static_cast<int8_t>(g_GameInfo.Options[4]))));
}
