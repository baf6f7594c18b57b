#include "core/game_system_state.h"

#include <algorithm>
#include <cstring>

#include "core/game_ini.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "platform/graphics.h"

Game_SystemState g_SystemState;

namespace {

int GameDataVersion() { return g_GameInfo.Values.size() > 15 ? g_GameInfo.Values[15] : 0; }

}  // namespace

float GameSpeedFactorFor(int frameSkip) {
    static const float kFactors[3] = {1.0f, 0.5f, 0.25f};
    return kFactors[std::clamp(frameSkip, 0, 2)];
}

Game_SystemState::Game_SystemState() {
    std::memset(savedBasicKeyEnable, 1, sizeof savedBasicKeyEnable);
    std::memset(savedKeyboardKeyEnable, 1, sizeof savedKeyboardKeyEnable);
    std::memset(savedBasicKeyEnable2, 1, sizeof savedBasicKeyEnable2);
    mainInterpreter.Reset(1);
    SetDefaults();
}

Game_SystemState::~Game_SystemState() { ReleaseCaptureSoftImages(); }

Game_SystemState::Game_SystemState(const Game_SystemState& other) {
    *this = other;
}

Game_SystemState& Game_SystemState::operator=(const Game_SystemState& other) {
    if (this == &other) return *this;
    // Member-wise copy, then the owned soft images are taken back out of the copy: two records
    // holding one handle would free it twice (a save slot's copy dies long before the live one).
    ReleaseCaptureSoftImages();
    gameSpeedFactor = other.gameSpeedFactor;
    mainInterpreter = other.mainInterpreter;
    spareByte1 = other.spareByte1;
    spareByte2 = other.spareByte2;
    spareFlag = other.spareFlag;
    playSeconds = other.playSeconds;
    spareNumber = other.spareNumber;
    secondFraction = other.secondFraction;
    currentBgm = other.currentBgm;
    currentBgs = other.currentBgs;
    measuredFrameRate = other.measuredFrameRate;
    drawnFrameRate = other.drawnFrameRate;
    systemValue0 = other.systemValue0;
    messageWindowX = other.messageWindowX;
    messageWindowY = other.messageWindowY;
    choiceWindowX = other.choiceWindowX;
    choiceWindowY = other.choiceWindowY;
    std::copy(std::begin(other.choiceSounds), std::end(other.choiceSounds), choiceSounds);
    choiceValue = other.choiceValue;
    std::copy(std::begin(other.screenTone), std::end(other.screenTone), screenTone);
    std::copy(std::begin(other.toneTarget), std::end(other.toneTarget), toneTarget);
    std::copy(std::begin(other.toneOrigin), std::end(other.toneOrigin), toneOrigin);
    toneFramesLeft = other.toneFramesLeft;
    toneFramesTotal = other.toneFramesTotal;
    std::copy(std::begin(other.flashColor), std::end(other.flashColor), flashColor);
    flashFramesLeft = other.flashFramesLeft;
    flashFramesTotal = other.flashFramesTotal;
    systemValue24 = other.systemValue24;
    frameSkipSetting = other.frameSkipSetting;
    defaultFontSize = other.defaultFontSize;
    panoramaNumber = other.panoramaNumber;
    panoramaScrollX = other.panoramaScrollX;
    panoramaScrollY = other.panoramaScrollY;
    fogNumber = other.fogNumber;
    fogScrollX = other.fogScrollX;
    fogScrollY = other.fogScrollY;
    fogValue4 = other.fogValue4;
    fogValue5 = other.fogValue5;
    partyValue = other.partyValue;
    keyRepeatDelay = other.keyRepeatDelay;
    keyRepeatInterval = other.keyRepeatInterval;
    saveFileSelector = other.saveFileSelector;
    moveDuringEvents = other.moveDuringEvents;
    messagePlacementX = other.messagePlacementX;
    messagePlacementY = other.messagePlacementY;
    mapShown = other.mapShown;
    followerSpacing = other.followerSpacing;
    stringInputActive = other.stringInputActive;
    stringInputBoxX = other.stringInputBoxX;
    stringInputBoxY = other.stringInputBoxY;
    messageSpeed = other.messageSpeed;
    stringPictureSpeed = other.stringPictureSpeed;
    messageValue = other.messageValue;
    choiceOption = other.choiceOption;
    scrollLock = other.scrollLock;
    textEngineValue = other.textEngineValue;
    windowKeyMode = other.windowKeyMode;
    transitionImage = other.transitionImage;
    transitionValue = other.transitionValue;
    transitionFlag = other.transitionFlag;
    partyNames = other.partyNames;
    partyMembers = other.partyMembers;
    choiceLayout = other.choiceLayout;
    panoramaSetting = other.panoramaSetting;
    fogSetting = other.fogSetting;
    keyInputOption1 = other.keyInputOption1;
    keyInputOption2 = other.keyInputOption2;
    decideKey = other.decideKey;
    cancelKey = other.cancelKey;
    subKey = other.subKey;
    decidePad = other.decidePad;
    cancelPad = other.cancelPad;
    subPad = other.subPad;
    elapsedFrames = other.elapsedFrames;
    messageText1 = other.messageText1;
    messageText2 = other.messageText2;
    bgmVolume = other.bgmVolume;
    bgsVolume = other.bgsVolume;
    seVolume = other.seVolume;
    bgmFileName = other.bgmFileName;
    bgsFileName = other.bgsFileName;
    std::copy(std::begin(other.bgmPlayValues), std::end(other.bgmPlayValues), bgmPlayValues);
    std::copy(std::begin(other.bgsPlayValues), std::end(other.bgsPlayValues), bgsPlayValues);
    panoramaFileName = other.panoramaFileName;
    fogFileName = other.fogFileName;
    std::copy(std::begin(other.spareTexts), std::end(other.spareTexts), spareTexts);
    mouseCursorShown = other.mouseCursorShown;
    partyOptionFlag = other.partyOptionFlag;
    characterDrawOffset = other.characterDrawOffset;
    stringInputFontStyle = other.stringInputFontStyle;
    instantMoveRoutes = other.instantMoveRoutes;
    textObjectValue = other.textObjectValue;
    tileMode = other.tileMode;
    mapSettingNames = other.mapSettingNames;
    mapSettingNumbers1 = other.mapSettingNumbers1;
    mapSettingNumbers2 = other.mapSettingNumbers2;
    mapSettingNumbers3 = other.mapSettingNumbers3;
    mapSettingNumbers4 = other.mapSettingNumbers4;
    mapSettingNumbers5 = other.mapSettingNumbers5;
    pictureOption = other.pictureOption;
    mapDrawOption = other.mapDrawOption;
    fontThickness = other.fontThickness;
    mapSaveOption = other.mapSaveOption;
    characterZoomX = other.characterZoomX;
    characterZoomY = other.characterZoomY;
    viewOffsetX = other.viewOffsetX;
    viewOffsetY = other.viewOffsetY;
    hatSwitchOn = other.hatSwitchOn;
    stickSwitchOn = other.stickSwitchOn;
    effectList1 = other.effectList1;
    effectList2 = other.effectList2;
    mapYOffset = other.mapYOffset;
    filterScreen = other.filterScreen;
    filtersOn = other.filtersOn;
    mapFilter = other.mapFilter;
    screenFilter = other.screenFilter;
    mapCapture = other.mapCapture;
    screenCapture = other.screenCapture;
    mapCaptureRefresh = other.mapCaptureRefresh;
    screenCaptureRefresh = other.screenCaptureRefresh;
    mapCapturedThisFrame = other.mapCapturedThisFrame;
    screenCapturedThisFrame = other.screenCapturedThisFrame;
    effectValue = other.effectValue;
    choiceLayoutX = other.choiceLayoutX;
    choiceLayoutY = other.choiceLayoutY;
    spareText = other.spareText;
    fontFaceSlots = other.fontFaceSlots;
    interfaceFace = other.interfaceFace;
    faceSlotStates = other.faceSlotStates;
    savedUiLanguage = other.savedUiLanguage;
    std::memcpy(savedBasicKeyEnable, other.savedBasicKeyEnable, sizeof savedBasicKeyEnable);
    std::memcpy(savedKeyboardKeyEnable, other.savedKeyboardKeyEnable, sizeof savedKeyboardKeyEnable);
    std::memcpy(savedBasicKeyEnable2, other.savedBasicKeyEnable2, sizeof savedBasicKeyEnable2);
    padSelection = other.padSelection;
    return *this;
}

void Game_SystemState::ReleaseCaptureSoftImages() {
    if (mapCaptureSoft != -1) DeleteImage(mapCaptureSoft);
    if (screenCaptureSoft != -1) DeleteImage(screenCaptureSoft);
    mapCaptureSoft = -1;
    screenCaptureSoft = -1;
}

void Game_SystemState::SetDefaults() {
    int scale = ScreenScale > 0 ? ScreenScale : 1;
    int gameWidth = ScreenWidth / scale;
    defaultFontSize = gameWidth >= 800 ? 28 : gameWidth >= 640 ? 22 : 12;
    textObjectValue = gameWidth < 640 ? 5 : 10;
    bgmVolume = bgsVolume = seVolume = 100;
    messagePlacementX = static_cast<int16_t>(TileSize * 10);
    messagePlacementY = static_cast<int16_t>(TileSize * 4.3);
    stringInputBoxX = static_cast<int16_t>(TileSize * 4.7);
    stringInputBoxY = static_cast<int16_t>(TileSize * 12.5);
    int frameSkip = std::clamp(FrameSkip, 0, 2);
    frameSkipSetting = frameSkip;
    gameSpeedFactor = GameSpeedFactorFor(frameSkip);
    FrameSkip = frameSkip;
    filtersOn = 0;
    mapFilter = ScreenFilterPass();
    screenFilter = ScreenFilterPass();
    bool newLayout = GameDataVersion() >= 230;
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
    characterDrawOffset = 0;
}
