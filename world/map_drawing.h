#pragma once
// The drawables of the map world: character sprites, the tile-layer renderer and the panorama
// and fog layers.
#include <cstdint>
#include <string>
#include <vector>

#include "world/character_sprite.h"
#include "world/game_character.h"
#include "world/map_tile_renderer.h"

// A panorama or fog: the shown image, tiled over the screen with its scroll and wrap offsets.
struct ScrollingLayer {
    int32_t shownNumber = -1;   // system-database row shown, -1 none, -2 from the setting text
    int32_t layerGraphic = -1;  // GraphicCache entry, -1 none
    int32_t layerImageWidth = 0;
    int32_t layerImageHeight = 0;
    int32_t layerOffsetX = 0;  // draw offset in 1/8 pixel, 0 up to 8 x the image size
    int32_t layerOffsetY = 0;
    int32_t layerScrollX = 0;  // scroll accumulators in 1/8 pixel
    int32_t layerScrollY = 0;
};

// A panorama or fog setting text without its carriage returns, cut at its first three line feeds:
// the image name, speed X, speed Y and the rest (the parallax).
std::vector<std::string> SplitLayerSetting(std::string text);

// Shows what the panorama (fog) number selects: a row of the system database's type 13 or,
// for -2, the image the setting text names.
void ChangePanoramaByNumber(ScrollingLayer& layer);
void ChangeFogByNumber(ScrollingLayer& layer);
// Shows the image that the pending setting text names, with its optional speed and parallax lines.
void ApplyPanoramaSetting(ScrollingLayer& layer);
void ApplyFogSetting(ScrollingLayer& layer);
// One update of the scrolling.
void UpdatePanoramaScroll(ScrollingLayer& layer);
void UpdateFogScroll(ScrollingLayer& layer);
// Applies pending changes, then draws the layer over the whole screen.
void DrawPanorama(ScrollingLayer& layer);
void DrawFog(ScrollingLayer& layer);
