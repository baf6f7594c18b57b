/*
 * Fills the system state with defaults taken from the screen, tile size, frame skip and data
 * version. The constructor ends in SetDefaults, which reads process-wide settings, so these must
 * be set before a record is built. Called on a live record, SetDefaults resets just the fields it
 * assigns; the others keep their values.
 */
#include "core/game_system_state.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics.h"
#include "core/data_version.h"
#include "core/game_ini.h"
#include "core/process_settings.h"

float GameSpeedFactorFor(int frameSkip) {
    static const float kFactors[3] = {1.0f, 0.5f, 0.25f};
    // Clamping keeps the index inside the table: -1 gives 1.0, 7 gives 0.25.
    return kFactors[std::clamp(frameSkip, 0, 2)];
}

Game_SystemState::Game_SystemState() {
    std::memset(savedBasicKeyEnable, 1, sizeof savedBasicKeyEnable);
    std::memset(savedKeyboardKeyEnable, 1, sizeof savedKeyboardKeyEnable);
    std::memset(savedBasicKeyEnable2, 1, sizeof savedBasicKeyEnable2);
    SetDefaults();
}

void Game_SystemState::SetDefaults() {
    // A scale of 0 or less counts as 1, so the divisions below cannot divide by zero.
    int scale = g_ScreenScale > 0 ? g_ScreenScale : 1;
    int gameWidth = g_ScreenWidth / scale;
    // A 1280-pixel screen at scale 2 gives width 640, hence font size 22.
    defaultFontSize = gameWidth >= 800 ? 28 : gameWidth >= 640 ? 22 : 12;
    textObjectValue = gameWidth < 640 ? 5 : 10;
    bgmVolume = bgsVolume = seVolume = 100;
    messagePlacementX = static_cast<int16_t>(g_TileSize * 10);
    // The cast drops the fraction: 16-pixel tiles give 68.8, stored as 68.
    messagePlacementY = static_cast<int16_t>(g_TileSize * 4.3);
    stringInputBoxX = static_cast<int16_t>(g_TileSize * 4.7);
    stringInputBoxY = static_cast<int16_t>(g_TileSize * 12.5);
    int frameSkip = std::clamp(g_FrameSkip, 0, 2);
    frameSkipSetting = frameSkip;
    gameSpeedFactor = GameSpeedFactorFor(frameSkip);
    // The clamped value goes back to the global, so both agree.
    g_FrameSkip = frameSkip;
    filtersOn = 0;
    mapFilter = ScreenFilterPass();
    screenFilter = ScreenFilterPass();
    bool newLayout = g_GameDataVersion >= kDataVersion2_30;
    // Integer division: scale 3 gives 4.
    choiceLayoutX = newLayout ? 14 / scale : -999;
    choiceLayoutY = newLayout ? 14 / scale : -999;
    savedUiLanguage = -1;
    spareText.clear();
    fontFaceSlots.assign(5, std::string());
    faceSlotStates.resize(5);
    std::memset(savedBasicKeyEnable, 1, sizeof savedBasicKeyEnable);
    std::memset(savedKeyboardKeyEnable, 1, sizeof savedKeyboardKeyEnable);
    std::memset(savedBasicKeyEnable2, 1, sizeof savedBasicKeyEnable2);
    padSelection = 1;
    characterYShift = 0;
}
