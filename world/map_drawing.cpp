#include "world/map_drawing.h"

// The panorama and fog scroll and draw with the map world.
void UpdatePanoramaScroll(ScrollingLayer&) {}
void UpdateFogScroll(ScrollingLayer&) {}
void DrawPanorama(ScrollingLayer&) {}
void DrawFog(ScrollingLayer&) {}
