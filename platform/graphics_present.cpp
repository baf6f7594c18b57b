// Hands the back screen to the window.
#include "platform/graphics_gl.h"
#include "platform/window.h"

int PresentScreen() {
    ImageEntry* back = FindImage(GetBackScreen());
    if (!back) return -1;
    if (GpuPresent(*back)) return 0;
    // With no window the frame is shown nowhere: the GPU keeps its pixels until they are asked for.
    if (GpuFormOn() && !IsPlatformStarted()) return -1;
    FinishDrawBatchFor(back->store.get());
    return PresentPixels(back->store->pixels.data(), back->width, back->height, back->store->width * 4);
}
