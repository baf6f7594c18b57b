#pragma once
// Everything that stands on the map: the player, the followers and the map events. The map world
// gives them positions, movement and pages; until then a character carries only what the frame
// reads.
#include <cstdint>

class Game_Character {
public:
    int id = 0;                  // -2 the player, -3 - i follower i, else the map event's ID
    uint8_t belowFlag = 0;       // drawn in the row list below the normal characters
    uint8_t aboveFlag = 0;       // drawn in the row list above them
    int heightValue = 0;         // read by the draw order's row limit
    uint8_t spriteRefresh = 0;   // set when a sprite is bound
    uint8_t patternHold1 = 0;    // while either is set a transfer puts the pattern at rest
    uint8_t patternHold2 = 0;

    virtual ~Game_Character() = default;
    // Re-selects a map event's page; nothing on the player and the followers.
    virtual void Refresh(int mode) { (void)mode; }
    // The Y that orders characters for drawing (may be negative).
    int ScreenSortY() const { return 0; }
    // Places the character at once (unit 0 tiles, 1 half tiles).
    void MoveTo(int x, int y, int unit) { (void)x, (void)y, (void)unit; }
};

// A map event.
class Game_Event : public Game_Character {
public:
    // Once per frame: erase fade and the event's own interpreter.
    void Update() {}
};
