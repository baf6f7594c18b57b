#pragma once
// The drawables of the map world: character sprites, the tile-layer renderer and the panorama
// and fog layers. Until the map world draws them they draw nothing.
#include "world/game_character.h"

struct CharacterSprite {
    Game_Character* character = nullptr;

    CharacterSprite() = default;
    explicit CharacterSprite(Game_Character* bound) : character(bound) {}
    // Computes the chip cell and screen position and draws the sprite.
    void Update() {}
    // (Re)loads the chip image, tile graphic and overlays from the character's names.
    void LoadGraphics() {}
};

struct MapTileRenderer {
    int viewX = 0;   // view position in pixels, set every frame
    int viewY = 0;

    // Reloads the tileset graphics and derives the tiles' draw classes.
    void RefreshTileFlags() {}
    void LoadTileset() {}
    // Part 0 the lower layers, 1 one row of the upper layer, 2 the topmost layer.
    void DrawLayers(int part, int row) { (void)part, (void)row; }
};

// A panorama or fog layer: image and number -1 when there is none.
struct MapLayerState {
    int image = -1;
    int number = -1;
    int values[6] = {0, 0, 0, 0, 0, 0};
};

void UpdatePanoramaScroll(MapLayerState& layer);
void UpdateFogScroll(MapLayerState& layer);
void DrawPanorama(MapLayerState& layer);
void DrawFog(MapLayerState& layer);
