#pragma once
// Draws one character on the map: its chip cell (or a tileset tile), overlays, shadow, bush,
// blend, flash and blink colours, opacity fade, map zoom and screen scale.
#include <cstdint>
#include <string>
#include <vector>

class Game_Character;

// What picks the chip cell of one frame.
struct ChipCellQuery {
    int kind = 0;       // chipKind: 0 plain, 1 standing frame first, 2 two sets
    int direction = 2;  // keypad
    int pattern = 0;
    int patterns = 3;  // P, the animation pattern count
    int columns = 3;   // cells per row of the image
    bool eightDirections = false;
    bool moving = false;
};
// The handle-list entry (from 1) of the chip cell.
int32_t ChipCell(const ChipCellQuery& q);
// The shadow image's entry for the same direction and pattern.
int32_t ShadowCell(const ChipCellQuery& q, int shadowColumns);
// The chip image's columns for a kind, halved without eight directions; a tile graphic has 8.
int ChipColumns(int kind, int patterns, bool eightDirections);
// Option byte 7 of the basic information; a count below 1 is taken as 3 (it divides images).
int ChipPatternCount();

// The brightness offset per channel (red, green, blue) of a character's flash and blink.
struct SpriteColor {
    bool active = false;
    int value[3] = {0, 0, 0};
};
SpriteColor CharacterColor(const Game_Character& c);

struct CharacterSprite {
    int32_t imageSet = -1;  // GraphicCache entry of the chip image, -1 none
    int32_t cell = 0;       // entry of imageSet's handle list drawn this frame
    int32_t shadowCell = 0;
    int32_t shadowImageSet = -1;
    Game_Character* character = nullptr;  // not owned
    int32_t screenX = 0, screenY = 0;     // anchor: horizontal centre, bottom of the body
    int32_t priority = 0;                 // 999 drawn on top
    int32_t sortY = 0;
    int32_t alpha = 0;
    int32_t blend = 0;
    int32_t loadedTileGraphic = -1;
    int32_t halfWidth = 0, height = 0;
    int32_t shadowHalfWidth = 0, shadowHeight = 0;
    std::string loadedName;
    uint8_t failed = 0;  // an image did not load: nothing is drawn
    int32_t chipWidth = 0, chipHeight = 0;
    int32_t loadedKind = 0;
    int32_t columns = 6;
    int32_t shadowColumns = 0;
    std::vector<int32_t> overlayImageSets;
    std::vector<std::string> overlayNames;
    std::vector<int32_t> overlayHalfWidths, overlayHeights;
    std::vector<int32_t> overlayCellWidths, overlayCellHeights;

    CharacterSprite() = default;
    // Links itself into the character and runs a first update.
    explicit CharacterSprite(Game_Character* c);
    CharacterSprite(const CharacterSprite&) = delete;
    CharacterSprite& operator=(const CharacterSprite&) = delete;
    // The character's link follows the sprite when it moves.
    CharacterSprite(CharacterSprite&& other) noexcept;
    CharacterSprite& operator=(CharacterSprite&& other) noexcept;
    ~CharacterSprite() = default;

    // Brings the cached images in line with the character's names.
    void LoadGraphics();
    // Computes the frame's cell, position and alpha, and draws the character.
    void Update();

private:
    void LoadBase(bool& reloaded);
    void LoadShadow(bool baseReloaded);
    void LoadOverlays();
    void ChooseCell(bool moving);
    bool IsInBush() const;
    void Draw(bool bush);
};
