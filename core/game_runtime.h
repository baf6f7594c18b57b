#pragma once
// The unsaved run-time record of the game: one global instance, replaced at every reset.
#include <cstdint>
#include <string>

class EventInterpreter;
struct ScrollingLayer;

// Error: a fatal data failure (reported) found where no caller can stop the program; it ends
// with status 1.
enum class ProgramEndRequest : uint8_t { None, End, Restart, Error };

struct Game_Runtime {
    int scene = 0;  // 1 runs, 0 resets to the beginning, -1 quits
    // A command's request to end the program, carried out by the game once the interpreters have
    // stopped; no interpreter runs while one stands.
    ProgramEndRequest endRequest = ProgramEndRequest::None;
    // A command's change of screen mode (0-2), carried out by the game once the frame's interpreters
    // have run; -1 none.
    int screenModeRequest = -1;
    std::string text1;
    std::string messageText;  // hand-over of the message command to the message window
    std::string messageText2;
    std::string wipeImagePath;   // file of the current transition image
    std::string choiceText;      // hand-over of the choice command to the choice window
    int messageOwnerState = -1;  // 1 while a context waits for the shown message
    int choiceHandOver = 99;
    int choiceCount = 0;
    int choiceCancelValue = 0;
    int choiceOptions = 0;
    int choiceIndent = -1;  // indent of the shown choice command; -1 after closing
    int messageChoiceValues[4] = {-1, 99, 0, 0};
    int reservedCommonEvent = -1;  // common event to start next; -1 none
    uint8_t windowOpen = 0;
    uint8_t spareBytes[4] = {0, 0, 0, 0};
    uint8_t pendingTransfer = 0;  // a map transfer waits for the frame
    uint8_t transitionRunning = 0;
    uint8_t spareBytes2[2] = {0, 0};
    int transferMap = 0;  // target of the pending transfer, position in half tiles
    int transferX = 0;
    int transferY = 0;
    int transferValues[3] = {0, 0, 0};
    int messageValue = 0;
    EventInterpreter* messageOwner = nullptr;
    EventInterpreter* choiceOwner = nullptr;
    int16_t messageChoiceChaining = 0;
    uint8_t transitionPrepared = 0;  // a prepared transition holds the screen: nothing is drawn
    uint8_t transitionOption = 0;
    uint8_t plainFade = 1;         // 1 when no wipe image is set (cross-fade)
    int transitionCountdown = 20;  // frames left of the running transition, floor -10
    int transitionFrames = 20;
    int loadedWipeImage = 0;
    int transitionScreen = 0;    // the screen as it was when the transition started
    uint8_t capturePending = 0;  // the next draw pass captures the screen and starts the transition
    bool reloadMark = false;     // an applied save or a reset: the next frame rebuilds sprites, sound, events
    int hiddenMapScreen = 0;     // drawn instead of the map while the map is not shown
    int messageValues2[2] = {0, 0};
    uint8_t messageByte = 0;
    uint8_t messageWindowClose = 0;
    int windowTitleMode = 0;  // page of the test-play window title
    int choiceResult = -1;
    uint8_t choiceByte = 0;
    uint8_t choiceWindowClose = 0;
    int titleFrameValue = 0;
    uint8_t tileChangedFlag = 0;
    int64_t timingHistory[5] = {0, 0, 0, 0, 0};  // counter readings, newest first; [0] ends as the update time
    int64_t drawTime = 0;                        // µs of the last draw pass
    int64_t spareTimes[3] = {0, 0, 0};
    int spareInts[2] = {0, 0};
    int osVersionInfoSize = 148;  // the text engine reads the platform id of this block
    int osPlatformId = 2;
    std::string systemTexts[2];
    std::string lastMessageText;
    uint8_t eventGraphicsReload = 0;
    std::string choiceTexts[10];
    int stringInputOwner = 0;
    int soundStateValue = -1;
    uint8_t soundStateByte = 0;
    int systemValueInts[2] = {0, 0};
    int spareSlotStart[3] = {0, 0, 0};  // BGM, BGS, SE: first of the 10 spare rows
    int spareRingPosition[3] = {0, 0, 0};
    uint8_t panoramaPending = 0;
    uint8_t fogPending = 0;
    int mapSoundValues[2] = {0, 0};
    int commandCounter = 0;  // commands dispatched this frame by all interpreters
    int oldTextMode = 0;
    int oldTextValue = 0;
    int soundValue = 0;
    int cursorClipSetting = 1;
    int cursorClipAllowed = 0;
    int downloadValue = 0;
    uint8_t reloadTiles = 0;
    std::string lastErrorText;  // the last error report's three lines
    uint8_t chipSkipRebuild = 1;
    EventInterpreter* runningContext = nullptr;
    std::string text2;
    int spareInt = 0;
    int waitDebt = 0;  // the frame pacing's collected waits; never positive
    int rendererValues[6] = {-99999, -99999, -99999,
                             -99999, -99999, -99999};  // [0] message picture, [1] tile-row offset
    int secondStart = 0;
    int transitionFadeMode = -1;  // nonzero: the running transition is a cross-fade; 0: a wipe
    int wipeImageInUse = -1;
    int transitionCountdown2 = -1;  // frames left as the drawing sees them, floor -10
    int transitionTotal = -1;
    int clearScreenRequest = 0;
    ScrollingLayer* panoramaLayer = nullptr;
    ScrollingLayer* fogLayer = nullptr;
    int messageSettingCopy = 0;

    Game_Runtime();

    // -1 keeps the stored setting; then confines the cursor to the window when allowed.
    void ClipMouseCursor(int setting);
    // A fatal failure (already reported) found where no caller can stop the program: nothing more
    // of the game runs, and it ends with status 1.
    void RequestEndOnError() {
        scene = -1;
        endRequest = ProgramEndRequest::Error;
    }
};

extern Game_Runtime g_Runtime;

// Every interpreter context of one frame shares this many dispatched commands.
constexpr int kFrameCommandBudget = 5000000;
