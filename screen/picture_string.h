#pragma once
// String pictures: a text drawn through the picture's text object, its box standing at the
// picture's position by the anchor and turned about its own centre.
#include "screen/game_picture.h"
#include "screen/picture_effect.h"

struct TextOrigin {
    double x = 0, y = 0;
};

// The point the text engine lays the text out from, in screen pixels, with the change r of t
// frames remaining and the current angle (tenths of a degree); before the map scroll.
TextOrigin StringPictureOrigin(const Game_Picture& picture, int remaining, int total, int angle);
// Sets the text origin for this frame, scrolled with the map and wrapped on a looping map for a
// map-fixed picture (the wrap offsets gain what the wrap moved), then moved by the zoom about a
// point and the offsets of the running effects.
void PlaceStringPicture(Game_Picture& picture, int remaining, int total, int angle, const PictureEffectScope& effects);
// One drawing pass of the text with the blend and brightness already set; `pointScale` is the
// zoom about a point in percent.
void DrawStringPicture(Game_Picture& picture, int angle, double zoomX, double zoomY, int pointScale);
