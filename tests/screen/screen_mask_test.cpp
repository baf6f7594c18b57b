#include "screen/screen_mask.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/character_sprite.h"
#include "world/game_character.h"
#include "game/screen_resource_reload.h"
#include "tests/support/frame_data_folder.h"
#include "tests/support/reference_image.h"

namespace {

constexpr int kMaskWidth = 64, kMaskHeight = 48;
constexpr uint32_t kPaint = 0xFFE08020;

class ScreenMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.started());
        g_ScreenMask = ScreenMask();
        // A 24 x 16 mask image: bright (1) in its middle 12 x 8, dark (0) around it.
        WriteMaskImage("hole.png", 24, 16, 6, 4, 12, 8);
        WriteMaskImage("wide.png", 100, 60, 0, 0, 100, 60);
    }
    void TearDown() override { g_ScreenMask = ScreenMask(); }
    void WriteMaskImage(const std::string& name, int w, int h, int bx, int by, int bw, int bh) {
        int image = CreateImage(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                SetImagePixel(image, x, y, x >= bx && x < bx + bw && y >= by && y < by + bh ? 0xFFFFFFFF : 0xFF000000);
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // The left half painted through the mask, the right half without it, on a dark screen.
    static void PaintBothHalves() {
        ClearDrawTarget(0x202020);
        SetDrawBlendMode(BlendMode::None, 255);
        SetMaskUse(true);
        DrawBox(0, 0, kMaskWidth / 2, kMaskHeight, kPaint & 0xFFFFFF, true);
        SetMaskUse(false);
        DrawBox(kMaskWidth / 2, 0, kMaskWidth, kMaskHeight, kPaint & 0xFFFFFF, true);
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y) & 0xFFFFFF; }
    std::string Log() const { return world_.Log(); }

    FrameDataFolder world_{kMaskWidth, kMaskHeight, 16};
};

TEST_F(ScreenMaskTest, RecordStartsAtEachFillAndKeepsImagesInOrder) {
    ScreenMask& mask = g_ScreenMask;
    mask.Clear();
    EXPECT_EQ(mask.active, 0);  // nothing made, nothing recorded
    EXPECT_TRUE(mask.entries.empty());
    mask.Add(2, 3, 0, 0, "hole.png");
    EXPECT_EQ(mask.active, 1);
    EXPECT_EQ(mask.entries, (std::vector<std::array<int, 3>>{{-9999, -1, 0}, {2, 3, 0}}));
    mask.Fill(1);
    mask.Add(4, 5, 1, 0, "hole.png");
    mask.Add(-20000, 5, 0, 0, "hole.png");  // held at -9998 so it never reads as a fill
    mask.Add(1, 1, 2, 0, "hole.png");       // mode 2: nothing drawn, nothing recorded
    EXPECT_EQ(mask.entries, (std::vector<std::array<int, 3>>{{-9999, -1, 1}, {4, 5, 1}, {-9998, 5, 0}}));
    EXPECT_EQ(mask.names, (std::vector<std::string>{"", "hole.png", "hole.png"}));
    mask.Clear();
    EXPECT_EQ(mask.entries, (std::vector<std::array<int, 3>>{{-9999, -1, 0}}));
    EXPECT_TRUE(mask.images.empty());
    EXPECT_EQ(mask.active, 1);  // cleared, still made

    // A centred 100 x 60 image at (10, 10) on a game shown doubled lies at (-30, -10).
    g_ScreenScale = 2;
    mask.Add(10, 10, 0, 1, "wide.png");
    EXPECT_EQ(mask.entries.back(), (std::array<int, 3>{-30, -10, 0}));
}

TEST_F(ScreenMaskTest, PaintingPassesOnlyWhereTheMaskIsClear) {
    g_ScreenMask.Add(4, 8, 0, 0, "hole.png");  // blocks the bright 12 x 8 at (10, 12)
    PaintBothHalves();
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/mask_hole.png");
    EXPECT_EQ(Pixel(15, 15), 0x202020u);
    EXPECT_EQ(Pixel(5, 15), kPaint & 0xFFFFFF);
    EXPECT_EQ(Pixel(40, 15), kPaint & 0xFFFFFF);  // without the mask

    // A blocked screen with a window: mode 1 writes the image's whole rectangle.
    g_ScreenMask.Fill(1);
    g_ScreenMask.Add(4, 8, 1, 0, "hole.png");
    PaintBothHalves();
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/mask_window.png");
    EXPECT_EQ(Pixel(5, 9), kPaint & 0xFFFFFF);  // the dark frame of the image lets paint through
    EXPECT_EQ(Pixel(15, 15), 0x202020u);
    EXPECT_EQ(Pixel(2, 2), 0x202020u);
}

TEST_F(ScreenMaskTest, RebuildAfterAScreenModeChangeGivesTheSameMask) {
    g_ScreenMask.Fill(1);
    g_ScreenMask.Add(4, 8, 1, 0, "hole.png");
    g_ScreenMask.Add(30, 2, 0, 0, "hole.png");
    PaintBothHalves();
    const std::vector<uint32_t> before = GetImagePixels(GetBackScreen());
    const auto entries = g_ScreenMask.entries;
    DeleteMaskScreen();          // what a lost screen would leave
    ReloadScreenResourcesAlt();  // after a screen-mode change
    EXPECT_EQ(g_ScreenMask.entries, entries);
    EXPECT_EQ(g_ScreenMask.recording, 1);
    EXPECT_TRUE(IsMaskScreenCreated());
    PaintBothHalves();
    EXPECT_EQ(GetImagePixels(GetBackScreen()), before);

    // A mask never drawn is not made by a rebuild.
    g_ScreenMask = ScreenMask();
    DeleteMaskScreen();
    g_ScreenMask.Rebuild();
    EXPECT_EQ(g_ScreenMask.active, 0);
    EXPECT_FALSE(IsMaskScreenCreated());
}

TEST_F(ScreenMaskTest, MissingImageIsReportedOnceAndDrawsNothing) {
    g_ScreenMask.Add(0, 0, 0, 1, "nothere.png");
    g_ScreenMask.Add(5, 5, 0, 1, "nothere.png");
    EXPECT_EQ(g_ScreenMask.images.at("nothere.png"), -1);
    const std::string log = Log();
    EXPECT_NE(log.find("nothere.png"), std::string::npos) << log;
    EXPECT_EQ(log.find("nothere.png"), log.rfind("nothere.png")) << log;
    PaintBothHalves();
    EXPECT_EQ(Pixel(5, 5), kPaint & 0xFFFFFF);
}

TEST_F(ScreenMaskTest, CharactersAskForTheMaskByTheirFlag) {
    g_ScreenMask.Fill(1);  // everything blocked for whoever uses the mask
    g_GameInfo.Options[7] = 3;
    int chip = CreateImage(48, 96);
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 96; ++y) SetImagePixel(chip, x, y, kPaint);
    ASSERT_EQ(SaveImagePng(chip, g_DataPath + "chip.png"), 0);
    DeleteImage(chip);
    for (uint8_t useMask : {0, 1}) {
        Game_Character c;
        c.SetCell(4, 2);
        c.realX = 4 * 32, c.realY = 2 * 32;
        c.SetGraphic("chip.png");
        c.useMask = useMask;
        ClearDrawTarget(0x202020);
        CharacterSprite sprite(&c);
        EXPECT_EQ(Pixel(4 * 8 + 8, 2 * 8 + 8), useMask ? 0x202020u : kPaint & 0xFFFFFF) << int(useMask);
        SetMaskUse(false);
    }
}

}  // namespace
