#pragma once
// Opaque black and white as pixels (0xAARRGGBB), for the drawing tests.
#include <cstdint>

inline constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
