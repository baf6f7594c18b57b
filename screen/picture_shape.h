#pragma once
// Sized pictures: shapes (box, line, oval, triangle, gradients) and framed windows, placed in a
// rectangle of their own width and height instead of an image cell.
#include "screen/game_picture.h"

// Where a sized picture lies, in game pixels. Shapes keep a reversed rectangle (a line may point
// any way); a framed window is put the right way round.
struct SizedPictureBox {
    double left = 0, right = 0, top = 0, bottom = 0;
};

// The rectangle of a sized picture with its change r of t frames remaining.
SizedPictureBox SizedPictureRect(const Game_Picture& picture, int remaining, int total);
// One drawing pass of the shape or window in `box` (game pixels, after the map scroll) with the
// blend and brightness already set; `angle` (tenths of a degree) turns a tiled window's centre.
void DrawSizedPicture(const Game_Picture& picture, const SizedPictureBox& box, int angle);
