// Hands the back screen to the window.
#include "platform/graphics_internal.h"
#include "platform/window.h"

int PresentScreen() {
    FinishDrawBatch();
    ImageEntry* back = FindImage(GetBackScreen());
    if (!back) return -1;
    return PresentPixels(back->store->pixels.data(), back->width, back->height, back->store->width * 4);
}
