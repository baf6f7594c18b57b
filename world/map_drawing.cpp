#include "world/map_drawing.h"

#include "core/string_utils.h"

// The panorama and fog scroll and draw with the map world.
void UpdatePanoramaScroll(MapLayerState&) {}
void UpdateFogScroll(MapLayerState&) {}
void DrawPanorama(MapLayerState&) {}
void DrawFog(MapLayerState&) {}

MapTileRenderer* LastDrawingRenderer = nullptr;

void MapTileRenderer::DrawLayers(int, int) { LastDrawingRenderer = this; }

int MapTileRenderer::GetTileInfo(int kind, int value, int x, int y, int layer, int halfTile) {
    calls.push_back(FormatString("GetTileInfo %d %d %d %d %d %d", kind, value, x, y, layer, halfTile));
    return kind == 5 ? value : 0;
}
