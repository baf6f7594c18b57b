#pragma once
// The unsaved run-time record of the game, held by the core's state record and replaced at every reset.
#include <cstdint>
#include <string>

#include "core/scene_request.h"

class EventInterpreter;
struct ScrollingLayer;

// The message command's hand-over to the message window.
struct MessageHandOver {
    std::string text;
    std::string lastText;  // the last text shown, as a system string reads it
    EventInterpreter* owner = nullptr;
    int ownerState = -1;        // 1 while a context waits for the shown message
    int settingCopy = 0;        // the message setting as the command copied it
    int16_t choiceFollows = 0;  // a choice command follows the message and opens with it
    uint8_t revealed = 0;       // the whole text is shown
    uint8_t windowClose = 0;
    bool operator==(const MessageHandOver&) const = default;
};

// The choice command's hand-over to the choice window.
struct ChoiceHandOver {
    std::string text;
    std::string texts[10];  // the choices one by one, as system strings read them
    EventInterpreter* owner = nullptr;
    int handOver = 99;
    int count = 0;
    int cancelValue = 0;
    int options = 0;
    int indent = -1;  // indent of the shown choice command; -1 after closing
    int result = -1;
    uint8_t windowClose = 0;
    bool operator==(const ChoiceHandOver&) const = default;
};

// The screen transition: the prepared one, the running one and its images.
struct TransitionState {
    std::string wipeImagePath;  // file of the current transition image
    int loadedWipeImage = 0;
    int wipeImageInUse = -1;
    int screen = 0;  // the screen as it was when the transition started
    int frames = 20;
    int countdown = 20;   // frames left of the running transition, floor -10
    int countdown2 = -1;  // frames left as the drawing sees them, floor -10
    int total = -1;
    int fadeMode = -1;  // nonzero: the running transition is a cross-fade; 0: a wipe
    uint8_t running = 0;
    uint8_t prepared = 0;  // a prepared transition holds the screen: nothing is drawn
    uint8_t option = 0;
    uint8_t plainFade = 1;       // 1 when no wipe image is set (cross-fade)
    uint8_t capturePending = 0;  // the next draw pass captures the screen and starts the transition
    bool operator==(const TransitionState&) const = default;
};

// The frame's clock readings.
struct FrameTiming {
    int64_t history[5] = {0, 0, 0, 0, 0};  // counter readings, newest first; [0] ends as the update time
    int64_t drawTime = 0;                  // µs of the last draw pass
    int waitDebt = 0;                      // the frame pacing's collected waits; never positive
    int secondStart = 0;                   // ms at which the current second of the frame rate began
    bool operator==(const FrameTiming&) const = default;
};

// BGM, BGS, SE: the 10 spare rows at the end of each sound type.
struct SpareSoundRows {
    int start[3] = {0, 0, 0};  // first of the 10 spare rows
    int ringPosition[3] = {0, 0, 0};
    bool operator==(const SpareSoundRows&) const = default;
};

// The scene's panorama and fog layers and their reload marks.
struct LayerLinks {
    ScrollingLayer* panorama = nullptr;
    ScrollingLayer* fog = nullptr;
    uint8_t panoramaPending = 0;
    uint8_t fogPending = 0;
    bool operator==(const LayerLinks&) const = default;
};

struct Game_Runtime {
    SceneRequest request;  // the scene's requests
    MessageHandOver message;
    ChoiceHandOver choice;
    TransitionState transition;
    FrameTiming timing;
    SpareSoundRows spareSound;
    LayerLinks layers;

    int reservedCommonEvent = -1;  // common event to start next; -1 none
    uint8_t windowOpen = 0;
    int hiddenMapScreen = 0;  // drawn instead of the map while the map is not shown
    bool reloadMark = false;  // an applied save or a reset: the next frame rebuilds sprites, sound, events
    uint8_t eventGraphicsReload = 0;
    uint8_t reloadTiles = 0;
    uint8_t tileChangedFlag = 0;
    uint8_t chipSkipRebuild = 1;
    int windowTitleMode = 0;  // page of the test-play window title
    int stringInputOwner = 0;
    int systemValueInts[2] = {0, 0};
    int commandCounter = 0;  // commands dispatched this frame by all interpreters
    int osPlatformId = 2;    // the text engine's font-size limits depend on it
    int oldTextMode = 0;
    int oldTextValue = 0;
    int cursorClipSetting = 1;
    int cursorClipAllowed = 0;
    std::string lastErrorText;  // the last error report's three lines
    int rendererValues[6] = {-99999, -99999, -99999,
                             -99999, -99999, -99999};  // [0] message picture, [1] tile-row offset

    Game_Runtime();

    // -1 keeps the stored setting; then confines the cursor to the window when allowed.
    void ClipMouseCursor(int setting);
    bool operator==(const Game_Runtime&) const = default;
};

// Every interpreter context of one frame shares this many dispatched commands.
constexpr int kFrameCommandBudget = 5000000;
