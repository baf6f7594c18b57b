#pragma once
// The demo game's images, drawn by code: a tileset and character chips.
#include <string>

// Tile numbers of the demo tileset image (8 tiles a row).
enum DemoTile {
    kGrass = 0, kPath, kWater, kTree, kWall, kFloor, kFlowers, kSand,
    kRoof, kDoor, kTable, kChest, kStairs, kShelf, kPot, kRug,
};
constexpr int kDemoTileCount = 16;

// Writes "MapChip/demo_tiles.png" and the character chips under `dataFolder`. False on failure.
bool WriteDemoImages(const std::string& dataFolder);
