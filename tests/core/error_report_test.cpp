/*
 * Makes error reports and checks what they leave behind: an entry in Game_ErrorLog.txt, text in
 * the debug buffer and the last-error field, and a coloured band on the back screen. The fixture
 * points g_ExeFolder at a temporary folder and resets the core, so each result is read back from
 * there or from global state. Globals are also the inputs: the scene decides whether a report is
 * made, and the running event ids, line and interpreter decide the place it names.
 */
#include "core/error_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/chip_number.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "interpreter/call_chain.h"
#include "interpreter/event_interpreter.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

namespace {

const char kSeparator[] = "--------------------\r\n";

class ErrorReportTest : public ::testing::Test {
protected:
    // The old globals are saved before they are replaced. The scene is set to Run after the reset,
    // since a report in Reset or Quit is dropped, and an event id of -1 means that no such event
    // is running. A failed StartPlatform skips the test body, but TearDown still runs.
    void SetUp() override {
        savedFolder_ = g_ExeFolder;
        savedLanguage_ = g_UiLanguage;
        g_ExeFolder = temp_.path().string() + "/";
        g_UiLanguage = 0;
        SetGameCharset(0);
        ResetThroughCore();
        g_CoreState.runtime.request.scene = SceneState::Run;
        g_DebugText.clear();
        g_DebugTextChanged = 1;
        g_CoreState.runningInterpreter = nullptr;
        g_CoreState.runningMapEventId = -1;
        g_CoreState.runningCommonEventId = -1;
        g_CoreState.runningLine = 0;
        PlatformScreenSettings() = ScreenModeSettings{};
        ASSERT_EQ(StartPlatform(), 0);
    }
    void TearDown() override {
        ResetThroughCore();
        ShutdownPlatform();
        ForgetClosedWindow();
        ShutdownGraphics();
        g_ExeFolder = savedFolder_;
        g_UiLanguage = savedLanguage_;
    }
    std::string Log() const { return ReadFileText(temp_.path() / "Game_ErrorLog.txt"); }

    TempFolder temp_;
    std::string savedFolder_;
    int savedLanguage_ = 1;
};

TEST_F(ErrorReportTest, LogsThreeLinesAndASeparatorWithoutTheGameFolder) {
    std::string inFolder = g_ExeFolder + "Data/Picture/x.png";
    ShowErrorBox(false, "Missing image " + inFolder, "see " + inFolder, g_ExeFolder + "Save/");
    // The first line loses everything up to and including the game folder, so "Missing image "
    // goes too. The third line starts with the folder and keeps "Save/", while the second is
    // logged whole.
    EXPECT_EQ(Log(), "Data/Picture/x.png\r\nsee " + inFolder + "\r\nSave/\r\n" + kSeparator);

    // A lone \n is written as \r\n, and the empty second and third lines still give a CRLF each.
    // The entry is added after the first one.
    ShowErrorBox(true, "second\nline", "", "");
    EXPECT_EQ(Log(), "Data/Picture/x.png\r\nsee " + inFolder + "\r\nSave/\r\n" + kSeparator +
                         "second\r\nline\r\n\r\n\r\n" + kSeparator);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
}

// The third case is in the Run scene, but reloadMark alone is enough to silence the report.
TEST_F(ErrorReportTest, SilentDuringResetAndOutsideTheRunningScene) {
    struct Case {
        SceneState scene;
        bool reloadMark;
    } cases[] = {{SceneState::Reset, false}, {SceneState::Quit, false}, {SceneState::Run, true}};
    for (const Case& c : cases) {
        g_CoreState.runtime.request.scene = c.scene;
        g_CoreState.runtime.reloadMark = c.reloadMark;
        g_CoreState.runtime.lastErrorText = "before";
        ShowErrorBox(true, "a", "b", "c");
        EXPECT_FALSE(std::filesystem::exists(temp_.path() / "Game_ErrorLog.txt"));
        EXPECT_EQ(g_DebugText, "");
        EXPECT_EQ(g_CoreState.runtime.lastErrorText, "before");
        EXPECT_EQ(g_CoreState.runtime.request.scene, c.scene);
    }
}

// The debug text joins the lines with CRLF, adds the place and grows with each report;
// lastErrorText joins them with a plain \n and names no place.
TEST_F(ErrorReportTest, DebugTextAndLastErrorText) {
    g_CoreState.runningMapEventId = 3;
    g_CoreState.runningLine = 12;
    ShowErrorBox(false, "L1", "L2", "L3");
    // "行" in the game's code page 932.
    EXPECT_EQ(g_DebugText, "L1\r\nL2\r\nL3 -->[MapEv3/12\x8D\x73]\r\n");
    EXPECT_EQ(g_CoreState.runtime.lastErrorText, "L1\nL2\nL3");
    EXPECT_EQ(g_DebugTextChanged, 0);

    g_CoreState.runningMapEventId = -1;
    g_CoreState.runningCommonEventId = 40;
    g_CoreState.runningLine = 2;
    ShowErrorBox(false, "日本", "", "");
    // The report's UTF-8 text arrives here in code page 932. The literal is split after \xDD
    // because a hex escape takes in every hex digit that follows, and would swallow the 40.
    EXPECT_EQ(g_DebugText,
              "L1\r\nL2\r\nL3 -->[MapEv3/12\x8D\x73]\r\n"
              "\x93\xFA\x96\x7B\r\n\r\n -->[\xBA\xD3\xDD"
              "40/2\x8D\x73]\r\n");
}

// Counts pixels of rows [top, bottom) that differ from the band's colour.
int CountTextPixels(int top, int bottom, uint32_t band) {
    int screen = GetBackScreen();
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < 640; ++x) count += (GetImagePixel(screen, x, y) & 0xFFFFFF) != band ? 1 : 0;
    }
    return count;
}

TEST_F(ErrorReportTest, DrawsTheBandAndSplitsWideLines) {
    int screen = GetBackScreen();
    ShowErrorBox(false, "short", "", "");
    // Row 250 at column 600 is clear of the short text, so this reads the pure band colour.
    uint32_t band = GetImagePixel(screen, 600, 250) & 0xFFFFFF;
    EXPECT_EQ(band & 0xFF00FF, 0u);
    EXPECT_GT(band & 0x00FF00, 0x002000u);
    // Black at rows 191 and 288 keeps the band within rows 192 to 287.
    EXPECT_EQ(GetImagePixel(screen, 600, 191) & 0xFFFFFF, 0u);
    EXPECT_EQ(GetImagePixel(screen, 600, 288) & 0xFFFFFF, 0u);
    EXPECT_GT(CountTextPixels(200, 210, band), 0);
    EXPECT_EQ(CountTextPixels(211, 222, band), 0);

    // A fresh screen, so that the band is not drawn over the previous one.
    ASSERT_EQ(StartGraphics(640, 480), 0);
    // This line is wider than the 640 pixels of the screen, so it goes on in a second row, at 211
    // to 221, which stayed empty for the short text. Rows 223 to 231 show that no third row is
    // drawn.
    ShowErrorBox(false, std::string(150, 'W') + "日本語", "", "");
    ASSERT_EQ(GetImagePixel(GetBackScreen(), 600, 250) & 0xFFFFFF, band);
    EXPECT_GT(CountTextPixels(211, 222, band), 0);
    EXPECT_EQ(CountTextPixels(223, 232, band), 0);
}

TEST_F(ErrorReportTest, ReportWhileTheWindowClosesIsLoggedButNotShown) {
    ASSERT_TRUE(InjectWindowCloseEvent());
    ProcessMessages();
    ASSERT_TRUE(IsWindowClosing());
    ShowErrorBox(false, "a", "b", "c");
    EXPECT_EQ(Log(), std::string("a\r\nb\r\nc\r\n") + kSeparator);
    // The counter stands at the frame's whole command budget and the scene at Quit, while the
    // debug text stays empty: the log entry comes before the closing check takes effect.
    EXPECT_EQ(g_CoreState.runtime.commandCounter, kFrameCommandBudget);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_DebugText, "");
}

TEST_F(ErrorReportTest, ErrorLogIsRecreatedWhenItCannotBeAppended) {
    // A directory under the log's name cannot be opened for appending, so the first entry replaces
    // it with a file and the second is appended as usual.
    std::filesystem::create_directory(temp_.path() / "Game_ErrorLog.txt");
    AppendErrorLog("entry");
    EXPECT_EQ(Log(), "entry\r\n");
    AppendErrorLog("next");
    EXPECT_EQ(Log(), "entry\r\nnext\r\n");

    // A link (out of the game folder, or to a game file) or a FIFO in the log's place is never
    // written through: it is replaced by a fresh log.
    TempFolder outside;
    WriteFileText(outside.path() / "diary.txt", "private");
    WriteFileText(temp_.path() / "Data" / "Game.dat", "data");
    for (const std::filesystem::path& target : {outside.path() / "diary.txt", temp_.path() / "Data" / "Game.dat"}) {
        // Clears what the previous pass left, since create_symlink fails on an existing name.
        // Given a link, remove_all deletes the link and not its target.
        std::filesystem::remove_all(temp_.path() / "Game_ErrorLog.txt");
        std::filesystem::create_symlink(target, temp_.path() / "Game_ErrorLog.txt");
        AppendErrorLog("linked");
        EXPECT_FALSE(std::filesystem::is_symlink(temp_.path() / "Game_ErrorLog.txt"));
        EXPECT_EQ(Log(), "linked\r\n");
    }
    EXPECT_EQ(ReadFileText(outside.path() / "diary.txt"), "private");
    EXPECT_EQ(ReadFileText(temp_.path() / "Data" / "Game.dat"), "data");

    // A folder that does not exist: the entry is skipped, nothing fails.
    g_ExeFolder = temp_.file("missing") + "/";
    AppendErrorLog("lost");
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "missing"));
}

TEST_F(ErrorReportTest, DescribeExecutionPoint) {
    struct Case {
        int mapEvent, commonEvent, line;
        std::string text;
    } cases[] = {
        {-1, -1, 0, "処理地点:【行 0 】"},
        {3, -1, 12, "処理地点:【マップEv 3 行 12 】"},
        {-1, 5, 7, "処理地点:【コモンEv 5 行 7 】"},
        {0, 105, 1, "処理地点:【マップEv 0 コモンEv 105 行 1 】"},
    };
    for (const Case& c : cases) {
        g_CoreState.runningMapEventId = c.mapEvent;
        g_CoreState.runningCommonEventId = c.commonEvent;
        g_CoreState.runningLine = c.line;
        EXPECT_EQ(DescribeExecutionPoint(), c.text);
    }
}

TEST_F(ErrorReportTest, ExecutionPointEndsWithTheCallersOnOneLine) {
    EventInterpreter root;
    root.eventId = 12;
    root.line = 5;
    EventInterpreter& middle = root.children.emplace_back();
    middle.parent = &root;
    middle.eventId = 12;
    middle.commonId = 3;
    middle.line = 8;
    // The callers are described through this port. The fixture does not restore it, so the test
    // clears it at its end.
    g_ErrorReportPorts.describeCallers = DescribeCallers;

    g_CoreState.runningMapEventId = 12;
    g_CoreState.runningCommonEventId = 3;
    g_CoreState.runningLine = 7;
    g_CoreState.runningInterpreter = &middle;
    EXPECT_EQ(DescribeExecutionPoint(), "処理地点:【マップEv 12 コモンEv 3 行 7 】       <=[ Ev12  line4 ]");

    EventInterpreter& deeper = middle.children.emplace_back();
    deeper.parent = &middle;
    deeper.eventId = 12;
    deeper.commonId = 8;
    deeper.line = 2;
    g_CoreState.runningCommonEventId = 8;
    g_CoreState.runningLine = 2;
    g_CoreState.runningInterpreter = &deeper;
    EXPECT_EQ(DescribeExecutionPoint(),
              "処理地点:【マップEv 12 コモンEv 8 行 2 】       <=[ Ev12 Common3 line7 <- Ev12  line4 ]");

    // A root context has no callers: nothing is appended.
    g_CoreState.runningInterpreter = &root;
    g_CoreState.runningMapEventId = 12;
    g_CoreState.runningCommonEventId = -1;
    g_CoreState.runningLine = 5;
    EXPECT_EQ(DescribeExecutionPoint(), "処理地点:【マップEv 12 行 5 】");
    // root is destroyed when the body returns, before TearDown runs, so the global pointer to it
    // must be cleared here.
    g_CoreState.runningInterpreter = nullptr;
    g_ErrorReportPorts.describeCallers = nullptr;
}

// hold is the caller's count of polls with a key down: ten answer false and the eleventh true, for
// the decide key and the left mouse button alike.
TEST_F(ErrorReportTest, ConfirmationWaitsElevenFramesForAHeldKey) {
    int hold = 0;
    g_CoreState.inputState.recordedDecide = 1;
    for (int frame = 1; frame <= 10; ++frame) EXPECT_FALSE(PollErrorBoxKeys(hold)) << frame;
    EXPECT_TRUE(PollErrorBoxKeys(hold));

    // Letting go starts the count again.
    hold = 0;
    for (int frame = 1; frame <= 5; ++frame) PollErrorBoxKeys(hold);
    g_CoreState.inputState.recordedDecide = 0;
    EXPECT_FALSE(PollErrorBoxKeys(hold));
    EXPECT_EQ(hold, 0);
    g_CoreState.inputState.mouseLeftHeld = 1;
    for (int frame = 1; frame <= 10; ++frame) EXPECT_FALSE(PollErrorBoxKeys(hold));
    EXPECT_TRUE(PollErrorBoxKeys(hold));

    struct Case {
        uint8_t InputStateRecord::*field;
    } atOnce[] = {{&InputStateRecord::recordedDecidePressed},
                  {&InputStateRecord::mouseLeftPressed},
                  {&InputStateRecord::f11Held},
                  {&InputStateRecord::f12Held}};
    // These four fields confirm on the first poll, with hold still 0. The input state is rebuilt
    // each time so that one field alone gives the answer.
    for (const Case& c : atOnce) {
        g_CoreState.inputState = InputStateRecord();
        g_CoreState.inputState.*c.field = 1;
        hold = 0;
        EXPECT_TRUE(PollErrorBoxKeys(hold));
    }
}

// 7 stays as it is, 8 and 100 move up by 24, and the negative numbers from -11 to -34 land in the
// gap between as -3 - n: -11 gives 8 and -34 gives 31. The bad values give 0 and a log entry; for
// 2147483647, adding 24 would overflow.
TEST_F(ErrorReportTest, ConvertChipNumber) {
    struct Case {
        int in, out;
    } cases[] = {{0, 0}, {7, 7}, {8, 32}, {100, 124}, {-11, 8}, {-34, 31}};
    for (const Case& c : cases) EXPECT_EQ(ConvertChipNumber(c.in), c.out) << c.in;
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "Game_ErrorLog.txt"));
    for (int bad : {-5, -1, -10, -35, 2147483647}) EXPECT_EQ(ConvertChipNumber(bad), 0) << bad;
    std::string log = Log();
    // Searching backwards from position 0 can match only at the start, so the first entry must be
    // the one for -5.
    EXPECT_EQ(
        log.rfind("変換しようとしたチップ番号 [-5]\r\nチップ番号変換に失敗しました、開発者に連絡してください\r\n\r\n",
                  0),
        0u);
    EXPECT_NE(log.find("[2147483647]"), std::string::npos);
}

// Under a display but with no game window (a game run in process, drawing off-screen) nobody can
// confirm the report: it is logged and drawn, and the game goes on instead of waiting for ever.
TEST(ErrorReportUnderADisplay, EndsOnceDrawnWhenThereIsNoWindowToConfirmIn) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TempFolder game;
    const WindowedRun run = server.RunWindowed(
        [&] {
            g_ExeFolder = game.path().string() + "/";
            ResetThroughCore();
            g_CoreState.runtime.request.scene = SceneState::Run;
            ASSERT_EQ(StartGraphics(640, 480), 0);
            // Graphics started without the platform give a display but no window. These checks
            // make sure of that state, because the report below must return without a key press.
            ASSERT_FALSE(IsHeadless());
            ASSERT_FALSE(IsPlatformStarted());
            ShowErrorBox(false, "a", "b", "c");
            EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), std::string("a\r\nb\r\nc\r\n") + kSeparator);
            EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
            ShutdownGraphics();
        },
        30);
    EXPECT_TRUE(run.passed) << run.report;
}

}  // namespace
