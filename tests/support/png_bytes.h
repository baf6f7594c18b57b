#pragma once
// PNG files written byte by byte, at sample depths our own image writer does not make.
#include <cstdint>
#include <string>
#include <vector>

// A PNG of one IDAT chunk and no colour or gamma chunks: `samples` are the rows' samples (RGB or
// RGBA by `alpha`) at 8 or 16 bits, high byte first.
std::string MakePng(int width, int height, int bits, bool alpha, const std::vector<uint16_t>& samples);
