#pragma once
// Everything that stands on the map: the hero, the five followers and the map events. Cells are
// half tiles, drawn positions quarter pixels, directions keypad numbers (2 down, 4 left, 6 right,
// 8 up, 1 3 7 9 the diagonals).
#include <cstdint>
#include <string>
#include <vector>

#include "data/event_command.h"

struct CharacterSprite;

class Game_Character {
public:
    std::string graphicName;       // chip image; empty = none
    int32_t id = -2;               // -2 the hero, -3 - i follower i, else the event ID
    int32_t x = 0, y = 0;          // cell, half tiles
    int32_t realX = 0, realY = 0;  // drawn position, quarter pixels
    int32_t tileGraphic = -1;      // tileset cell shown instead of a chip; -1 none
    int16_t opacity = 255;
    int16_t blendMode = 0;
    int16_t direction = 2;
    int16_t pattern = 1;
    int16_t basePattern = 0;
    int16_t pageDirection = 2;
    int16_t chipKind = 0;     // 0 plain, 1 "T", 2 "TX", -1 "$"
    uint8_t routeActive = 0;  // a forced route runs
    uint8_t through = 0;
    uint8_t isPlayer = 0;
    uint8_t eightDirChip = 1;
    int16_t moveType = 0;  // 0 none, 1 custom route, 2 random, 3 approach
    int16_t speed = 3;     // kept as set; table reads clamp it to 0-6
    int16_t animSpeed = 2;
    int16_t moveFrequency = 6;
    int16_t animStep = 0;
    int16_t animBase = 0;
    int32_t stopCount = 0;
    int32_t jumpFrames = 0;
    int32_t jumpPeak = 0;
    int32_t routeWait = 0;
    int32_t savedDirection = 0;
    RouteRecord route;
    RouteRecord savedRoute;
    // Routes may hold up to 65,536 moves: a 16-bit index would wrap.
    int32_t routeIndex = 0;
    int32_t savedRouteIndex = 0;
    uint8_t walkAnimation = 1;
    uint8_t stepAnimation = 0;
    uint8_t directionFixed = 0;
    uint8_t drawOnTop = 0;
    uint8_t facedPlayer = 0;
    int32_t stepSize = 1;  // 1 half tile, 2 whole tile
    uint8_t tall = 0;      // occupies its row and the row above
    uint8_t slideAlongWalls = 0;
    uint8_t approachSlide = 0;
    int16_t loadedShadowIndex = -1;
    uint8_t erased = 0;
    uint8_t isFollower = 0;
    uint8_t stepped = 0;
    uint8_t offGrid = 0;
    uint8_t offGridPrev = 0;
    int32_t height = 0;  // altitude in pixels
    std::vector<int32_t> extraInts;
    int32_t chipWidth = 0, chipHeight = 0;
    int32_t flashColor = 0;  // three bytes R, G, B, each 100 + value
    int32_t flashFrames = 1;
    int32_t flashRemaining = 0;
    int32_t shakeAmpX = 0, shakeAmpY = 0;
    int32_t shakeSwings = 0;
    int32_t shakeHalfPeriod = 1;
    int32_t shakeCounter = 0;
    int32_t shakeDisplaceX = 0, shakeDisplaceY = 0;
    int32_t blinkColor = 0;
    int32_t blinkPeriod = 0;
    int32_t blinkPhase = 0;
    int32_t blinkMode = 0;
    int32_t lastStepDirection = 0;
    uint8_t offGridPrev2 = 0;
    std::vector<uint8_t> shadowIndex{0};  // entry 0 is the shadow number, 255 none
    std::vector<int32_t> moveHistory;     // hero only: directions of grid steps, newest first
    int32_t opacityTarget = 0, opacityStart = 0;
    int32_t opacityRemaining = 0, opacityFrames = 0;
    std::vector<std::string> overlayGraphics;
    int32_t forcedCell = 0;
    int32_t animMode = 0;
    int32_t overlaysChanged = 0;
    uint8_t useMask = 0;
    CharacterSprite* sprite = nullptr;  // not owned
    int32_t pixelOffsetX = 0, pixelOffsetY = 0;
    int32_t pixelMoved = 0;
    int32_t cellCrossed = 0;
    int32_t pixelRequestX = 0, pixelRequestY = 0;
    int32_t pixelDoneX = 0, pixelDoneY = 0;
    int32_t lastPixelDoneX = 0, prevPixelDoneX = 0;
    int32_t lastPixelDoneY = 0, prevPixelDoneY = 0;
    std::vector<int32_t> pixelHistoryX, pixelHistoryY;  // hero only, newest first
    uint8_t pixelHistoryPushed = 0;
    double animCounter = 0.0;

    // Set and read by the scene around map transfers.
    uint8_t spriteRefresh = 0;
    uint8_t patternHold1 = 0;
    uint8_t patternHold2 = 0;

    Game_Character();
    Game_Character(const Game_Character&) = default;
    Game_Character(Game_Character&&) = default;
    Game_Character& operator=(const Game_Character&) = default;
    Game_Character& operator=(Game_Character&&) = default;
    virtual ~Game_Character() = default;

    // Re-selects a map event's page. Mode 1 applies the appearance only: the active page, its
    // commands and the start flag stay (a running parallel page keeps its interpreter).
    virtual void Refresh(int mode) { (void)mode; }
    void ApplySystemSettings();
    // The chip kind from what the name contains; the last match wins.
    void SetGraphic(const std::string& name);
    void SetOverlayGraphic(const std::string& name, int slot);
    // The character record of saves (character_save.cpp). A failed read changes nothing.
    bool WriteSave();
    bool ReadSave();

    // Movement (character_movement.cpp).
    bool CanPass(int32_t fromX, int32_t fromY, int dir);
    void MoveTo(int32_t toX, int32_t toY, int halfTiles);
    void MoveDown(bool turnFirst) { StepStraight(2, turnFirst); }
    void MoveLeft(bool turnFirst) { StepStraight(4, turnFirst); }
    void MoveRight(bool turnFirst) { StepStraight(6, turnFirst); }
    void MoveUp(bool turnFirst) { StepStraight(8, turnFirst); }
    void MoveDownLeft(bool turnFirst) { StepDiagonal(1, turnFirst); }
    void MoveDownRight(bool turnFirst) { StepDiagonal(3, turnFirst); }
    void MoveUpLeft(bool turnFirst) { StepDiagonal(7, turnFirst); }
    void MoveUpRight(bool turnFirst) { StepDiagonal(9, turnFirst); }
    // The step primitive of direction 1-9 (5 and others: nothing).
    void StepInDirection(int dir, bool turnFirst);
    void MoveRandom();
    void MoveTowardPlayer();
    void MoveAwayFromPlayer();
    void MoveBackward();
    bool MoveTowardCharacter(uint8_t byCharacter, int32_t a, int32_t b);
    void Jump(int32_t dx, int32_t dy);
    void TurnRight();
    void TurnLeft();
    void TurnTowardPlayer();
    void TurnAwayFromPlayer();
    void FaceVector(int32_t dx, int32_t dy);
    // Turns by the diagonal facing rule (without an eight-direction chip the nearest straight).
    void FaceDiagonal(int dir);
    void UpdateMovement();
    void UpdateSmoothStep();

    // Pixel movement and screen position (pixel_movement.cpp).
    bool UpdateOffGridFlag();
    void MoveByPixels(int32_t dx, int32_t dy);
    int ScreenX(bool wrap) const;
    int ScreenY(bool wrap) const;
    int ScreenSortY() const;

    // Routes (character_route.cpp).
    void UpdateMoveRoute();
    void CheckRouteVariables();
    // Runs one route command (arguments mapped); false when the executor stops for this call.
    bool RunRouteCommand(const MoveCommand& command, bool pageRoute);

    // The cell changes only here, so that the map's index of event cells stays true.
    void SetCell(int32_t newX, int32_t newY);
    bool operator==(const Game_Character&) const = default;

protected:
    void StepStraight(int dir, bool turnFirst);
    void StepDiagonal(int dir, bool turnFirst);
    // The choice of step toward a cell difference (dx, dy) shared by the approach moves.
    void StepToward(int32_t dx, int32_t dy, bool eventStep);
};

// The cells a step of `s` in keypad direction `dir` moves along X and Y.
inline int32_t StepDeltaX(int dir, int32_t s) {
    return (dir == 3 || dir == 6 || dir == 9) ? s : (dir == 1 || dir == 4 || dir == 7) ? -s : 0;
}
inline int32_t StepDeltaY(int dir, int32_t s) { return (dir >= 1 && dir <= 3) ? s : (dir >= 7 && dir <= 9) ? -s : 0; }
// A random step direction by the game's number of movement directions; 0 for none.
int RandomStepDirection();
// Whether a character's cell lies on a map of `width` x `height` tiles or at most a tile past
// its edge, where a step or a half-tile placement takes it before it wraps or stops. A saved
// character anywhere else comes from a damaged file.
bool IsCellNearMap(int32_t x, int32_t y, int32_t width, int32_t height);
// Quarter pixels per half-tile cell; a quarter tile in pixels.
int CellQuarterPixels();
int TileSizeQuarter();
// The game screen in pixels (the window size over the screen scale).
int GameScreenWidth();
int GameScreenHeight();
// The table speed of a character (quarter pixels per frame); the index is clamped to 0-6.
int SpeedTableValue(const Game_Character& character);
// The animation threshold of an animation speed, clamped to 0-6.
int AnimationThreshold(int animSpeed);
// Game.dat option bytes, 0 when absent.
int GameOption(int index);
// True while the main interpreter runs a command list.
bool MainInterpreterBusy();
