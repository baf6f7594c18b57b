#pragma once
// Image files: PNG and JPEG out; what reads them in is the decoder process's
// (decode/image_decode.h), reached through the image table (platform/graphics.h).
#include <cstdint>
#include <string>

#include "decode/image_decode.h"

// Both writers replace the file whole (see WriteFileAtomically): a failed write leaves the old
// file as it was.
// `straight` holds non-premultiplied 0xAARRGGBB pixels. True on success; else `writeError`, when
// given, holds the system's error of the write (0 when the file was never tried).
bool WritePngFile(const std::string& path, const uint32_t* straight, int width, int height, int* writeError = nullptr);
// `pixels` are 0xAARRGGBB whose alpha is ignored, so premultiplied pixels come out as drawn on
// black. Quality 1-100 (the library holds others to the range). True on success.
bool WriteJpegFile(const std::string& path, const uint32_t* pixels, int width, int height, int quality);
