#pragma once
// Stretched draws repeated the same way every frame (map pieces under a held zoom): with nearest
// sampling the stretched pixels are kept and later drawn plainly, giving the same pixels as
// DrawImageStretched at a fraction of its cost.

// As DrawImageStretched; with nearest sampling the stretched pixels are kept, keyed by the image's
// pixels and by the source column and row each target pixel shows, and drawn plainly from then on.
// Smooth sampling, mirroring and an open draw batch draw as DrawImageStretched.
int DrawImageStretchedKept(int x1, int y1, int x2, int y2, int image, bool transparent);
// Releases every kept stretch (when the zoom or the images change; a bound drops them too).
void DropKeptStretches();
// Number of kept stretches (tests).
int CountKeptStretches();
