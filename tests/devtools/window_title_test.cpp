/*
 * Checks UpdateWindowTitle and its text helpers against exact titles, strings and pixels. The
 * fixture resets the shared globals; a test then writes settings and measurements into them, steps
 * a fake clock with Frame and reads back the window title or the back screen. What gets shown is
 * chosen by windowTitleMode: -10 asks for the plain title and falls to 0 once it is built, 1 keeps
 * the frame-rate title going, and -11 turns into 1 in test play. State carries over from frame to
 * frame, so the order of frames and the milliseconds between them are part of each expectation.
 * Globals that the fixture does not reset are put back by the tests that fill them.
 */
#include "devtools/window_title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/input_replay.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/picture_images.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "devtools/info_overlay.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_window.h"

namespace {

// Time in milliseconds as the title code sees it. Within a test it moves only through Frame, so
// countdowns and rate windows do not depend on how fast the machine runs.
int g_fakeNow = 0;
int FakeClock() { return g_fakeNow; }

// A started window and drawing, a game "Quest" and the title's own state fresh, the clock fake.
class WindowTitle : public testing::Test {
protected:
    // The window must start first: a fatal failure there leaves SetUp at once, and GoogleTest then
    // skips the test body but still calls TearDown.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTestWindow());
        SetWindowTitle("");  // the platform keeps a title from window to window
        g_GameInfo.SetDefaults();
        g_GameInfo.Texts[0] = "Quest";
        g_CoreState.runtime = Game_Runtime();
        g_CoreState.systemState.frameSkipSetting = 0;
        g_CoreState.systemState.measuredFrameRate = 60;
        g_WindowTitle = WindowTitleState();
        g_fakeNow = 100000;
        g_WindowTitleClock = FakeClock;
        savedLanguage_ = g_UiLanguage;
        g_UiLanguage = 0;
        g_IsTestPlay = 0;
        g_SoftMode = 0;
        g_ReplayPlaying = 0;
        g_CoreState.inputState = InputStateRecord();
    }
    // Runs even after a SetUp that stopped early, so it may rely only on values that hold without
    // SetUp having finished.
    void TearDown() override {
        g_UiLanguage = savedLanguage_;
        g_IsTestPlay = 0;
        g_SoftMode = 0;
        g_ReplayPlaying = 0;
        g_WindowTitleClock = GetMilliseconds;
        g_WindowTitle = WindowTitleState();
        EndTestWindow();
    }
    // One drawn frame `ms` after the last.
    void Frame(int ms = 16) {
        // The clock moves before the update, so the title code sees the new time in this very
        // frame. Frame(0) updates without any time passing.
        g_fakeNow += ms;
        UpdateWindowTitle();
    }
    // Starts at 1 so that TearDown has a defined language to write back when SetUp stopped before
    // saving the real one.
    int savedLanguage_ = 1;
};

TEST_F(WindowTitle, PlainTitleInBothLanguagesIsBuiltOncePerRequest) {
    struct Case {
        int language, soft, lockAllowed, lockOn;
        std::string title;
    };
    // The lock part appears only where lockAllowed is 1; lockOn then chooses between [ON] and
    // [OFF]. The Japanese titles use full-width spaces, so the blanks are part of the comparison.
    const Case cases[] = {
        {0, 0, 0, 0, "Quest 　　 F4:画面変更 / F8:情報変更"},
        {0, 1, 0, 0, "Quest 　【ソフトウェアモード】　 F4:画面変更 / F8:情報変更"},
        {0, 0, 1, 1, "Quest 　　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[ON]"},
        {0, 0, 1, 0, "Quest 　　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[OFF]"},
        {1, 0, 0, 0, "Quest      F4:Change Display / F8:Change Info"},
        {1, 1, 1, 1, "Quest   [Software Mode]   F4:Change Display / F8:Change Info / F9:Mouse Lock[ON]"},
    };
    for (const Case& c : cases) {
        g_UiLanguage = c.language;
        g_SoftMode = c.soft;
        g_CoreState.runtime.cursorClipAllowed = c.lockAllowed;
        g_CoreState.runtime.cursorClipSetting = c.lockOn;
        // The request has to be made anew for each case, because building the title sets the mode
        // back to 0.
        g_CoreState.runtime.windowTitleMode = -10;
        Frame();
        EXPECT_EQ(GetWindowTitle(), c.title);
        EXPECT_EQ(g_CoreState.runtime.windowTitleMode, 0);
    }
    // Mode 0 builds nothing more until asked again.
    SetWindowTitle("kept");
    // A marker title set by hand reveals any write: had the frame set a title, "kept" would be
    // gone.
    Frame();
    EXPECT_EQ(GetWindowTitle(), "kept");
    // A mode that is none of the four builds no title.
    g_CoreState.runtime.windowTitleMode = 7;
    Frame();
    EXPECT_EQ(GetWindowTitle(), "kept");
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, 7);
}

TEST_F(WindowTitle, PlayerRateTitleFollowsRatesAndFrameSkip) {
    g_CoreState.systemState.frameSkipSetting = 1;
    g_CoreState.runtime.windowTitleMode = 1;
    // A second of 60 drawn frames closes the first window: the drawn rate is 60.
    for (int i = 0; i < 60; ++i) Frame(1000 / 60 + 1);
    // 1000 / 60 is 16 in integers, so each frame lasts 17 ms and 60 of them span 1020 ms. At 16 ms
    // they would span only 960 ms and not fill the second.
    EXPECT_EQ(g_CoreState.systemState.drawnFrameRate, 60);
    EXPECT_EQ(GetWindowTitle(), "[描画FPS60/内部FPS60] [中スペック用/ノーマル(F5で変更)]　 F8:情報変更");
    SetWindowTitle("kept");
    Frame();
    EXPECT_EQ(GetWindowTitle(), "kept") << "not set again while nothing changed";
    // Skip setting, option and language all change before one frame, and that frame must set the
    // title anew, replacing the marker.
    g_CoreState.systemState.frameSkipSetting = 2;
    g_GameInfo.Options[23] = 0;
    g_UiLanguage = 1;
    Frame();
    // The frame-skip label is the message table's English row for the lightest setting.
    const std::string light = TranslateMessageUtf8(L"低スペック用/ガクガク");
    // The expected title is built from this same translation, so equality alone would also hold
    // for a label left in Japanese. Bytes below 0x80 throughout show that the English row was
    // found.
    EXPECT_TRUE(std::all_of(light.begin(), light.end(), [](unsigned char c) { return c < 0x80; })) << light;
    EXPECT_EQ(GetWindowTitle(), "[ScreenFPS60/InnerFPS60] [" + light + "]   F8:Change Info");
    g_CoreState.runtime.cursorClipAllowed = 1;
    g_CoreState.systemState.measuredFrameRate = 59;
    Frame();
    // The test never sets cursorClipSetting; [ON] rests on the value a new Game_Runtime holds.
    EXPECT_EQ(GetWindowTitle(), "[ScreenFPS60/InnerFPS59] [" + light + "]   F8:Change Info / F9:Mouse Lock[ON]");
    // -11 stays -11 outside test play.
    g_CoreState.runtime.windowTitleMode = -11;
    Frame();
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, -11);
}

// Times are in microseconds and are cut, not rounded: 16650 shows as 16.6ms and 4321 as 4.3ms. The
// command counter is cut the same way, 12345 becoming 12.3k. The drawn rate still reads 0, because
// five frames of 16 ms make only 80 ms and no full second has been measured.
TEST_F(WindowTitle, TestPlayTitleEveryFifthFrameWithTimesAndCommands) {
    g_IsTestPlay = 1;
    g_CoreState.runtime.windowTitleMode = -11;
    g_CoreState.runtime.timing.history[2] = 16650;
    g_CoreState.runtime.timing.drawTime = 4321;
    g_CoreState.runtime.commandCounter = 12345;
    g_CoreState.systemState.frameSkipSetting = 1;
    g_CoreState.inputState.rawMouseX = 101;
    g_CoreState.inputState.rawMouseY = 57;
    Frame();  // drawnFrameCount 1: no title yet
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, 1);
    // rfind with position 0 can match only at the start, so this says that the title does not
    // begin with "FPS[".
    EXPECT_NE(GetWindowTitle().rfind("FPS[", 0), 0u);
    for (int i = 0; i < 4; ++i) Frame();  // count 5
    // The number of images is asked for here, not written as a constant, since it depends on what
    // the test window has loaded.
    const std::string expected = "FPS[描画0=4.3ms<Skipx2>/内部60]ﾏｳｽX101 Y57/ｽﾌﾟﾗｲﾄ" +
                                 std::to_string(CountImageHandles()) + "枚 [(12.3k)Ev処理]=16.6ms||||||||||■■";
    EXPECT_EQ(GetWindowTitle(), expected);
    SetWindowTitle("kept");
    Frame();
    // This is the sixth frame, between two multiples of five, so the marker must survive.
    EXPECT_EQ(GetWindowTitle(), "kept");
}

// The bar counts whole milliseconds: 0.5 ms gives no mark and 9.9 ms gives nine. It changes its
// sign after ten marks and again after fifteen, and stops at 21, so 56 ms and 900 ms have equal
// bars. A negative time counts as zero. There is no fixture here, so the language is saved and
// restored by hand.
TEST(UpdateTimeTextTest, BarOfWholeMilliseconds) {
    const int saved = g_UiLanguage;
    g_UiLanguage = 0;
    const struct {
        int64_t micros;
        std::string text;
    } cases[] = {
        {500, "0.5ms"},
        {9900, "9.9ms|||||||||"},
        {16650, "16.6ms||||||||||■■"},
        {56000, "56.0ms||||||||||■■■■■★★★★★★"},
        {900000, "900.0ms||||||||||■■■■■★★★★★★"},
        {-5, "0.0ms"},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateTimeText(c.micros), c.text) << c.micros;
    g_UiLanguage = 1;
    EXPECT_EQ(UpdateTimeText(16000), "16.0ms||||||||||@@");
    g_UiLanguage = saved;
}

// The clock takes 60 frames as a second and drops the rest: 3599 frames are 59 seconds. 6000000
// frames are 100000 seconds, or 27:46:40. Hours neither wrap at 24 nor stop at two digits, as the
// largest 32-bit count shows.
TEST(ReplayClockTextTest, HoursMinutesSeconds) {
    const struct {
        uint32_t frames;
        const char* text;
    } cases[] = {
        {0, "00:00:00"}, {3599, "00:00:59"}, {216000, "01:00:00"}, {6000000, "27:46:40"}, {0xFFFFFFFFu, "19884:06:28"}};
    for (const auto& c : cases) EXPECT_EQ(ReplayClockText(c.frames), c.text);
}

TEST_F(WindowTitle, SizeNoticeCountsDownThenGivesTheTitleBack) {
    const std::string notice =
        "画面が停止した場合は「F4:元サイズ」か「F11：全画面化」を押してプレイを続けてください。[消去まで %d 秒]";
    // Puts the seconds in place of %d by cutting the text there and adding the ending again, so
    // the ending stands both here and in notice.
    auto noticeWith = [&](int s) { return notice.substr(0, notice.find("%d")) + std::to_string(s) + " 秒]"; };
    g_CoreState.runtime.windowTitleMode = -10;
    Frame();
    // The plain title must be finished before the size changes, since a title request in the same
    // frame would suppress the notice.
    ASSERT_EQ(g_CoreState.runtime.windowTitleMode, 0);
    SetWindowSizeRate(2.0);
    ASSERT_EQ(GetWindowSizeRate(), 2.0);
    g_ReplayPlaying = 1;
    Frame(0);
    EXPECT_EQ(GetWindowTitle(), noticeWith(3));
    // The figures fit a notice of 3000 ms with the rest rounded to the nearest second: after 499
    // ms, 2501 remain and show 3; after 501 ms, 2499 remain and show 2. After 2501 ms the 499 left
    // round to 0, which is where the normal title returns.
    Frame(499);
    EXPECT_EQ(GetWindowTitle(), noticeWith(3));
    Frame(2);
    EXPECT_EQ(GetWindowTitle(), noticeWith(2));
    Frame(1000);
    EXPECT_EQ(GetWindowTitle(), noticeWith(1));
    // In the last second the normal title is rebuilt in every frame.
    Frame(1000);
    EXPECT_EQ(GetWindowTitle(), "Quest 　　 F4:画面変更 / F8:情報変更");
    SetWindowTitle("x");
    Frame(100);
    EXPECT_EQ(GetWindowTitle(), "Quest 　　 F4:画面変更 / F8:情報変更");
    // Past the deadline the title is left alone again.
    Frame(1000);
    SetWindowTitle("x");
    Frame();
    EXPECT_EQ(GetWindowTitle(), "x");

    // A change back to 1.0 shows no notice; a change together with a new title mode neither.
    SetWindowSizeRate(1.0);
    Frame();
    EXPECT_EQ(GetWindowTitle(), "x");
    SetWindowSizeRate(3.0);
    g_CoreState.runtime.windowTitleMode = -10;
    Frame();
    EXPECT_EQ(GetWindowTitle(), "Quest 　　 F4:画面変更 / F8:情報変更");

    // English counts down 3 seconds, 2 seconds, 1 second.
    g_UiLanguage = 1;
    // The size goes down here, from 3.0 to 2.0, and still brings the notice: what counts is a
    // change to a rate other than 1.0.
    SetWindowSizeRate(2.0);
    const std::string english =
        "If the screen stops, press \"F4: original size\" or \"F11: full screen\" to go on playing. ";
    Frame();
    EXPECT_EQ(GetWindowTitle(), english + "[3 seconds until cleared]");
    Frame(1000);
    EXPECT_EQ(GetWindowTitle(), english + "[2 seconds until cleared]");
    Frame(1000);
    EXPECT_EQ(GetWindowTitle(), english + "[1 second until cleared]");
}

// In test play F11 alone reloads the edited data: the notice names Shift+F11 for the full screen.
TEST_F(WindowTitle, SizeNoticeInTestPlayNamesShiftF11) {
    g_IsTestPlay = 1;
    g_CoreState.runtime.windowTitleMode = 1;
    // One frame takes in the new title mode alone; together with the first size change it would
    // keep the notice away.
    Frame();
    const struct {
        int language;
        std::string three, one;
    } cases[] = {
        {0,
         "画面が停止した場合は「F4:元サイズ」か「Shift+F11：全画面化」を押してプレイを続けてください。[消去まで 3 秒]",
         "画面が停止した場合は「F4:元サイズ」か「Shift+F11：全画面化」を押してプレイを続けてください。[消去まで 1 秒]"},
        {1,
         "If the screen stops, press \"F4: original size\" or \"Shift+F11: full screen\" to go on playing. [3 seconds "
         "until cleared]",
         "If the screen stops, press \"F4: original size\" or \"Shift+F11: full screen\" to go on playing. [1 second "
         "until cleared]"},
    };
    double rate = 1.0;
    for (const auto& c : cases) {
        g_UiLanguage = c.language;
        // Each case needs a rate that differs from the last one and from 1.0, so the loop uses 2.0
        // and then 3.0.
        SetWindowSizeRate(++rate);
        Frame();
        EXPECT_EQ(GetWindowTitle(), c.three);
        Frame(2000);
        EXPECT_EQ(GetWindowTitle(), c.one);
        // Now 4000 ms have passed since the change, so this notice is over before the next case
        // starts.
        Frame(2000);
    }
}

TEST_F(WindowTitle, NoticeHoldsTheReplayClockAndOverlayBack) {
    g_ReplayPlaying = 1;
    g_CoreState.inputReplay.playedFrames = 216000;
    g_IsTestPlay = 1;
    g_CoreState.inputState.f8Held = 0;
    // On a black screen any coloured pixel must come from the frame. The mask 0xFFFFFF leaves the
    // top byte out of the comparison.
    ClearDrawTarget(0);
    Frame();
    // The clock stands at (530, 460).
    bool drawn = false;
    for (int y = 460; y < 475 && !drawn; ++y)
        for (int x = 530; x < 600 && !drawn; ++x) drawn = (GetImagePixel(GetBackScreen(), x, y) & 0xFFFFFF) != 0;
    EXPECT_TRUE(drawn);
    SetWindowSizeRate(2.0);
    ClearDrawTarget(0);
    // Test play with F8 held would bring up the overlay, and the replay is still running, so both
    // drawings are due and only the notice holds them back.
    g_CoreState.inputState.f8Held = 1;
    Frame();
    const std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
    for (uint32_t p : pixels) ASSERT_EQ(p & 0xFFFFFF, 0u) << "nothing drawn while the notice holds";
    g_ReplayPlaying = 0;
    // The fixture does not reset the replay position, so it is cleared here.
    g_CoreState.inputReplay.playedFrames = 0;
}

TEST_F(WindowTitle, LongTitlesAreCutOnACharacterBoundary) {
    // 100 three-byte characters: 300 bytes of title alone.
    std::string name;
    for (int i = 0; i < 100; ++i) name += "あ";
    g_GameInfo.Texts[0] = name;
    g_GameInfo.Texts[8] = std::string(400, 'x');
    g_CoreState.runtime.windowTitleMode = -10;
    Frame();
    const std::string title = GetWindowTitle();
    // 255 bytes hold exactly 85 of the three-byte characters, and nothing of the 400 x's fits any
    // more. The calls below cover limits that fall inside a character: "aあい" takes 1 + 3 + 3
    // bytes, so a limit of 5 keeps 4 bytes and a limit of 3 keeps only the "a".
    EXPECT_EQ(title, name.substr(0, 255));
    EXPECT_EQ(CutUtf8ToBytes("aあい", 5), "aあ");
    EXPECT_EQ(CutUtf8ToBytes("aあい", 4), "aあ");
    EXPECT_EQ(CutUtf8ToBytes("aあい", 3), "a");
    EXPECT_EQ(CutUtf8ToBytes("ab", 5), "ab");
}

// The overlay over a game frame: counts, map, parallel common events, the running chain, loaded
// files and picture numbers, in both interface languages.
TEST_F(WindowTitle, OverlayWhileF8IsHeldInTestPlay) {
    g_IsTestPlay = 1;
    g_CoreState.runtime.windowTitleMode = 1;
    g_WorldState.currentMap.mapId = 3;
    // Slot 1 gets no interpreter, so the list has an idle slot between two running ones.
    g_WorldState.currentMap.parallelSlots.resize(3);
    std::vector<EventCommand> commands(1);
    g_WorldState.currentMap.parallelSlots[0].commonEventIndex = 7;
    g_WorldState.currentMap.parallelSlots[0].interpreters.resize(1);
    g_WorldState.currentMap.parallelSlots[0].interpreters[0].line = 4;
    g_WorldState.currentMap.parallelSlots[2].commonEventIndex = 9;
    g_WorldState.currentMap.parallelSlots[2].interpreters.resize(1);
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    // The global interpreter now points into a local vector, so it must be reset before this test
    // returns.
    main.list = &commands;
    main.eventId = 12;
    main.line = 5;
    main.children.resize(1);
    main.children[0].list = &commands;
    main.children[0].commonId = 30;
    main.children[0].line = 3;
    for (int i = 0; i < 25; ++i) {
        Game_Picture picture;
        picture.number = 10 + i * 3;
        g_ScreenState.pictureList.pictures.push_back(picture);
    }
    PictureImageEntry entry;
    entry.fileName = "Picture/sun.png";
    g_PictureImageRegistry.entries.push_back(entry);
    g_GraphicCache.names["CharaChip/hero.png"] = 0;
    g_CoreState.inputState.f8Held = 1;
    for (int language = 0; language < 2; ++language) {
        g_UiLanguage = language;
        ClearDrawTarget(0x406080);
        // A light box on the darker ground puts both kinds of background under the overlay text.
        DrawBox(200, 150, 440, 330, 0xF0F0F0, true);
        Frame();
        ASSERT_NO_FATAL_FAILURE(
            ExpectImageMatchesReference(GetBackScreen(), std::string("devtools/reference/overlay_") +
                                                             (language == 0 ? "ja" : "en") + ".png"));
    }
    // Released, nothing is drawn over the frame.
    g_CoreState.inputState.f8Held = 0;
    ClearDrawTarget(0x406080);
    Frame();
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 5, 5) & 0xFFFFFF, 0x406080u);
    g_WorldState.currentMap = CurrentMap();
    main = EventInterpreter();
    g_ScreenState.pictureList = Game_PictureList();
    g_PictureImageRegistry.entries.clear();
    g_GraphicCache.names.clear();
}

// Ten running parallel common events take two rows; the running chain starts below the second.
TEST_F(WindowTitle, OverlayChainFollowsTheRowsOfParallelCommons) {
    g_IsTestPlay = 1;
    g_WorldState.currentMap.parallelSlots.resize(10);
    for (int i = 0; i < 10; ++i) {
        g_WorldState.currentMap.parallelSlots[i].commonEventIndex = 20 + i;
        g_WorldState.currentMap.parallelSlots[i].interpreters.resize(1);
        g_WorldState.currentMap.parallelSlots[i].interpreters[0].line = i;
    }
    std::vector<EventCommand> commands(1);
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    main.list = &commands;
    main.eventId = 12;
    main.line = 5;
    g_CoreState.inputState.f8Held = 1;
    ClearDrawTarget(0x406080);
    Frame();
    // The frame is already on the back screen, so the globals can be cleared before the
    // comparison. A mismatch leaves the test at once and would otherwise leave main.list pointing
    // at a destroyed vector.
    g_WorldState.currentMap = CurrentMap();
    main = EventInterpreter();
    ASSERT_NO_FATAL_FAILURE(ExpectImageMatchesReference(GetBackScreen(), "devtools/reference/overlay_two_rows.png"));
}

// Numbers below the screen are not drawn: a hundred thousand pictures cost one screen of text,
// and the rows on the screen are those of a short list.
TEST_F(WindowTitle, OverlayWithVeryManyPictures) {
    g_IsTestPlay = 1;
    g_CoreState.inputState.f8Held = 1;
    g_ScreenState.pictureList.pictures.resize(100000);
    // Equal numbers make every entry read the same, so the two lists can differ only in how many
    // entries they have.
    for (Game_Picture& picture : g_ScreenState.pictureList.pictures) picture.number = 5;
    ClearDrawTarget(0);
    Frame();
    // The numbers stand below y = 300; the counts above differ.
    auto numbers = [] {
        // The pixels come row by row, 640 to a row, so this offset skips the first 300 rows.
        const std::vector<uint32_t> all = GetImagePixels(GetBackScreen());
        return std::vector<uint32_t>(all.begin() + 300 * 640, all.end());
    };
    const std::vector<uint32_t> many = numbers();
    g_ScreenState.pictureList.pictures.resize(11 + 10 * 20);
    ClearDrawTarget(0);
    Frame();
    EXPECT_EQ(numbers(), many);
    g_ScreenState.pictureList = Game_PictureList();
}

// Five contexts, each the first child of the one before: four entries and an arrow per line.
TEST(RunningChainTest, FourEntriesPerLine) {
    const int saved = g_UiLanguage;
    g_UiLanguage = 0;
    std::vector<EventCommand> commands(1);
    EventInterpreter main;
    EXPECT_TRUE(RunningChainLines(main).empty()) << "an idle main context shows nothing";
    main.list = &commands;
    main.eventId = 12;
    main.line = 5;
    EventInterpreter* context = &main;
    for (int i = 0; i < 4; ++i) {
        context->children.emplace_back();
        // The pointer stays valid because each children vector receives a single element and is
        // never grown again while the chain is built.
        context = &context->children.back();
        context->list = &commands;
        context->commonId = 30 + i;
        context->line = 3;
    }
    const std::vector<std::string> lines = RunningChainLines(main);
    ASSERT_EQ(lines.size(), 2u);
    // A caller shows one line less than it stores, 5 as 4 and 3 as 2, while the innermost context
    // shows its own line unchanged. The arrow after the fourth entry stays at the end of the full
    // line.
    EXPECT_EQ(lines[0], "<Ev12 4行> -> < ｺﾓﾝ30 2行> -> < ｺﾓﾝ31 2行> -> < ｺﾓﾝ32 2行> -> ");
    EXPECT_EQ(lines[1], "< ｺﾓﾝ33 3行>");
    g_UiLanguage = 1;
    main.children.clear();
    EXPECT_EQ(RunningChainLines(main), std::vector<std::string>{"<Ev12 Line 5>"});
    g_UiLanguage = saved;
}

}  // namespace
