#pragma once
// The demo game's images, drawn by code: a tileset and character chips.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image_files.h"

// Straight ARGB pixels drawn by code and saved as PNG.
struct Canvas {
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    void Set(int x, int y, uint32_t argb) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = argb;
    }
    void Rect(int x, int y, int w, int h, uint32_t argb) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, argb);
    }
    void Disc(int cx, int cy, int r, uint32_t argb) {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r) Set(cx + i, cy + j, argb);
    }
    bool Save(const std::string& path) const {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        return WritePngFile(path, pixels.data(), width, height);
    }
};

// Tile numbers of the demo tileset image (8 tiles a row).
enum DemoTile {
    kGrass = 0,
    kPath,
    kWater,
    kTree,
    kWall,
    kFloor,
    kFlowers,
    kSand,
    kRoof,
    kDoor,
    kTable,
    kChest,
    kStairs,
    kShelf,
    kPot,
    kRug,
};
constexpr int kDemoTileCount = 16;

// Chips of things that stand on the map: the village's sign and the forest's flower bed.
inline constexpr const char* kDemoSignChip = "CharaChip/demo_sign.png";
inline constexpr const char* kDemoFlowerBedChip = "CharaChip/demo_flower_bed.png";

// Writes "MapChip/demo_tiles.png" and the character chips under `dataFolder`. False on failure.
bool WriteDemoImages(const std::string& dataFolder);
