#pragma once
// Everything that stands on the map: the player, the followers and the map events. The map world
// gives them positions, movement and pages; until then a character carries what the frame and the
// event commands read and write, and its operations record what they were asked.
#include <cstdint>
#include <string>
#include <vector>

#include "data/map_file.h"

struct CharacterSprite;

class Game_Character {
public:
    int id = 0;                  // -2 the player, -3 - i follower i, else the map event's ID
    uint8_t belowFlag = 0;       // drawn in the row list below the normal characters
    uint8_t aboveFlag = 0;       // drawn in the row list above them
    int heightValue = 0;         // read by the draw order's row limit
    uint8_t spriteRefresh = 0;   // set when a sprite is bound
    uint8_t patternHold1 = 0;    // while either is set a transfer puts the pattern at rest
    uint8_t patternHold2 = 0;

    // Position and appearance.
    int x = 0, y = 0;                        // half tiles
    int quarterX = 0, quarterY = 0;          // quarter pixels
    int pixelOffsetX = 0, pixelOffsetY = 0;  // inside the half tile
    int height = 0;
    uint8_t offGrid = 0;
    uint8_t halfTileOption = 0;              // copy of Game.dat option 9 being 1
    std::vector<uint8_t> shadows{0};         // shadow number first; 255 none
    int16_t direction = 2;
    uint8_t directionFix = 0;
    int16_t savedDirection = 0;
    int16_t pattern = 1;
    int16_t opacity = 255;
    std::string graphicFile;
    int graphicTile = -1;                    // 0 or more: the graphic is a map tile
    int16_t chipKind = 0;                    // -1 "$", 0 plain, 1 "T", 2 "TX"
    std::vector<std::string> overlayGraphics = std::vector<std::string>(5);
    uint8_t playerFlag = 0;
    uint8_t followerFlag = 0;
    uint8_t pagelessFlag = 0;
    // On followers: the party command resets the mark and copies the state's party value in.
    int16_t partyResetMark = -1;
    uint8_t partyValue = 0;
    uint8_t moving[3] = {0, 0, 0};           // this frame, the previous frame, the one before
    int moveCounters[4] = {0, 0, 0, 0};      // X, Y of this frame, X, Y of the previous one
    uint8_t routeMoving = 0;
    RouteRecord currentRoute;                // the route handed by a command, and the one it
    RouteRecord savedRoute;                  // interrupted, with their move indexes
    int16_t routeIndex = 0;
    int16_t savedRouteIndex = 0;
    int routeCounter = 0;
    CharacterSprite* sprite = nullptr;       // none while the character has no sprite

    // Effects the event commands start; the drawing runs them down.
    int flashColor = 0x646464;               // R, G, B percentages, 100 = no change
    int flashTotal = 0, flashRemaining = 0;
    int shakeX = 0, shakeY = 0, shakeSwings = 0, shakeHalf = 0, shakeCountdown = 0;
    int repeatFlashColor = 0x646464, repeatFlashPeriod = 0, repeatFlashPhase = 0, repeatFlashMode = 0;
    int opacityOffsetTarget = 0, opacityOffsetStart = 0, opacityOffsetRemaining = 0, opacityOffsetTotal = 0;
    int fixedCell = 0;
    int drawHeight = 0;
    uint8_t animateInPlace = 0;
    uint8_t maskFlag = 0;

    // What the operations below were asked, in order, for the map world to take over.
    std::vector<std::string> calls;

    virtual ~Game_Character() = default;
    // Re-selects a map event's page; nothing on the player and the followers.
    virtual void Refresh(int mode);
    // The Y that orders characters for drawing (may be negative).
    int ScreenSortY() const { return 0; }
    // Places the character at once (unit 0 tiles, 1 half tiles).
    void MoveTo(int toX, int toY, int unit);
    // Moves by pixels at once, crossing half-tile borders where the way is open.
    void MoveByPixels(int dx, int dy);
    // Sets the graphic and the chip kind from the name's ending.
    void SetGraphic(const std::string& fileName);
    void SetOverlayGraphic(const std::string& fileName, int slot);
    // Screen position in pixels; `wrap` folds a position off one edge of a looping map.
    int ScreenX(bool wrap) const;
    int ScreenY(bool wrap) const;
    // True, with the off-grid byte set, while the character stands between half-tile cells.
    bool UpdateOffGridFlag();
    // Runs the next step of the current route; the route-moving flag clears when it is done.
    void UpdateMoveRoute();
};

// Rewrites the self-variable references in the character's current route into its own.
void ResolveRouteSelfVariables(Game_Character& character);

// A map event.
class Game_Event : public Game_Character {
public:
    uint8_t startFlag = 0;
    int trigger = 0;
    int selectedPage = -1;       // -1 none
    int appliedPage = -1;
    int eraseFramesTotal = -1;   // -1 while the event is not being erased
    int eraseFramesLeft = 0;
    int eraseStartOpacity = 0;
    std::vector<EventCommand> activeCommands;  // the active page's command list
    MapEventDef definition;      // the event's copy of its definition with its pages

    // Once per frame: erase fade and the event's own interpreter.
    void Update() {}
};
