// The string operation's typed source, run through the dispatcher against the platform's
// text-entry box fed by injected window events.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/interpreter_state.h"
#include "commands/command_handlers.h"
#include "game/game_scene.h"  // the drawing of the string input
#include "tests/interpreter/interpreter_fixture.h"

namespace {

// These are combined by OR into one flags word: a cancellable append is 0x1000 | 0x100 | 3 =
// 0x1103. Without kAppend the operation is a set.
constexpr int32_t kTyped = 3, kCancellable = 0x1000, kStartsWithCurrent = 0x2000, kAppend = 0x100;

class StringInputTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The size has to be in place before StartPlatform. The drawing test indexes pixels as y *
        // 160 + x, so its numbers must change along with this width.
        PlatformScreenSettings() = ScreenModeSettings{};
        PlatformScreenSettings().width = 160;
        PlatformScreenSettings().height = 120;
        // A fatal failure here skips the test body, which could not work without a window;
        // TearDown still runs.
        ASSERT_EQ(StartPlatform(), 0);
        g_GameInfo.TextsAreUtf8 = 1;  // lengths as given
        savedScale_ = g_ScreenScale;
        g_ScreenScale = 1;
        // Starts from a blank input record, so no key from an earlier test can end a box.
        g_CoreState.inputState = InputStateRecord();
    }
    void TearDown() override {
        // The interpreter goes first, while the platform that its input handle belongs to is still
        // running.
        context_.reset();
        // The owner is global. Left at a non-zero value, it would keep the next input waiting for
        // its turn.
        g_CoreState.runtime.stringInputOwner = 0;
        ShutdownPlatform();
        g_ScreenScale = savedScale_;
        InterpreterTest::TearDown();
    }

    std::string S(int n) { return g_InterpreterState.variables.GetString(Str(n)); }
    void SetS(int n, const std::string& text) { g_InterpreterState.variables.SetString(Str(n), nullptr, text); }

    // The input command, then variable 1 = 1 to show the list went on.
    EventInterpreter& StartInput(int32_t flags, int32_t length = 20) {
        // Kept in a member because the input spans several frames, and FrameAfter and Waiting must
        // go on with the same interpreter.
        context_ = std::make_unique<EventInterpreter>();
        Start(*context_, {Cmd(kCodeStringOperation, {Str(1), kTyped | flags, length}), Op(Var(1), 1, 0, 0, 0)});
        Frame(*context_);
        return *context_;
    }
    // Window events arrive in the message step before the frame's run.
    void FrameAfter(const std::string& text, const char* key = nullptr) {
        if (!text.empty()) {
            ASSERT_TRUE(InjectTextInput(text));
        }
        if (key) {
            // Press and release are queued after the text, so with both given, "y" and then
            // Return, the text reaches the box before Enter closes it.
            ASSERT_TRUE(InjectNamedKeyEvent(key, true));
            ASSERT_TRUE(InjectNamedKeyEvent(key, false));
        }
        // Must precede Frame: the queued events have to be handled before the interpreter looks at
        // the box.
        ProcessMessages();
        Frame(*context_);
    }
    // Both halves are needed: the handle shows that the box is open, and variable 1 still at 0
    // shows that the second command has not run.
    bool Waiting() { return context_->stringInputHandle != 0 && Get(1) == 0; }

    std::unique_ptr<EventInterpreter> context_;
    int savedScale_ = 1;
};

TEST_F(StringInputTest, WaitsWhileOpenThenStoresTheTypedTextOnEnter) {
    SetS(1, "old");
    EventInterpreter& context = StartInput(kCancellable);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, 1);
    EXPECT_EQ(g_CoreState.runtime.stringInputOwner, 1);
    EXPECT_EQ(S(1), "");  // set: no prefix
    FrameAfter("a\\b");
    // Text from separate frames adds up in the box.
    FrameAfter("c");
    EXPECT_TRUE(Waiting());
    FrameAfter("", "Return");
    EXPECT_EQ(S(1), "a" + kBs + "bc");  // a typed backslash becomes the escaped backslash
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, 0);
    EXPECT_EQ(g_CoreState.runtime.stringInputOwner, 0);
    EXPECT_EQ(context.stringInputHandle, 0);
    // The frame that closes the box also runs the next command.
    EXPECT_EQ(Get(1), 1);
}

TEST_F(StringInputTest, EscapeCancelsACancellableInputWithThePrefix) {
    struct Case {
        const char* name;
        int32_t flags;
        std::string expected;
    };
    const Case cases[] = {
        {"set leaves the empty text", kCancellable, ""},
        {"append keeps the old text", kCancellable | kAppend, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetS(1, "old");
        // The previous case left 1 here, which would satisfy the last check without the list
        // having gone on.
        Set(1, 0);
        StartInput(c.flags);
        FrameAfter("typed");
        FrameAfter("", "Escape");
        EXPECT_EQ(S(1), c.expected);
        // The three states are 1 while open, 0 after Enter and -1 after a cancel. The typed text
        // is dropped.
        EXPECT_EQ(g_CoreState.systemState.stringInputActive, -1);
        EXPECT_EQ(g_CoreState.runtime.stringInputOwner, 0);
        EXPECT_EQ(Get(1), 1);
    }
}

TEST_F(StringInputTest, AnUncancellableInputIgnoresEscapeUntilEnter) {
    SetS(1, "old");
    StartInput(kAppend);
    // The x must survive the ignored Escape, since the final text is "old" + "x" + "y".
    FrameAfter("x", "Escape");
    EXPECT_TRUE(Waiting());
    FrameAfter("y", "Return");
    EXPECT_EQ(S(1), "oldxy");
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, 0);
}

TEST_F(StringInputTest, BoxStartsWithTheCurrentTextAndKeepsToTheLength) {
    SetS(1, "a" + kBs);
    // The backslash token counts as one byte in the box, so "a\" uses 2 of the 5 and just "bcd" of
    // the typed text fits.
    StartInput(kStartsWithCurrent, 5);
    FrameAfter("bcdefg", "Return");
    EXPECT_EQ(S(1), "a" + kBs + "bcd");  // "a\" and three more bytes
}

TEST_F(StringInputTest, TheFieldShowsTheTypedText) {
    g_CoreState.systemState.stringInputBoxX = 10;
    g_CoreState.systemState.stringInputBoxY = 20;
    EventInterpreter& context = StartInput(kCancellable);
    // Clears to white before each drawing, so two captures differ by the field alone.
    auto drawn = [&context]() {
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0xFFFFFF);
        DrawStringInput(context);
        return GetImagePixels(GetBackScreen());
    };
    // Counts the pixels that differ in a rectangle whose x2 and y2 are excluded; the mask leaves
    // out the top byte, so the colour alone decides.
    auto changed = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x1, int x2, int y1, int y2) {
        int count = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) count += (a[y * 160 + x] & 0xFFFFFF) != (b[y * 160 + x] & 0xFFFFFF);
        return count;
    };
    const std::vector<uint32_t> blank(160 * 120, 0xFFFFFF);
    const std::vector<uint32_t> empty = drawn();
    // Only the caret shows, at the box's position.
    EXPECT_GT(changed(blank, empty, 10, 13, 20, 40), 0);
    EXPECT_EQ(changed(blank, empty, 0, 160, 0, 20), 0);
    // Together with the check above the box, this keeps the caret within columns 10 to 12 of an
    // empty field.
    EXPECT_EQ(changed(blank, empty, 13, 160, 0, 120), 0);
    FrameAfter("WW");
    const std::vector<uint32_t> typed = drawn();
    EXPECT_GT(changed(empty, typed, 10, 60, 20, 50), 20);
    EXPECT_EQ(changed(empty, typed, 0, 160, 0, 20), 0);  // nothing above the box
    EXPECT_EQ(changed(empty, typed, 0, 10, 0, 120), 0);  // nor left of it
    FrameAfter("", "Return");
    EXPECT_EQ(changed(blank, drawn(), 0, 160, 0, 120), 0);  // closed: nothing drawn
}

}  // namespace
