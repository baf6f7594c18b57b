#pragma once
// The drawables of the map world: character sprites, the tile-layer renderer and the panorama
// and fog layers. Until the map world draws them they draw nothing.
#include <string>
#include <vector>

#include "world/game_character.h"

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

struct MapTileRenderer {
    int viewX = 0;   // view position in pixels, set every frame
    int viewY = 0;

    // Reloads the tileset graphics and derives the tiles' draw classes.
    void RefreshTileFlags() {}
    void LoadTileset() {}
    // Part 0 the lower layers, 1 one row of the upper layer, 2 the topmost layer.
    // Records this renderer as the one that draws the map.
    void DrawLayers(int part, int row);
    // Kind 0-5 of autotile value 1-31 at (x, y) of a layer: 0 quarter digits, 1 animation frame,
    // 2 frame count, 3 quarter chip (half-tile flag only), 4 frame count x 20, 5 the value.
    int GetTileInfo(int kind, int value, int x, int y, int layer, int halfTile);
    // What GetTileInfo was asked, in order.
    std::vector<std::string> calls;
};

// The renderer that drew the map layers last; none before the first draw.
extern MapTileRenderer* LastDrawingRenderer;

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
