#pragma once
// The drawables of the map world: character sprites, the tile-layer renderer and the panorama
// and fog layers.
#include <string>
#include <vector>

#include "world/character_sprite.h"
#include "world/game_character.h"
#include "world/map_tile_renderer.h"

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
