#pragma once
// Inside the platform layer only: the GPU form of the drawing roles. While it is on, layers,
// clears and the present are drawn by OpenGL into textures that mirror the pixel stores; the
// CPU pixels of a store the GPU drew are brought back only when a software role reads or
// changes them (pixel queries, captures, filters, roles without a GPU form).
#include "platform/graphics_internal.h"

bool GpuFormOn();
// Draws the layer on the GPU; false when the software compositor must draw it (a source that
// is its own target, a texture past the GPU's limit, a failing GPU).
bool GpuCompositeLayer(const DrawSettings& settings, const DrawLayer& layer);
bool GpuClearTarget(ImageEntry& target, uint32_t color);
// Draws the layers the GPU form holds to draw together; every other use of the GPU's pixels (and
// every change of the mask screen) first calls this.
void FlushGpuLayers();
// Shows the back screen in the window, scaled on the GPU. False: present in software. True
// without showing anything for a frame whose GPU draws a context reset took (see GpuPixelsLost).
bool GpuPresent(ImageEntry& back);
// The window was uncovered: the frame the GPU form showed last is drawn into it again, unless the
// back screen has been drawn into since. False when the GPU form did not show the last frame.
bool GpuShowAgain();
// The filters on the GPU; false: the software form filters (the GPU form is off, or failed).
bool GpuApplyTable(int image, const uint8_t table[256]);
bool GpuApplyHsb(int image, bool absoluteHue, int hue, double saturation, double brightness);
// `weights` from the centre out, whole numbers summing (both sides) to 65536.
bool GpuApplyBlur(int image, const std::vector<float>& weights);
// Brings back the CPU pixels of every store (or of one) the GPU drew since they were last read;
// none after a context reset, which turns the form off.
void GpuPixelsToCpu();
void GpuPixelsToCpu(PixelStore& store);
// Turns the GPU form off: pixels back to the CPU, GPU objects and the context released.
void GpuFormOff();
