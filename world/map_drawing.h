#pragma once
// The drawables of the map world: character sprites, the tile-layer renderer and the panorama
// and fog layers.
#include <string>
#include <vector>

#include "world/game_character.h"
#include "world/map_tile_renderer.h"

struct CharacterSprite {
    Game_Character* character = nullptr;
    int shownTile = -1;      // the tile number shown; -1 for a chip image
    int frameColumns = 3;    // frame columns of the chip image
    int tileValue = 0;       // the shown tile's number + 1 (tile graphics only)
    int loadCount = 0;       // LoadGraphics calls, until the images are loaded for real

    CharacterSprite() = default;
    explicit CharacterSprite(Game_Character* bound) : character(bound) {}
    // Computes the chip cell and screen position and draws the sprite.
    void Update() {}
    // (Re)loads the chip image, tile graphic and overlays from the character's names.
    void LoadGraphics() { ++loadCount; }
};

// A panorama or fog layer: image and number -1 when there is none.
struct ScrollingLayer {
    int image = -1;
    int number = -1;
    int values[6] = {0, 0, 0, 0, 0, 0};
};

void UpdatePanoramaScroll(ScrollingLayer& layer);
void UpdateFogScroll(ScrollingLayer& layer);
void DrawPanorama(ScrollingLayer& layer);
void DrawFog(ScrollingLayer& layer);
