// The four picture layers of a frame around the map, the characters and the message window, as the
// scene's draw pass orders them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/text_codes.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/font_cache.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "game/game_scene.h"
#include "tests/support/frame_data_folder.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_tile.h"

namespace {

constexpr int kLayersWidth = 160, kLayersHeight = 120;
// Every layer has a flat colour of its own, so a single pixel read from a finished frame tells
// which layer lies on top there.
constexpr uint32_t kLayersGrass = 0xFF407030, kLayersRoof = 0xFF803030, kLayersBody = 0xFFE0E0E0;
constexpr uint32_t kBelowMap = 0xFF2040E0, kBelowCharacters = 0xFFE03020, kAboveCharacters = 0xFF30C040,
                   kAboveMessage = 0xFFE0D020;

// Builds one small scene in the program's globals: images in the data folder, a map with holes and
// a roof, and an empty system database. A test then adds a villager, pictures and a message and
// creates scene_ last, so that the first frame already finds them. TearDown drops the scene before
// the pictures and fonts its frames use, then puts the saved database back for the tests that
// follow.
class PictureLayersFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.started());
        // The text colours and the window's look come from the system database: none here.
        savedDatabase_ = g_DataState.systemDatabase;
        g_DataState.systemDatabase = Database();
        g_GameInfo.Options[1] = 4;
        g_GameInfo.Options[7] = 3;
        g_CoreState.systemState.mapShown = 1;
        g_CoreState.systemState.defaultFontSize = 12;
        g_CoreState.systemState.messageSpeed = 240;
        g_CoreState.systemState.messageValue = 0;
        // Starting from an empty cache makes the text depend on the settings above, not on fonts
        // left by an earlier test.
        g_FontCache = FontCache();
        SelectFontFaceByLanguage(g_FontCache);
        WriteImages();
        OpenMap();
    }
    void TearDown() override {
        scene_.reset();
        g_ScreenState.pictureList.Clear(true);
        g_FontCache.Clear();
        g_DataState.systemDatabase = savedDatabase_;
    }

    // Writes a w by h image of one colour under g_DataPath, since the pictures are later asked for
    // by bare file name. It returns void because gtest's ASSERT macros leave the function with a
    // plain return.
    static void WriteSolid(const std::string& name, int w, int h, uint32_t colour) {
        int image = CreateImage(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) SetImagePixel(image, x, y, colour);
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    void WriteImages() {
        // Tiles: 0 clear (the map has holes there), 1 grass with a dark dot, 2 a roof.
        int tiles = CreateImage(8 * kTile, kTile);
        for (int x = 0; x < 8 * kTile; ++x)
            for (int y = 0; y < kTile; ++y) {
                // The image is a single row of tiles, so the column alone gives the tile: x = 17
                // is tile 1 at inX 1, which for y below 2 falls on the dark dot. Tiles 3 to 7 stay
                // as clear as tile 0.
                const int tile = x / kTile, inX = x % kTile;
                uint32_t c = tile == 1 ? (inX < 2 && y < 2 ? 0xFF203818 : kLayersGrass) : tile == 2 ? kLayersRoof : 0;
                SetImagePixel(tiles, x, y, c);
            }
        ASSERT_EQ(SaveImagePng(tiles, g_DataPath + "tiles.png"), 0);
        DeleteImage(tiles);
        // Three by four cells of 16 by 24 pixels, each with the same figure, so the villager looks
        // alike whatever its direction or step. The body fills columns 3 to 12 and rows 2 to 23 of
        // a cell; the clear rim lets the layers below show.
        int chip = CreateImage(3 * 16, 4 * 24);
        for (int x = 0; x < 48; ++x)
            for (int y = 0; y < 96; ++y)
                SetImagePixel(chip, x, y, x % 16 >= 3 && x % 16 < 13 && y % 24 >= 2 ? kLayersBody : 0);
        ASSERT_EQ(SaveImagePng(chip, g_DataPath + "villager.png"), 0);
        DeleteImage(chip);
        WriteSolid("below_map.png", 64, 72, kBelowMap);
        WriteSolid("below_characters.png", 48, 40, kBelowCharacters);
        WriteSolid("above_characters.png", 48, 80, kAboveCharacters);
        WriteSolid("above_message.png", 40, 40, kAboveMessage);
    }
    // Grass with a clear column of holes at tile column 2 and a roof at tile (8, 1).
    static void OpenMap() {
        // The width gives 160 / 16 = 10 columns. The height gives 7 after integer division, so one
        // more row is needed to cover the half tile at the bottom edge.
        const int w = kLayersWidth / kTile, h = kLayersHeight / kTile + 1;
        g_WorldState.currentMap.mapData.settings.width = w;
        g_WorldState.currentMap.mapData.settings.height = h;
        g_WorldState.currentMap.mapData.layers[0] = MapLayer(w, h, 1);
        g_WorldState.currentMap.mapData.layers[1] = MapLayer(w, h, 100000);
        g_WorldState.currentMap.mapData.layers[2] = MapLayer(w, h, 100000);
        // Layers are indexed column first: this empties column 2 from top to bottom, pixels 32 to
        // 47 across.
        for (int y = 0; y < h; ++y) g_WorldState.currentMap.mapData.layers[0][2][static_cast<size_t>(y)] = 0;
        // The roof covers pixels 128 to 143 across and 16 to 31 down; the roof checks read inside
        // it.
        g_WorldState.currentMap.mapData.layers[1][8][1] = 2;
        g_WorldState.currentMap.tileFlags.assign(64, 0);
        g_WorldState.currentMap.tileFlags[32 + 2] = 0x10;  // the roof: above every character
        g_WorldState.currentMap.tilesetImageName = "tiles.png";
    }
    // Takes the position in half tiles, while the definition holds whole tiles and the drawn
    // position quarter pixels. For x = 10 that is tile 5 and realX = 10 x 2 x 16 = 320, or pixel
    // 80. Cell and drawn position must name the same spot.
    static void AddVillager(int x, int y) {
        MapEventDef definition;
        definition.eventId = 0;
        definition.x = x / 2;
        definition.y = y / 2;
        definition.pages = {EventPage()};
        definition.pageCount = 1;
        g_WorldState.currentMap.mapData.events.push_back(definition);
        Game_Event& event = g_WorldState.currentMap.events.emplace_back(g_WorldState.currentMap.mapId, definition);
        event.SetCell(x, y);
        event.realX = x * 2 * kTile, event.realY = y * 2 * kTile;
        event.SetGraphic("villager.png");
    }
    // Shows a range of one picture. The number also decides the layer, so changing it in a test
    // moves the picture up or down in the drawing order.
    static void Show(int number, const std::string& name, int x, int y) {
        PictureShowArgs args;
        args.source = name;
        args.x = x;
        args.y = y;
        ShowPictureRange(number, number, args);
    }
    // Puts the message straight into the runtime, with no command run. The runtime keeps the
    // address of waiter_, which therefore has to live as long as frames are drawn.
    void ShowMessage(const std::string& text) {
        g_CoreState.runtime.message.text = ExpandTextCodes(text, -1, -1, 0);
        g_CoreState.runtime.message.ownerState = 1;
        g_CoreState.runtime.message.owner = &waiter_;
        g_CoreState.runtime.message.settingCopy = g_CoreState.systemState.messageValue;
        waiter_.messageWait = 1;
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }

    // Members are destroyed in reverse order, so the data folder outlives the scene that draws
    // from it.
    FrameDataFolder world_{kLayersWidth, kLayersHeight, kTile};
    Database savedDatabase_;
    EventInterpreter waiter_;
    std::unique_ptr<GameScene> scene_;
};

TEST_F(PictureLayersFrame, PicturesLieBelowTheMapBetweenMapAndCharactersAboveThemAndAboveTheMessage) {
    AddVillager(10, 4);                          // a villager in the middle, its feet at pixel row 48
    Show(-100001, "below_map.png", 16, 8);       // seen only through the clear tile column
    Show(-3, "below_characters.png", 64, 16);    // over the grass, under the villager
    Show(3, "above_characters.png", 88, 8);      // over the villager and half the roof
    Show(100003, "above_message.png", 120, 64);  // over the end of the message
    ShowMessage("Pictures over and under");
    scene_ = std::make_unique<GameScene>();
    for (int frame = 0; frame < 4; ++frame) {
        // Asked for again before each frame, so that the scene's pacing cannot leave the drawing
        // out.
        scene_->pacing.drawThisFrame = true;
        scene_->Frame();
    }
    // The stored picture covers the whole frame, including the message and the picture above it,
    // which none of the pixel checks below reads.
    ExpectImageMatchesReference(GetBackScreen(), "game/reference/picture_layers.png");
    EXPECT_EQ(Pixel(2 * kTile + 8, 20), kBelowMap) << "through the hole in the map";
    EXPECT_EQ(Pixel(2 * kTile - 4, 20), kLayersGrass) << "the map covers the picture below it";
    EXPECT_EQ(Pixel(70, 50), kBelowCharacters) << "beside the villager";
    // The body spans x 83 to 92 and the picture above the characters starts at 88. So x = 84 shows
    // the villager itself, and x = 90 below shows the picture covering it.
    EXPECT_EQ(Pixel(10 * 8 + 8 - 4, 40), kLayersBody) << "the villager over the picture below the characters";
    EXPECT_EQ(Pixel(90, 40), kAboveCharacters) << "the picture over the villager";
    EXPECT_EQ(Pixel(130, 20), kAboveCharacters) << "the picture over the roof";
    EXPECT_EQ(Pixel(140, 20), kLayersRoof) << "the roof beside it";
}

// Drawn by the GPU form, a game's frames stay on the GPU: pixels come back only when asked for.
TEST_F(PictureLayersFrame, FramesDrawnOnTheGpuBringNoPixelsBack) {
    if (!IsGpuDrawing()) GTEST_SKIP() << "for the GPU form's run under a display";
    AddVillager(10, 4);
    Show(-3, "below_characters.png", 64, 16);
    PictureShowArgs turned;
    turned.source = "above_characters.png";
    // Turned and enlarged, so that the frames also hold a picture that is not a plain copy.
    turned.x = 88, turned.y = 8, turned.angle = 450, turned.zoomX = turned.zoomY = 150;
    ShowPictureRange(3, 3, turned);
    ShowMessage("Frames on the GPU");
    scene_ = std::make_unique<GameScene>();
    auto frames = [this](int count) {
        for (int frame = 0; frame < count; ++frame) {
            scene_->pacing.drawThisFrame = true;
            scene_->Frame();
            PresentScreen();
        }
    };
    // The first two frames run before the count is taken, so whatever the start reads back does
    // not matter.
    frames(2);
    const int before = CountGpuReadBacks();
    frames(30);
    EXPECT_EQ(CountGpuReadBacks(), before);
    // The value is not needed: the call is made for the one read-back it causes.
    Pixel(90, 40);
    EXPECT_EQ(CountGpuReadBacks(), before + 1) << "a pixel query brings the frame back";
}

}  // namespace
