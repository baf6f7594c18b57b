/*
 * Runs the window layer with no real display and checks what can be seen through its calls: start
 * and shutdown, title and window modes, how a presented screen is fitted into the window, focus
 * and close events, message boxes and the clock. The fixture puts the shared screen settings at
 * 320 x 240 before it starts the platform, and the expected rectangles rest on that size. Tests
 * that need the platform down at first, or not at all, stand outside the fixture.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "tests/support/test_window.h"

namespace {

class HeadlessWindow : public testing::Test {
protected:
    void SetUp() override {
        PlatformScreenSettings() = ScreenModeSettings{};
        PlatformScreenSettings().width = 320;
        PlatformScreenSettings().height = 240;
        // Set before the start, so that the first test can check that the window opens with a
        // title given beforehand.
        SetWindowTitle("Start title");
        ASSERT_EQ(StartPlatform(), 0);
    }
    void TearDown() override {
        ShutdownPlatform();
        // One test ends with an injected window close; this keeps it from reaching the next test's
        // start.
        ForgetClosedWindow();
    }
};

TEST_F(HeadlessWindow, StartsPresentsAndShutsDown) {
    EXPECT_TRUE(IsPlatformStarted());
    EXPECT_TRUE(IsHeadless());
    EXPECT_TRUE(IsWindowActive());
    EXPECT_EQ(GetWindowTitle(), "Start title");
    EXPECT_EQ(StartPlatform(), 0);  // a second start changes nothing
    EXPECT_EQ(ProcessMessages(), 0);

    std::vector<uint32_t> pixels(320 * 240, 0xFF336699u);
    EXPECT_EQ(PresentPixels(pixels.data(), 320, 240, 320 * 4), 0);
    // A screen of another size is presented too, scaled into the same window.
    std::vector<uint32_t> small(107 * 50, 0xFF000000u);
    // The last argument is the length of a row in bytes: 100 pixels take 400, and 28 more pad the
    // row to 428, which is the 107 pixels the buffer holds per row.
    EXPECT_EQ(PresentPixels(small.data(), 100, 50, 100 * 4 + 28), 0);
    EXPECT_EQ(PresentPixels(nullptr, 320, 240, 320 * 4), -1);
    // A row of 320 pixels needs 1280 bytes, so a row length of 4 is refused and the pixels are not
    // read past their rows.
    EXPECT_EQ(PresentPixels(pixels.data(), 320, 240, 4), -1);
    EXPECT_EQ(PresentPixels(pixels.data(), 0, 240, 0), -1);

    ShutdownPlatform();
    EXPECT_FALSE(IsPlatformStarted());
    EXPECT_EQ(PresentPixels(pixels.data(), 320, 240, 320 * 4), -1);
    EXPECT_EQ(StartPlatform(), 0);  // the kit can be started again
    EXPECT_EQ(PresentPixels(pixels.data(), 320, 240, 320 * 4), 0);
}

TEST_F(HeadlessWindow, TitleAndModesChangeAtRunTime) {
    SetWindowTitle("ゲーム　 F4:画面変更");
    EXPECT_EQ(GetWindowTitle(), "ゲーム　 F4:画面変更");
    EXPECT_TRUE(IsWindowed());
    EXPECT_EQ(SetWindowed(false), 0);
    EXPECT_FALSE(IsWindowed());
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(SetWindowed(true), 0);
    EXPECT_TRUE(IsWindowed());
    SetMouseCursorVisible(false);
    SetMouseConfined(true);
    SetMouseConfined(false);
    SetKeepRunningInactive(false);
    EXPECT_EQ(ProcessMessages(), 0);  // active, so the step does not wait
    EXPECT_FALSE(IsWindowMaximized());
}

TEST_F(HeadlessWindow, PresentationRectKeepsTheAspect) {
    int x, y, w, h;
    // Nothing has been presented yet, so the rectangle is the configured screen filling the whole
    // window.
    GetPresentationRect(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 1.0);

    // A wide screen in the 320 x 240 window: bars above and below.
    std::vector<uint32_t> wide(160 * 60, 0xFFFFFFFFu);
    // The smaller of 320 / 160 = 2 and 240 / 60 = 4 is the scale, so the picture is 320 x 120 and
    // (240 - 120) / 2 = 60 rows stay free above it.
    ASSERT_EQ(PresentPixels(wide.data(), 160, 60, 160 * 4), 0);
    GetPresentationRect(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 120);
    EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 2.0);

    // A tall one: bars left and right.
    std::vector<uint32_t> tall(60 * 120, 0xFFFFFFFFu);
    // Here the height decides: 240 / 120 = 2 is less than 320 / 60, so the picture is 120 x 240
    // and starts at (320 - 120) / 2 = 100.
    ASSERT_EQ(PresentPixels(tall.data(), 60, 120, 60 * 4), 0);
    GetPresentationRect(x, y, w, h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 240);
}

TEST_F(HeadlessWindow, ClipboardNeedsARealDesktop) {
    EXPECT_FALSE(SetClipboardText("text"));
    EXPECT_EQ(GetClipboardText(), "");
}

TEST(HeadlessStart, DesktopDepthIsAskedBeforeTheWindowOpens) {
    EXPECT_EQ(GetDesktopColorDepth(), 32);
    EXPECT_FALSE(IsPlatformStarted());
    PlatformScreenSettings() = ScreenModeSettings{};
    ASSERT_EQ(StartPlatform(), 0);
    EXPECT_EQ(GetDesktopColorDepth(), 32);
    EXPECT_EQ(ProcessMessages(), 0);  // asking did not take the window's video away
    ShutdownPlatform();
}

TEST(HeadlessStart, RefusesAnEmptyScreen) {
    PlatformScreenSettings() = ScreenModeSettings{};
    PlatformScreenSettings().width = 0;
    EXPECT_EQ(StartPlatform(), -1);
    EXPECT_FALSE(IsPlatformStarted());
    // The settings are shared by the whole process; a width left at 0 would make later starts
    // fail.
    PlatformScreenSettings() = ScreenModeSettings{};
}

TEST(HeadlessMessageBox, WritesTitleAndTextToStandardErrorAndTakesTheDefault) {
    struct Case {
        MessageBoxButtons buttons;
        MessageBoxAnswer defaultAnswer;
    };
    // YesNo comes twice with different defaults, which shows that the answer follows the default
    // passed in and not the set of buttons.
    const Case cases[] = {
        {MessageBoxButtons::Ok, MessageBoxAnswer::Ok},
        {MessageBoxButtons::OkCancel, MessageBoxAnswer::Cancel},
        {MessageBoxButtons::YesNo, MessageBoxAnswer::No},
        {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const MessageBoxAnswer answer =
            ShowMessageBox("Error!", "起動に失敗しました。\r\n次の行", c.buttons, c.defaultAnswer);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.defaultAnswer);
        // The title, a colon and a space come before the text; its own line break stays as CR LF,
        // and one newline is added at the end.
        EXPECT_EQ(written, "Error!: 起動に失敗しました。\r\n次の行\n");
    }
}

TEST(Clock, CountersMoveForward) {
    const int64_t frequency = GetHighResFrequency();
    ASSERT_GT(frequency, 0);
    const int startMs = GetMilliseconds();
    const int64_t start = GetHighResCounter();
    WaitMilliseconds(20);
    EXPECT_GE(GetMilliseconds() - startMs, 20);
    // Multiplying before dividing keeps the milliseconds, and the division drops the fraction:
    // 19.9 ms counts as 19, so the bound sits one below the wait.
    EXPECT_GE((GetHighResCounter() - start) * 1000 / frequency, 19);
    WaitMilliseconds(-5);  // nothing to wait for
}

}  // namespace

namespace {

TEST_F(HeadlessWindow, InactiveWindowWaitsForFocusUnlessKeptRunning) {
    SetKeepRunningInactive(true);
    InjectFocusEvent(false);
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_FALSE(IsWindowActive());  // kept running: the step returns at once

    SetKeepRunningInactive(false);
    // ProcessMessages blocks the test's own thread while the window is inactive, so the focus has
    // to come back from another one. The 50 ms let the wait begin first.
    std::thread giveFocusBack([] {
        WaitMilliseconds(50);
        InjectFocusEvent(true);
    });
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_TRUE(IsWindowActive());  // the step returned only once the focus was back
    // A std::thread destroyed while still joinable ends the process.
    giveFocusBack.join();

    // Closing ends the wait too.
    InjectFocusEvent(false);
    // Queued before the call, so one ProcessMessages meets both the lost focus and the close. No
    // thread helps here: if the close did not end the wait, the test would hang.
    InjectWindowCloseEvent();
    EXPECT_NE(ProcessMessages(), 0);
}

}  // namespace
