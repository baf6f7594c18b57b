#pragma once
// PNG files written byte by byte: at sample depths our own image writer does not make, and as
// bytes the test writes where it likes (the player's writer keeps to the game's folder).
#include <cstdint>
#include <string>
#include <vector>

// A PNG of one IDAT chunk and no colour or gamma chunks: `samples` are the rows' samples (RGB or
// RGBA by `alpha`) at 8 or 16 bits, high byte first.
std::string MakePng(int width, int height, int bits, bool alpha, const std::vector<uint16_t>& samples);

// A player image as an 8-bit RGBA PNG of its straight (not premultiplied) pixels; empty for no image.
std::string ImagePng(int image);
