#pragma once
// The game-wide state record written into every save: one global instance, rebuilt by value at
// every start, reset and new game. Comments "sys n" name the system value 9000000+n that reads or
// writes the field. Its save walk lives with the save file (save/system_state_record.h), its
// screen effects in world/ (world/screen_effects.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/owned_image.h"

// Hue, saturation and brightness filter with its blur for one pass of the draw (map or screen).
struct ScreenFilterPass {
    int32_t hueMode = 0;            // first argument of the hue filter (1: absolute hue)
    int32_t target[3] = {0, 0, 0};  // hue, saturation, brightness
    int32_t origin[3] = {0, 0, 0};
    int32_t blurTarget = 0;  // 0..16
    int32_t blurOrigin = 0;
    int32_t framesLeft = 0;
    int32_t framesTotal = 0;
    int32_t blurFramesLeft = 0;
    int32_t blurFramesTotal = 0;
    bool operator==(const ScreenFilterPass&) const = default;
};

struct Game_SystemState {
    float gameSpeedFactor = 1.0f;  // drawing credit per loop pass: 1.0, 0.5, 0.25 by "FrameSkip"
    uint8_t spareByte1 = 0;
    uint8_t spareByte2 = 0;
    uint8_t spareFlag = 0;
    int32_t playSeconds = 0;  // sys 29
    int32_t spareNumber = 0;
    int32_t secondFraction = 0;  // sys 30 (write): ms into the current second
    int32_t currentBgm = -1;     // system-database index of the playing BGM, -1 none, -3 by file name
    int32_t currentBgs = -1;
    int32_t measuredFrameRate = 0;           // sys 31 (read)
    int32_t drawnFrameRate = 0;              // sys 32 (read)
    int32_t systemValue0 = 0;                // sys 0
    int32_t messageWindowX = -1;             // sys 1
    int32_t messageWindowY = -1;             // sys 2
    int32_t choiceWindowX = -1;              // sys 3
    int32_t choiceWindowY = -1;              // sys 4
    int32_t choiceSounds[3] = {-1, -1, -1};  // sys 17-19
    int32_t choiceValue = 0;                 // sys 7
    int16_t screenTone[3] = {0, 0, 0};       // R, G, B -255..255
    int16_t toneTarget[3] = {0, 0, 0};
    int16_t toneOrigin[3] = {0, 0, 0};
    int16_t toneFramesLeft = -1;  // -1: no tone change running
    int16_t toneFramesTotal = -1;
    int16_t flashColor[3] = {0, 0, 0};
    int16_t flashFramesLeft = -1;
    int16_t flashFramesTotal = -1;
    int32_t savedDataFlag = 0;      // sys 24 (read): written to or read from a save file; never saved
    int32_t frameSkipSetting = 0;   // sys 33
    int32_t defaultFontSize = 22;   // sys 8
    int32_t panoramaNumber = -1;    // sys 66
    int32_t panoramaSpeedX = 0;     // sys 67
    int32_t panoramaSpeedY = 0;     // sys 68
    int32_t fogNumber = -1;         // sys 61
    int32_t fogSpeedX = 0;          // sys 62
    int32_t fogSpeedY = 0;          // sys 63
    int32_t fogBlend = 0;           // sys 64
    int32_t fogOpacity = 255;       // sys 65
    int16_t heroShadowIndex = 0;    // sys 36
    int32_t keyRepeatDelay = 16;    // sys 15
    int32_t keyRepeatInterval = 5;  // sys 16
    int32_t lastSaveSlot = -1;      // sys 25: slot of the last save or load; never saved
    uint8_t moveDuringEvents = 0;
    int16_t messagePlacementX = 0;         // sys 5
    int16_t messagePlacementY = 0;         // sys 6
    uint8_t mapShown = 1;                  // 0 while the screen is frozen: the hidden-map screen is drawn
    int16_t followerSpacing = 2;           // sys 37
    int32_t stringInputActive = 0;         // sys 39 (read)
    int16_t stringInputBoxX = 0;           // sys 40
    int16_t stringInputBoxY = 0;           // sys 41
    int32_t messageSpeed = 120;            // sys 9
    int32_t stringPictureSpeed = 1000000;  // sys 11
    int32_t messageValue = 1;              // sys 10
    uint8_t choiceOption = 1;              // sys 14
    int32_t scrollLock = 0;
    int32_t textEngineValue = 0;  // sys 21
    int32_t windowKeyMode = 0;    // sys 73
    int32_t transitionImage = -1;
    int32_t transitionValue = 20;
    uint8_t transitionFlag = 0;
    std::vector<std::string> partyNames;
    std::vector<int32_t> followerShadowIndices = std::vector<int32_t>(5, -1);  // sys 87-91; -1 the hero's, -2 none
    int32_t choiceLayout = 0;                                                  // sys 22
    int32_t panoramaParallax = 0;  // view divisor of the panorama scroll; 0 fixes it to the screen
    int32_t fogParallax = 0;
    int32_t keyInputOption1 = 0;  // sys 59
    int32_t keyInputOption2 = 0;  // sys 60
    int32_t decideKey = 144;      // sys 52
    int32_t cancelKey = 145;      // sys 53
    int32_t subKey = 146;         // sys 54
    int32_t decidePad = 16;       // sys 55
    int32_t cancelPad = 32;       // sys 56
    int32_t subPad = 64;          // sys 57
    int32_t elapsedFrames = 0;    // sys 28
    std::string messageText1;
    std::string messageText2;
    int32_t bgmVolume = 100;  // sys 100
    int32_t bgsVolume = 100;  // sys 101
    int32_t seVolume = 100;   // sys 102
    std::string bgmFileName;
    std::string bgsFileName;
    int32_t bgmPlayValues[3] = {0, 0, 0};  // sys 95 (first)
    int32_t bgsPlayValues[3] = {0, 0, 0};  // sys 97 (first)
    std::string panoramaSetting;
    std::string fogSetting;
    std::string spareTexts[3];
    uint8_t mouseCursorShown = 1;  // sys 74
    uint8_t followersShown = 1;
    int32_t characterYShift = 0;       // sys 49 (read): pixels every character is drawn lower
    int32_t stringInputFontStyle = 1;  // sys 42
    int32_t routeNoWait = 0;           // sys 50 (read): forced routes step without waiting
    int32_t textObjectValue = 10;      // sys 23
    int32_t ImageChipMode = 0;         // sys 121 (read)
    std::vector<std::string> chipImageNames;
    std::vector<int32_t> chipOffsetX;
    std::vector<int32_t> chipOffsetY;
    std::vector<int32_t> chipPieceSizes;
    int32_t pictureOption = 0;            // sys 123
    int32_t SubPixelDrawing = 0;          // sys 122
    int32_t fontThickness = 5;            // sys 125
    int32_t layersLeftOut = 0;            // sys 127: the map save leaves the tile layers out
    int32_t diagonalSpeedPercentX = 100;  // sys 129: speed of diagonal steps along X
    int32_t diagonalSpeedPercentY = 100;  // sys 130
    int32_t cameraOffsetX = 0;            // sys 131: pixels the view centre is shifted from the hero
    int32_t cameraOffsetY = 0;            // sys 132
    uint8_t hatSwitchOn = 1;              // sys 134
    uint8_t stickSwitchOn = 1;            // sys 135
    std::vector<int32_t> chipFrameCounts;
    std::vector<int32_t> chipFrameWaits;
    // 1 or more: characters above the screen's top stay there on a vertically looping map, down to
    // the first row the renderer draws; each tile-map pass sets it back to 0.
    int32_t rowSortFromRange = 0;
    int32_t filterScreen = -1;  // draw screen the draw pass renders into while filters are on
    int32_t filtersOn = 0;
    ScreenFilterPass mapFilter;     // applied after the map layers
    ScreenFilterPass screenFilter;  // applied at the end of the draw pass
    OwnedImage mapCaptureSoft;      // never shared with a copy of the record
    OwnedImage screenCaptureSoft;
    int32_t mapCapture = -1;     // shown by the picture source "<MAP_SCREENSHOT>"
    int32_t screenCapture = -1;  // shown by "<SCREENSHOT>"
    int32_t mapCaptureRefresh = 0;
    int32_t screenCaptureRefresh = 0;
    uint8_t mapCapturedThisFrame = 0;
    uint8_t screenCapturedThisFrame = 0;
    int32_t MapMaskSetting = 0;    // mask use of the tile layers: 0 off, 1 on
    int32_t choiceLayoutX = -999;  // sys 26
    int32_t choiceLayoutY = -999;  // sys 27
    std::string spareText;
    std::vector<std::string> fontFaceSlots = std::vector<std::string>(5);
    std::string interfaceFace;
    std::vector<int32_t> faceSlotStates = std::vector<int32_t>(5, 0);
    int32_t savedUiLanguage = -1;
    uint8_t savedBasicKeyEnable[14];  // the key-enable switches of InputState at save time
    uint8_t savedKeyboardKeyEnable[256];
    uint8_t savedBasicKeyEnable2[2];
    int32_t padSelection = 1;  // sys 146

    Game_SystemState();

    // Defaults that depend on the screen size, on "Game.ini" and on the game data's version.
    void SetDefaults();
    bool operator==(const Game_SystemState&) const = default;
};

// Game-speed factor of a "FrameSkip" value (clamped to 0..2).
float GameSpeedFactorFor(int frameSkip);
