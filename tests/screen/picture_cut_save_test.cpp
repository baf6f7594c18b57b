// A menu drawn from cut pieces of one sheet, in a game run in process: closed, its sheet is freed;
// saved and loaded, it is drawn again as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "screen/picture_file_name.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "save/save_apply.h"
#include "save/save_files.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kCutWidth = 96, kCutHeight = 64;
constexpr const char* kReference = "screen/reference/picture_cut_menu.png";

class CutMenuSave : public ::testing::Test {
protected:
    void SetUp() override {
        GameDescription game = ResultGame({}, "", OneMapWorld(30, 20));
        game.commonEvents[0].trigger = 0x20;  // called only: the scene's frames run no event
        game.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
        ASSERT_TRUE(WriteGame(folder_.path().string(), game));
        WriteSheet();
        ASSERT_TRUE(game_.Start());
    }
    void TearDown() override { g_CoreState.runtime.request.loadedThisFrame = 0; }

    // Three 16 x 16 buttons side by side, each a colour of its own in a white frame, with a
    // dark mark in its top-left quarter.
    static void WriteSheet() {
        const uint32_t colours[3] = {0xFFC03030u, 0xFF30A040u, 0xFF3050D0u};
        const int sheet = CreateImage(48, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x) {
                const int u = x % 16;
                const bool frame = u == 0 || u == 15 || y == 0 || y == 15;
                const bool mark = u >= 3 && u < 7 && y >= 3 && y < 7;
                SetImagePixel(sheet, x, y, frame ? 0xFFFFFFFFu : mark ? 0xFF101010u : colours[x / 16]);
            }
        ASSERT_EQ(SaveImagePng(sheet, g_DataPath + "menu.png"), 0);
        DeleteImage(sheet);
    }
    // The buttons in a column on the left and the middle one doubled, centred on the right.
    static void ShowMenu() {
        const char* pieces[3] = {"<CUT/X0-16/Y0-16>menu.png", "<CUT/X16-32/Y0-16>menu.png",
                                 "<CUT/X32-48/Y0-16>menu.png"};
        for (int i = 0; i < 3; ++i) {
            PictureShowArgs a;
            a.source = pieces[i];
            a.x = 8, a.y = 4 + 20 * i;
            ShowPictureRange(1 + i, 1 + i, a);
        }
        PictureShowArgs big;
        big.source = pieces[1];
        big.x = 64, big.y = 32, big.anchor = 1, big.zoomX = big.zoomY = 200;
        ShowPictureRange(4, 4, big);
    }
    void ExpectMenuDrawn() {
        SetDrawTarget(GetBackScreen());
        ExpectImageMatchesReference(GetBackScreen(), kReference);
    }

    TempFolder folder_;
    InProcessGame game_{folder_.path(), kCutWidth, kCutHeight};
};

TEST_F(CutMenuSave, ACutMenuIsFreedWhenClosedAndDrawnAgainAfterALoad) {
    game_.DrawnFrames(2);
    const int handles = CountImageHandles();
    ShowMenu();
    game_.DrawnFrames(2);
    ExpectMenuDrawn();
    // Closed: the sheet goes once no piece shows it.
    for (int n = 1; n <= 4; ++n) FindPicture(n)->Erase(0, 0, kKeepBrightnessBit);
    game_.DrawnFrames(1);
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());
    EXPECT_EQ(CountImageHandles(), handles);

    ShowMenu();
    game_.DrawnFrames(1);
    EXPECT_EQ(GetPictureFileName(1), "menu.png");  // what the \pic[n] text code shows
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));
    g_ScreenState.pictureList.Clear(true);
    game_.DrawnFrames(1);
    std::optional<SaveLoadRequest> load = CheckSaveForLoad(1, kNumberedSavePrefix);
    ASSERT_TRUE(load.has_value());
    g_CoreState.runtime.request.Load(std::move(*load));  // as the load command hands it back
    game_.DrawnFrames(40);                               // past the transition into the loaded game
    ASSERT_EQ(g_ScreenState.pictureList.pictures.size(), 4u);
    EXPECT_EQ(GetPictureFileName(4), "menu.png");
    EXPECT_EQ(FindPicture(4)->GetProperty(2), 16);
    ExpectMenuDrawn();
    EXPECT_EQ(ReadFileText(folder_.path() / "Game_ErrorLog.txt"), "");
}

}  // namespace
