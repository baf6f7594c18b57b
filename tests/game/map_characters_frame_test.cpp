#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/graphics.h"
#include "core/game_runtime.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "game/game_scene.h"
#include "tests/support/frame_data_folder.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_tile.h"

namespace {

constexpr int kCharactersWidth = 128, kCharactersHeight = 96;
constexpr uint32_t kGrass = 0xFF407030, kFence = 0xFFB08040, kRoof = 0xFF803030, kBody = 0xFF4060E0;

// The map part of a frame: characters come out between the tile rows by their feet.
class MapCharactersFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.started());
        g_GameInfo.Options[1] = 4;  // four-direction chips
        g_GameInfo.Options[7] = 3;
        WriteImages();
        OpenMap();
    }
    void TearDown() override { scene_.reset(); }
    void WriteImages() {
        // Tiles: 1 grass, 2 a fence (its top half clear), 3 a roof.
        int tiles = CreateImage(8 * kTile, kTile);
        for (int x = 0; x < 8 * kTile; ++x)
            for (int y = 0; y < kTile; ++y) {
                const int tile = x / kTile;
                uint32_t c = tile == 1   ? kGrass
                             : tile == 2 ? (y >= kTile / 2 || x % 4 == 0 ? kFence : 0)
                             : tile == 3 ? kRoof
                                         : 0;
                SetImagePixel(tiles, x, y, c);
            }
        ASSERT_EQ(SaveImagePng(tiles, g_DataPath + "tiles.png"), 0);
        DeleteImage(tiles);
        int chip = CreateImage(3 * 16, 4 * 24);
        for (int x = 0; x < 48; ++x)
            for (int y = 0; y < 96; ++y)
                SetImagePixel(chip, x, y, x % 16 >= 3 && x % 16 < 13 && y % 24 >= 2 ? kBody : 0);
        ASSERT_EQ(SaveImagePng(chip, g_DataPath + "villager.png"), 0);
        DeleteImage(chip);
    }
    static void OpenMap() {
        g_WorldState.currentMap.mapData.settings.width = 8;
        g_WorldState.currentMap.mapData.settings.height = 6;
        g_WorldState.currentMap.mapData.layers[0] = MapLayer(8, 6, 1);
        g_WorldState.currentMap.mapData.layers[1] = MapLayer(8, 6, 100000);
        g_WorldState.currentMap.mapData.layers[2] = MapLayer(8, 6, 100000);
        for (int x = 1; x < 7; ++x) g_WorldState.currentMap.mapData.layers[1][static_cast<size_t>(x)][3] = 2;
        g_WorldState.currentMap.mapData.layers[1][6][1] = 3;
        g_WorldState.currentMap.tileFlags.assign(64, 0);
        g_WorldState.currentMap.tileFlags[32 + 2] = 0x100;  // the fence: row by row with the characters
        g_WorldState.currentMap.tileFlags[32 + 3] = 0x10;   // the roof: above every character
        g_WorldState.currentMap.tilesetImageName = "tiles.png";
    }
    // A villager standing with its feet at pixel row y x 8 + 16.
    static void AddVillager(int x, int y) {
        MapEventDef definition;
        definition.eventId = static_cast<int32_t>(g_WorldState.currentMap.events.size());
        definition.x = x / 2;
        definition.y = y / 2;
        definition.pages = {EventPage()};
        definition.pageCount = 1;
        g_WorldState.currentMap.mapData.events.push_back(definition);
        g_WorldState.currentMap.events.reserve(8);
        Game_Event& event = g_WorldState.currentMap.events.emplace_back(g_WorldState.currentMap.mapId, definition);
        event.SetCell(x, y);
        event.realX = x * 2 * kTile, event.realY = y * 2 * kTile;
        event.SetGraphic("villager.png");
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }

    FrameDataFolder world_{kCharactersWidth, kCharactersHeight, kTile};
    std::unique_ptr<GameScene> scene_;
};

TEST_F(MapCharactersFrame, CharactersInterleaveWithTheTileRowsByTheirFeet) {
    AddVillager(2, 4);   // behind the fence row: its feet above it
    AddVillager(6, 5);   // its feet inside the fence row: the fence covers them
    AddVillager(9, 7);   // in front of the fence: drawn over it
    AddVillager(12, 1);  // under the roof
    scene_ = std::make_unique<GameScene>();
    ClearDrawTarget(0);
    scene_->DrawLayers();
    ExpectImageMatchesReference(GetBackScreen(), "game/reference/map_characters_rows.png");
    EXPECT_EQ(Pixel(6 * 8 + 8, 5 * 8 + 16 - 2), kFence);  // the fence over the feet behind it
    EXPECT_EQ(Pixel(6 * 8 + 8, 5 * 8 + 16 - 12), kBody);
    EXPECT_EQ(Pixel(9 * 8 + 8, 3 * kTile + 12), kBody);  // the one in front covers the fence
    EXPECT_EQ(Pixel(12 * 8 + 8, 1 * kTile + 4), kRoof);  // the roof covers everyone
    EXPECT_EQ(Pixel(12 * 8 + 8, 1 * kTile - 4), kBody);
}

}  // namespace
