#pragma once
// A TrueType face without outlines whose one strike holds its glyphs as PNG images (an "sbix"
// table), as colour emoji fonts do: tests and fuzz targets build it with a glyph as large as a
// PNG may declare, to show that such images are never unpacked to draw text.
#include <cstdint>
#include <string>

// A black grey PNG of `side` x `side` whose pixel data are packed as tightly as zlib packs them
// (about a thousandth of what they unpack to), written without holding them unpacked.
std::string BlackPngBytes(uint32_t side);

// The face of `family`, at a strike of `ppem` pixels, mapping the character 'H' to one glyph
// whose image is `png`.
std::string PngStrikeFont(const std::string& family, const std::string& png, uint16_t ppem = 16);
