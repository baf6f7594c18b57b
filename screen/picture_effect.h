#pragma once
// What the running effects of a picture add to one draw. While the scope lives, the picture's
// zoom, angle, opacity, position and corner values carry the effects; they are restored after.
#include "screen/game_picture.h"

class PictureEffectScope {
public:
    explicit PictureEffectScope(Game_Picture& picture);
    ~PictureEffectScope();
    PictureEffectScope(const PictureEffectScope&) = delete;
    PictureEffectScope& operator=(const PictureEffectScope&) = delete;

    int colorOffset[3] = {0, 0, 0};  // brightness offsets of the colour effects, red, green, blue
    int offsetX = 0, offsetY = 0;    // offset change and swing, in game pixels
    int pointX = 0, pointY = 0;      // zoom about a point: the point and the scale in percent
    int scale = 100;

private:
    struct Saved {
        explicit Saved(const Game_Picture& p);
        double xTarget, xStart, yTarget, yStart;
        double zoomXTarget, zoomXStart, zoomYTarget, zoomYStart;
        int angleTarget, angleStart, opacityTarget, opacityStart;
        double cornerXTarget[4], cornerXStart[4], cornerYTarget[4], cornerYStart[4];
    };
    Game_Picture& picture_;
    Saved saved_;
};
