#include "world/character_sprite.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "platform/graphics.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/game_character.h"
#include "world/world_state.h"
#include "tests/support/frame_data_folder.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_tile.h"

namespace {

constexpr int kSpriteScreenW = 192, kSpriteScreenH = 112;
constexpr int kCellW = 16, kCellH = 24;
constexpr uint32_t kBackground = 0x304050;

// Body colours by direction row (down, left, right, up); the right half of an eight-direction
// chip (the diagonals) is drawn darker.
constexpr uint32_t kRowColors[4] = {0xFFD04040, 0xFF40B040, 0xFF4060E0, 0xFFE0D040};

uint32_t Darker(uint32_t c) { return 0xFF000000u | ((c >> 1) & 0x7F7F7F); }

// A chip image of `columns` x 4 cells: a transparent frame of one pixel, the body coloured by
// its row, and a white bar whose place tells the cell's column.
void PaintChip(int image, int columns, int cellW, int cellH, bool eightDirections) {
    int width = 0, height = 0;
    GetImageSize(image, width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const int column = x / cellW, row = std::min(3, y / cellH), inX = x % cellW, inY = y % cellH;
            uint32_t color = 0;
            if (inX > 0 && inX < cellW - 1 && inY > 0 && inY < cellH - 1 && column < columns) {
                color = kRowColors[row];
                if (eightDirections && column >= columns / 2) color = Darker(color);
                if (inX >= 1 + 2 * (column % 7) && inX < 3 + 2 * (column % 7) && inY > cellH / 3) color = 0xFFFFFFFF;
            }
            SetImagePixel(image, x, y, color);
        }
}

class CharacterSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.started());
        g_GameInfo.Options[7] = 3;
        WriteChip("plain.png", 3, false);
        WriteChip("eight.png", 6, true);
        WriteChip("walkT.png", 4, false);
        WriteChip("runTX.png", 6, false);
        WriteHat("hat.png", 3);
        WriteShadow("shadow.png", 3);
        WriteTiles("tiles.png");
        int statue = CreateImage(20, 30);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 30; ++y) SetImagePixel(statue, x, y, (x + y) % 6 < 3 ? 0xFFA0A0A0 : 0xFF606060);
        ASSERT_EQ(SaveImagePng(statue, g_DataPath + "statue$.png"), 0);
        DeleteImage(statue);
        OpenMap();
    }
    void TearDown() override {
        sprites_.clear();
        characters_.clear();
    }

    void WriteChip(const std::string& name, int columns, bool eightDirections, int cellW = kCellW, int cellH = kCellH) {
        int image = CreateImage(columns * cellW, 4 * cellH);
        PaintChip(image, columns, cellW, cellH, eightDirections);
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // An overlay of the plain chip's size: a black hat on every cell.
    void WriteHat(const std::string& name, int columns) {
        int image = CreateImage(columns * kCellW, 4 * kCellH);
        for (int x = 0; x < columns * kCellW; ++x)
            for (int y = 0; y < 4 * kCellH; ++y) {
                const int inX = x % kCellW, inY = y % kCellH;
                SetImagePixel(image, x, y, inX >= 3 && inX < 13 && inY >= 1 && inY < 5 ? 0xFF101010 : 0);
            }
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // A shadow chip: a half-transparent black band in each cell.
    void WriteShadow(const std::string& name, int columns) {
        int image = CreateImage(columns * 24, 4 * 8);
        for (int x = 0; x < columns * 24; ++x)
            for (int y = 0; y < 32; ++y) SetImagePixel(image, x, y, y % 8 >= 1 && y % 8 < 7 ? 0x80000000 : 0);
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // Tileset: tile n is a flat shade with a light corner.
    void WriteTiles(const std::string& name) {
        int image = CreateImage(8 * kTile, 2 * kTile);
        for (int x = 0; x < 8 * kTile; ++x)
            for (int y = 0; y < 2 * kTile; ++y) {
                const int tile = (y / kTile) * 8 + x / kTile;
                uint32_t color = 0xFF000000u | static_cast<uint32_t>(0x20 + 12 * tile) * 0x010001u;
                if (x % kTile < 4 && y % kTile < 4) color = 0xFFF0F0F0;
                SetImagePixel(image, x, y, color);
            }
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    static void OpenMap() {
        g_WorldState.currentMap.mapData.settings.width = 12;
        g_WorldState.currentMap.mapData.settings.height = 7;
        g_WorldState.currentMap.mapData.layers[0] = MapLayer(12, 7, 0);
        g_WorldState.currentMap.mapData.layers[1] = MapLayer(12, 7, 100000);
        g_WorldState.currentMap.mapData.layers[2] = MapLayer(12, 7, 100000);
        g_WorldState.currentMap.tileFlags.assign(64, 0);
        g_WorldState.currentMap.tilesetImageName = "tiles.png";
    }
    // The shadow of row `number` of the system database's type 9, shown when option 5 is 1.
    static void UseShadows(const std::string& name) {
        DatabaseTypeTable type;
        type.slotKinds = {2000};
        DatabaseRow row;
        row.strings = {name};
        type.rows.assign(2, row);
        if (g_DataState.systemDatabase.types.size() < 10) g_DataState.systemDatabase.types.resize(10);
        g_DataState.systemDatabase.types[9] = type;
        g_GameInfo.Options[5] = 1;
    }
    // A character resting on half-tile cell (x, y): its feet at pixel row y x 8 + 16.
    Game_Character& Place(int x, int y, const std::string& graphic, int direction = 2, int pattern = 1) {
        Game_Character& c = characters_.emplace_back();
        c.SetCell(x, y);
        c.realX = x * 2 * kTile;
        c.realY = y * 2 * kTile;
        c.SetGraphic(graphic);
        c.direction = static_cast<int16_t>(direction);
        c.pattern = static_cast<int16_t>(pattern);
        c.eightDirChip = 0;
        c.shadowIndex = {255};
        return c;
    }
    // Draws every placed character once, in order, over the background.
    void DrawAll() {
        sprites_.clear();
        for (Game_Character& c : characters_) sprites_.emplace_back(&c);
        ClearDrawTarget(kBackground);
        for (CharacterSprite& sprite : sprites_) {
            SetDrawBlendMode(BlendMode::None, 255);
            SetDrawBrightness(255, 255, 255);
            sprite.Update();
        }
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y) & 0xFFFFFF; }
    // The pixel of the body at (dx, dy) from the top left of a 16 x 24 cell drawn for cell (x, y).
    static uint32_t Body(int x, int y, int dx, int dy) { return Pixel(x * 8 + dx, y * 8 + 16 - kCellH + dy); }
    std::string Log() const { return world_.Log(); }

    FrameDataFolder world_{kSpriteScreenW, kSpriteScreenH, kTile};
    std::deque<Game_Character> characters_;
    std::deque<CharacterSprite> sprites_;
};

TEST(ChipCellTest, DirectionPatternAndKindPickTheCell) {
    struct Case {
        int kind, direction, pattern, patterns;
        bool eight, moving;
        int want;
    };
    const Case cases[] = {
        {0, 4, 1, 3, false, false, 5},  // plain, facing left: row 1 of 3 columns
        {0, 2, 0, 3, false, true, 1},
        {0, 8, 2, 3, false, false, 12},
        {0, 7, 0, 3, false, false, 7},  // no diagonals: 7 uses row 2
        {0, 1, 0, 3, false, false, 1},
        {0, 9, 1, 3, true, false, 3 * 6 + 3 + 2},  // diagonal half of an eight-direction chip
        {0, 3, 0, 3, true, false, 6 + 3 + 1},
        {1, 2, 2, 3, false, false, 1},  // standing frame while at rest
        {1, 2, 2, 3, false, true, 4},   // moving: pattern + 2
        {2, 6, 3, 5, true, true, 2 * 20 + 5 + 3 + 1},
        {2, 6, 3, 5, true, false, 2 * 20 + 3 + 1},
    };
    for (const Case& c : cases) {
        ChipCellQuery q;
        q.kind = c.kind, q.direction = c.direction, q.pattern = c.pattern, q.patterns = c.patterns;
        q.eightDirections = c.eight, q.moving = c.moving;
        q.columns = ChipColumns(c.kind, c.patterns, c.eight);
        EXPECT_EQ(ChipCell(q), c.want) << "kind " << c.kind << " direction " << c.direction;
    }
    ChipCellQuery q;
    q.direction = 7, q.pattern = 1, q.eightDirections = true;
    EXPECT_EQ(ShadowCell(q, 6), 2 * 6 + 3 + 2);
    EXPECT_EQ(ChipColumns(1, 3, false), 4);
    EXPECT_EQ(ChipColumns(2, 5, true), 20);
}

TEST(CharacterColorTest, FlashAndBlinkBecomeBrightnessOffsets) {
    Game_Character c;
    c.flashColor = (200 << 16) | (100 << 8) | 50;  // red +100, green 0, blue -50
    c.flashFrames = c.flashRemaining = 10;
    SpriteColor color = CharacterColor(c);
    ASSERT_TRUE(color.active);
    // 100 x 2.55 in double precision lies just below 255.
    EXPECT_EQ(color.value[0], 254);
    EXPECT_EQ(color.value[1], 0);
    EXPECT_EQ(color.value[2], -127);
    c.flashRemaining = 5;
    EXPECT_EQ(CharacterColor(c).value[0], 127);
    c.flashRemaining = 0;
    c.blinkColor = (100 << 16) | (160 << 8) | 100;  // green +60
    c.blinkPeriod = 20;
    c.blinkPhase = 10;
    EXPECT_EQ(CharacterColor(c).value[1], 76);  // |10 - 20| / 20 of 60, times 2.55
    c.blinkMode = 1;
    c.blinkPhase = 15;
    EXPECT_EQ(CharacterColor(c).value[1], 38);
    c.blinkPeriod = 0;
    EXPECT_FALSE(CharacterColor(c).active);
}

TEST_F(CharacterSpriteTest, ChipKindsDirectionsAndFixedCells) {
    // Top row: plain chip in four directions, the standing-frame chip at rest and moving, the
    // two-set chip at rest and moving.
    Place(1, 2, "plain.png", 2, 0), Place(4, 2, "plain.png", 4, 1), Place(7, 2, "plain.png", 6, 2);
    Place(10, 2, "plain.png", 8, 1), Place(13, 2, "walkT.png", 2, 2);
    Place(16, 2, "walkT.png", 2, 2).animMode = 1;
    Place(19, 2, "runTX.png", 4, 0);
    Place(22, 2, "runTX.png", 4, 2).animMode = 1;
    // Bottom row: a single image, a tile graphic, an eight-direction chip facing 1, 3, 7 and 9,
    // a four-direction chip facing 7 and a fixed cell.
    Place(1, 9, "statue$.png");
    Place(4, 9, "").tileGraphic = 9;
    const int diagonals[4] = {1, 3, 7, 9};
    for (int i = 0; i < 4; ++i) {
        Game_Character& c = Place(7 + 3 * i, 9, "eight.png", diagonals[i], 1);
        c.eightDirChip = 1;
    }
    Place(19, 9, "plain.png", 7, 0);
    Place(22, 9, "plain.png", 6, 0).forcedCell = 3;
    DrawAll();
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/sprites_chip_kinds.png");
    EXPECT_EQ(sprites_[1].cell, 5);
    EXPECT_EQ(sprites_[4].cell, 1);
    EXPECT_EQ(sprites_[5].cell, 4);
    EXPECT_EQ(sprites_[8].cell, 1);
    EXPECT_EQ(sprites_[9].cell, 10);
    EXPECT_EQ(sprites_[15].cell, 3);
    EXPECT_EQ(characters_[0].chipWidth, kCellW);  // the sprite tells the character its cell size
    EXPECT_EQ(characters_[8].chipHeight, 30);
    EXPECT_EQ(Body(1, 2, 8, 4), kRowColors[0] & 0xFFFFFF);
    EXPECT_EQ(Body(10, 2, 8, 4), kRowColors[3] & 0xFFFFFF);
    EXPECT_EQ(Body(1, 2, 0, 4), kBackground);  // the cell's clear frame lets the map show
    EXPECT_TRUE(Log().empty()) << Log();
}

TEST_F(CharacterSpriteTest, OverlaysShadowsBushColoursBlendsAndFades) {
    UseShadows("shadow.png");
    g_WorldState.currentMap.tileFlags[33] = 0x40;  // tile 1 is bush
    g_WorldState.currentMap.mapData.layers[0][5][1] = 1;
    g_WorldState.currentMap.mapData.layers[0][7][1] = 1;
    ClearDrawTarget(0);
    Game_Character& hatted = Place(1, 2, "plain.png");
    hatted.SetOverlayGraphic("hat.png", 1);
    Place(4, 2, "plain.png").shadowIndex = {0};
    Game_Character& raised = Place(7, 2, "plain.png");
    raised.shadowIndex = {0};
    raised.height = 16;
    Place(10, 2, "plain.png");                 // in the bush: feet at a third
    Place(14, 2, "plain.png").jumpFrames = 4;  // jumping over it: no bush
    Game_Character& flashing = Place(17, 2, "plain.png");
    flashing.flashColor = (200 << 16) | (100 << 8) | 100;
    flashing.flashFrames = flashing.flashRemaining = 10;
    Game_Character& blinking = Place(20, 2, "plain.png");
    blinking.blinkColor = (100 << 16) | (100 << 8) | 200;
    blinking.blinkPeriod = 20;
    for (int blend = 1; blend <= 3; ++blend)
        Place(1 + 3 * blend, 9, "plain.png").blendMode = static_cast<int16_t>(blend);
    Place(13, 9, "plain.png").opacity = 128;
    Game_Character& fading = Place(16, 9, "plain.png");  // an offset fade half-way: -128 of 255
    fading.opacityTarget = -255, fading.opacityStart = 0, fading.opacityFrames = 10, fading.opacityRemaining = 5;
    Place(19, 9, "plain.png").opacity = -40;  // below 0 is invisible
    Game_Character& flashInBush = Place(22, 9, "plain.png");
    flashInBush.flashColor = (100 << 16) | (200 << 8) | 100;
    flashInBush.flashFrames = flashInBush.flashRemaining = 10;
    g_WorldState.currentMap.mapData.layers[0][11][5] = 1;
    DrawAll();
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/sprites_effects.png");
    EXPECT_EQ(Body(1, 2, 6, 2), 0x101010u);     // the hat over the body
    EXPECT_EQ(Body(19, 9, 8, 4), kBackground);  // negative opacity draws nothing
    EXPECT_EQ(Body(17, 2, 8, 4), 0xFF4040u);    // red flash: full red, added light
    // Bush: the body's colour above the band, a third of it in the lowest half tile.
    EXPECT_EQ(Body(10, 2, 8, 4), kRowColors[0] & 0xFFFFFF);
    EXPECT_NE(Body(10, 2, 8, kCellH - 3), kRowColors[0] & 0xFFFFFF);
    EXPECT_EQ(Body(14, 2, 8, kCellH - 3), kRowColors[0] & 0xFFFFFF);
    // The raised character's shadow is 8 pixels narrower and sits on the ground.
    EXPECT_EQ(Pixel(7 * 8 + 8 - 12 + 1, 2 * 8 + 16 - 3), kBackground);
    EXPECT_NE(Pixel(4 * 8 + 8 - 12 + 1, 2 * 8 + 16 - 3), kBackground);
    EXPECT_TRUE(Log().empty()) << Log();
}

// A fade whose time a damaged save or command left below zero shows its end, as a finished one does.
TEST_F(CharacterSpriteTest, AFadeWhoseTimeRanBelowZeroShowsItsTarget) {
    Place(4, 2, "plain.png").opacity = 155;
    Game_Character& fading = Place(8, 2, "plain.png");
    fading.opacityTarget = -100, fading.opacityStart = 0, fading.opacityFrames = 10, fading.opacityRemaining = -10;
    DrawAll();
    EXPECT_NE(Body(4, 2, 8, 4), kBackground);
    EXPECT_EQ(Body(8, 2, 8, 4), Body(4, 2, 8, 4));
}

TEST_F(CharacterSpriteTest, ZoomAndDoubledScreenStretchEveryPart) {
    UseShadows("shadow.png");
    g_WorldState.currentMap.tileFlags[33] = 0x40;
    g_WorldState.currentMap.mapData.layers[0][5][1] = 1;
    struct Case {
        int zoom, scale;
        const char* file;
    };
    for (const Case& c : {Case{150, 1, "sprites_zoom150.png"}, Case{50, 1, "sprites_zoom50.png"},
                          Case{100, 2, "sprites_doubled.png"}}) {
        characters_.clear();
        g_WorldState.currentMap.zoomPercent = c.zoom;
        g_WorldState.currentMap.zoomCenterX = 60, g_WorldState.currentMap.zoomCenterY = 30;
        g_ScreenScale = c.scale;
        g_ScreenWidth = kSpriteScreenW * c.scale, g_ScreenHeight = kSpriteScreenH * c.scale;
        ASSERT_EQ(StartGraphics(g_ScreenWidth, g_ScreenHeight), 0);
        Game_Character& hatted = Place(3, 2, "plain.png", 6, 0);
        hatted.SetOverlayGraphic("hat.png", 1);
        hatted.shadowIndex = {0};
        Place(10, 2, "plain.png", 4, 2);  // in the bush
        Place(6, 7, "statue$.png").flashColor = (100 << 16) | (100 << 8) | 200;
        characters_.back().flashFrames = characters_.back().flashRemaining = 4;
        DrawAll();
        ExpectImageMatchesReference(GetBackScreen(), std::string("world/reference/") + c.file);
    }
}

TEST_F(CharacterSpriteTest, BadImagesDrawWhatTheyCanAndNeverReadPastTheirCells) {
    int tiny = CreateImage(2, 3);  // smaller than its 3 x 4 grid: cells of no size
    ASSERT_EQ(SaveImagePng(tiny, g_DataPath + "tiny.png"), 0);
    DeleteImage(tiny);
    int uneven = CreateImage(3 * kCellW + 2, 4 * kCellH + 3);  // not divisible: cells are cut, the rest unused
    PaintChip(uneven, 3, kCellW, kCellH, false);
    ASSERT_EQ(SaveImagePng(uneven, g_DataPath + "uneven.png"), 0);
    DeleteImage(uneven);
    WriteFileText(world_.path() / "Data" / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    WriteChip("bighat.png", 4, false);
    struct Case {
        std::string graphic, overlay;
        bool failed, report;
    };
    for (const Case& c : {Case{"tiny.png", "", false, false}, Case{"uneven.png", "", false, false},
                          Case{"missing.png", "", true, true}, Case{"broken.png", "", true, true},
                          Case{"plain.png", "bighat.png", false, true}, Case{"plain.png", "nohat.png", true, true}}) {
        SCOPED_TRACE(c.graphic + " " + c.overlay);
        std::filesystem::remove(world_.path() / "Game_ErrorLog.txt");
        characters_.clear();
        Game_Character& character = Place(4, 2, c.graphic, 8, 2);
        if (!c.overlay.empty()) character.SetOverlayGraphic(c.overlay, 1);
        character.forcedCell = 99;  // past the cells: ignored
        DrawAll();
        EXPECT_EQ(sprites_[0].failed, c.failed ? 1 : 0);
        EXPECT_EQ(!Log().empty(), c.report) << Log();
        if (c.overlay == "bighat.png") {
            EXPECT_NE(Log().find("48"), std::string::npos) << Log();  // names the base's width
            EXPECT_EQ(sprites_[0].overlayImageSets[0], -1);
            EXPECT_EQ(Body(4, 2, 8, 4), kRowColors[3] & 0xFFFFFF);  // the base is still drawn
        }
        if (c.graphic == "uneven.png") {
            EXPECT_EQ(Body(4, 2, 10, 10), kRowColors[3] & 0xFFFFFF);
        }
    }
    // A pattern count of 0 in the game's options is taken as 3 instead of dividing by it.
    g_GameInfo.Options[7] = 0;
    characters_.clear();
    Place(4, 2, "plain.png", 4, 1);
    DrawAll();
    EXPECT_EQ(sprites_[0].columns, 3);
    EXPECT_EQ(sprites_[0].cell, 5);
    // A shadow image that does not load is no shadow, and the character is still drawn.
    UseShadows("noshadow.png");
    characters_.clear();
    Place(4, 2, "plain.png").shadowIndex = {1};
    DrawAll();
    EXPECT_EQ(sprites_[0].shadowImageSet, -1);
    EXPECT_EQ(sprites_[0].failed, 0);
}

}  // namespace
