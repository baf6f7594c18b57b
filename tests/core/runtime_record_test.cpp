/*
 * Checks what a fresh Game_Runtime takes from the global data version, and how its cursor clip
 * setting is normalized.
 */
#include <gtest/gtest.h>

#include "core/data_version.h"
#include "core/game_runtime.h"

namespace {

TEST(RuntimeRecord, OldDataSelectsTheOldTextMode) {
    const int saved = g_GameDataVersion;
    // The two versions straddle the limit: 202 gives mode 1 and value -1, 203 gives 0 and 0. The
    // record must be constructed after the version is set.
    for (int version : {-1, 202, 203}) {
        g_GameDataVersion = version;
        Game_Runtime runtime;
        const bool old = version != -1 && version <= 202;  // -1: no game information yet
        EXPECT_EQ(runtime.oldTextMode, old ? 1 : 0);
        EXPECT_EQ(runtime.oldTextValue, old ? -1 : 0);
        EXPECT_EQ(runtime.rendererValues[1], -99999);
        EXPECT_EQ(runtime.chipSkipRebuild, 1);
    }
    g_GameDataVersion = saved;
}

TEST(RuntimeRecord, CursorClipSettingIsStoredAsZeroOrOne) {
    Game_Runtime runtime;
    // Positive numbers become 1 and negative ones 0, so 5 is not stored as 5.
    runtime.ClipMouseCursor(5);
    EXPECT_EQ(runtime.cursorClipSetting, 1);
    runtime.ClipMouseCursor(-3);
    EXPECT_EQ(runtime.cursorClipSetting, 0);
    runtime.ClipMouseCursor(-1);
    EXPECT_EQ(runtime.cursorClipSetting, 0);
    runtime.ClipMouseCursor(1);
    EXPECT_EQ(runtime.cursorClipSetting, 1);
}

}  // namespace
