#pragma once
// The tile size, in pixels, of the maps and chip images that the frame tests draw.
inline constexpr int kTile = 16;
