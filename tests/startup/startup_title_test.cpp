/*
 * Checks the window title that SetStartupWindowTitle makes: a progress gauge for stages from 0 up,
 * and the running game's title for stage -1. The fixture starts the platform for each test, sets
 * the globals that the title depends on and puts them back afterwards. The last test stands
 * outside the fixture because it must set the title before the platform starts.
 */
#include "game/startup_title.h"

#include <gtest/gtest.h>

#include <string>

#include "i18n/message_dictionary.h"
#include "platform/window.h"
#include "core/game_ini.h"
#include "data/game_info.h"

namespace {

// The titles are read back from the window itself.
class StartupTitle : public testing::Test {
protected:
    void SetUp() override {
        PlatformScreenSettings() = ScreenModeSettings{};
        ASSERT_EQ(StartPlatform(), 0);
        savedLanguage = g_UiLanguage;
        savedSoftMode = g_SoftMode;
        g_GameInfo.SetDefaults();
    }
    void TearDown() override {
        g_UiLanguage = savedLanguage;
        g_SoftMode = savedSoftMode;
        g_GameInfo.SetDefaults();
        ShutdownPlatform();
    }
    std::string TitleOf(int stage) {
        SetStartupWindowTitle(stage);
        return GetWindowTitle();
    }
    int savedLanguage = 0;
    int savedSoftMode = 0;
};

TEST_F(StartupTitle, ProgressGaugeByStage) {
    g_UiLanguage = 0;
    g_SoftMode = 0;
    const std::string text = "起動中です、初期化処理を行っています ";
    struct Case {
        int stage;
        std::string gauge;
    };
    // Filled boxes follow the stage and empty ones make up the rest of four: stage 2 gives two of
    // each, stage 5 gives five filled and none empty.
    const Case cases[] = {
        {0, "□ □ □ □ "},                                                       // a count of 0 adds nothing
        {1, "■ □ □ □ "}, {2, "■ ■ □ □ "}, {4, "■ ■ ■ ■ "}, {5, "■ ■ ■ ■ ■ "},  // past the last stage: only full boxes
    };
    // The two spaces after the gauge stay even when no mode label follows them.
    for (const Case& c : cases) EXPECT_EQ(TitleOf(c.stage), text + c.gauge + "  ") << c.stage;

    g_SoftMode = 1;
    EXPECT_EQ(TitleOf(2), text + "■ ■ □ □   【ソフトウェアモード】");
    g_SoftMode = 2;
    EXPECT_EQ(TitleOf(3), text + "■ ■ ■ □   【ソフトウェアモード】");
}

TEST_F(StartupTitle, EnglishInterfaceTakesTheDictionaryTexts) {
    g_UiLanguage = 1;
    g_SoftMode = 1;
    EXPECT_EQ(TitleOf(2), std::string(TranslateMessageUtf8(L"起動中です、初期化処理を行っています")) + " " +
                              TranslateMessageUtf8(L"■ ") + TranslateMessageUtf8(L"■ ") + TranslateMessageUtf8(L"□ ") +
                              TranslateMessageUtf8(L"□ ") + "  " + TranslateMessageUtf8(L"【ソフトウェアモード】"));
    // The literal pins the dictionary's own wording; the check above takes both sides from the
    // dictionary and would pass with a missing translation.
    EXPECT_EQ(TitleOf(2), "Starting up, initializing system //||  [Software Mode]");
}

TEST_F(StartupTitle, RunTitleFromTheGameTitleAndSuffix) {
    g_UiLanguage = 0;
    struct Case {
        const char* what;
        std::string title, suffix;
        int softMode;
        std::string shown;
    };
    // In the token case <TITLE_PLUS> becomes the suffix "+" and <SOFT> becomes nothing, so the
    // title reads "A+BC" before the suffix is added at its end.
    const Case cases[] = {
        {"title and suffix", "勇者の旅", " Ver1.0", 0, "勇者の旅 Ver1.0　 　 F4:画面変更 / F8:情報変更"},
        {"empty suffix", "勇者の旅", "", 0, "勇者の旅　 　 F4:画面変更 / F8:情報変更"},
        // Each replacement runs on the text the one before left.
        {"tokens inside the title", "A<TITLE_PLUS>B<SOFT>C", "+", 0, "A+BC+　 　 F4:画面変更 / F8:情報変更"},
        {"never the software-mode text", "Game", "", 1, "Game　 　 F4:画面変更 / F8:情報変更"},
    };
    for (const Case& c : cases) {
        g_GameInfo.Texts[0] = c.title;
        g_GameInfo.Texts[8] = c.suffix;
        g_SoftMode = c.softMode;
        EXPECT_EQ(TitleOf(-1), c.shown) << c.what;
    }
}

TEST(StartupTitleBeforeTheWindow, IsTheTitleTheWindowOpensWith) {
    const int savedLanguage = g_UiLanguage;
    g_UiLanguage = 1;
    g_GameInfo.SetDefaults();
    g_GameInfo.Texts[0] = "Quest";
    // No window is open yet, so the text has to be kept until StartPlatform opens one.
    SetStartupWindowTitle(-1);
    PlatformScreenSettings() = ScreenModeSettings{};
    ASSERT_EQ(StartPlatform(), 0);
    EXPECT_EQ(GetWindowTitle(), "Quest      F4:Change Display / F8:Change Info");
    ShutdownPlatform();
    g_GameInfo.SetDefaults();
    g_UiLanguage = savedLanguage;
}

}  // namespace
