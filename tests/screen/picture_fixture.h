/*
 * Gives each test its own temporary game folder, points the global paths at it, starts graphics
 * and resets the shared game state. Tests then build arguments with Image, pass them to Show and
 * let time pass with Frames. Because the state is global, TearDown has to put back what SetUp
 * replaced.
 */
#pragma once
// In-process pictures: a game folder with images, a small started screen, fresh picture records.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/picture_images.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/temp_folder.h"

class PictureTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    void SetUp() override {
        savedFolder_ = g_ExeFolder;
        savedData_ = g_DataPath;
        g_ExeFolder = folder_.path().string() + "/";
        // File names are appended directly to these paths, hence the closing slash.
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(g_DataPath);
        SetFrameScreen(kWidth, kHeight, 16);
        ASSERT_EQ(StartGraphics(kWidth, kHeight), 0);
        g_GameInfo.SetDefaults();
        g_CoreState.systemState = Game_SystemState();
        g_WorldState.currentMap = CurrentMap();
        g_CoreState.runtime = Game_Runtime();  // scene 0: reports are logged, never waited for
        g_ScreenState.pictureList = Game_PictureList();
        g_ReleasedImageNames.clear();
        g_ReleasedImageOwners.clear();
        // Sizes matter to the tests: 2 x 2 cells of this image are 16 pixels wide.
        ASSERT_TRUE(picture_test::WriteTwoColourPng(g_DataPath + "a.png", 32, 32, 0xFF0000, 0x0000FF));
        ASSERT_TRUE(picture_test::WriteTwoColourPng(g_DataPath + "b.png", 16, 8, 0x00FF00, 0xFFFF00));
        // Counted before any picture is shown, so a test that frees all its images must return to
        // this number.
        baseHandles_ = CountImageHandles();
    }
    void TearDown() override {
        // Pictures go while graphics still runs, since clearing them releases image handles.
        g_ScreenState.pictureList.Clear(true);
        g_CoreState.systemState = Game_SystemState();
        g_WorldState.currentMap = CurrentMap();
        ShutdownGraphics();
        saved_.Restore();
        g_ExeFolder = savedFolder_;
        g_DataPath = savedData_;
    }

    // Shows picture `number` now (no delay) from `args`.
    Game_Picture& Show(int number, PictureShowArgs args) {
        ShowPictureRange(number, number, args);
        // A failed show still leaves a record marked erased until the next update, so bad sources
        // can be checked here too.
        return *FindPicture(number);
    }
    static PictureShowArgs Image(const std::string& name, int x = 0, int y = 0) {
        PictureShowArgs a;
        a.source = name;
        a.x = x;
        a.y = y;
        return a;
    }
    void Frames(int n) {
        // One update per frame: an erase over 5 frames has removed its picture after Frames(6), an
        // immediate one after Frames(1).
        for (int i = 0; i < n; ++i) UpdatePictures();
    }

    TempFolder folder_;
    SavedFrameScreen saved_;
    std::string savedFolder_, savedData_;
    int baseHandles_ = 0;
};
