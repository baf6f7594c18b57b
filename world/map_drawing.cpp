#include "world/map_drawing.h"

// The panorama and fog scroll and draw with the map world.
void UpdatePanoramaScroll(MapLayerState&) {}
void UpdateFogScroll(MapLayerState&) {}
void DrawPanorama(MapLayerState&) {}
void DrawFog(MapLayerState&) {}
