/*
 * Drives the text entry boxes through injected keyboard input: a test opens a box, injects text or
 * named keys, lets ProcessMessages handle them, then reads back the box's text and its poll state.
 * The fixture starts the platform for each test and remembers the handles opened through Open, so
 * that TearDown can delete them before the platform goes down. The last test stands outside the
 * fixture because it needs a platform that has not started.
 */
#include "platform/text_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "platform/window.h"

namespace {

class TextEntryTest : public testing::Test {
protected:
    void SetUp() override {
        PlatformScreenSettings() = ScreenModeSettings{};
        ASSERT_EQ(StartPlatform(), 0);
    }
    // A test may have deleted a box already, so DeleteTextEntry must put up with a second call for
    // the same handle.
    void TearDown() override {
        for (int handle : opened_) DeleteTextEntry(handle);
        ShutdownPlatform();
    }
    int Open(int maxBytes, bool cancellable, const std::string& initial = std::string()) {
        const int handle = OpenTextEntry(maxBytes, cancellable, initial);
        opened_.push_back(handle);
        return handle;
    }
    // The text counts only once ProcessMessages has run, so the pump belongs to the helper. A
    // failed ASSERT leaves the helper alone; the test itself goes on.
    static void Type(const std::string& text) {
        ASSERT_TRUE(InjectTextInput(text));
        ProcessMessages();
    }
    static void Press(const char* keyName) {
        ASSERT_TRUE(InjectNamedKeyEvent(keyName, true));
        ASSERT_TRUE(InjectNamedKeyEvent(keyName, false));
        ProcessMessages();
    }

private:
    std::vector<int> opened_;
};

TEST_F(TextEntryTest, TypingBackspaceAndEnter) {
    const int box = Open(20, true);
    ASSERT_GT(box, 0);
    EXPECT_EQ(PollTextEntry(box), kTextEntryRunning);
    Type("ab");
    Type("\xC3\xA7");  // a two-byte character
    EXPECT_EQ(GetTextEntryText(box), "ab\xC3\xA7");
    Press("Backspace");
    EXPECT_EQ(GetTextEntryText(box), "ab");  // the whole character goes
    Press("Backspace");
    EXPECT_EQ(GetTextEntryText(box), "a");
    EXPECT_EQ(PollTextEntry(box), kTextEntryRunning);
    Press("Return");
    EXPECT_EQ(PollTextEntry(box), kTextEntryEntered);
    // A confirmed box takes no more input.
    Type("z");
    Press("Escape");
    EXPECT_EQ(PollTextEntry(box), kTextEntryEntered);
    EXPECT_EQ(GetTextEntryText(box), "a");
}

TEST_F(TextEntryTest, EscapeCancelsOnlyACancellableBox) {
    const int locked = Open(8, false);
    Press("Escape");
    EXPECT_EQ(PollTextEntry(locked), kTextEntryRunning);
    DeleteTextEntry(locked);
    // TearDown will meet this handle again in opened_.
    EXPECT_EQ(PollTextEntry(locked), kTextEntryCancelled);  // a deleted box reads as cancelled

    const int box = Open(8, true);
    Type("x");
    Press("Escape");
    EXPECT_EQ(PollTextEntry(box), kTextEntryCancelled);
}

TEST_F(TextEntryTest, TextGoesToTheLastOpenedBoxOnly) {
    const int first = Open(8, true, "1");
    const int second = Open(8, true, "2");
    EXPECT_NE(first, second);
    // Both boxes are still running here, so only the order of opening decides which one gets the
    // text and the Return.
    Type("x");
    Press("Return");
    EXPECT_EQ(GetTextEntryText(first), "1");
    EXPECT_EQ(PollTextEntry(first), kTextEntryRunning);
    EXPECT_EQ(GetTextEntryText(second), "2x");
    EXPECT_EQ(PollTextEntry(second), kTextEntryEntered);
}

TEST_F(TextEntryTest, TheLimitCountsBytesAndNeverSplitsACharacter) {
    const std::string a = "\xE3\x81\x82";  // three bytes
    struct Case {
        const char* name;
        int maxBytes;
        std::string initial;
        std::vector<std::string> typed;
        std::string expected;
    };
    // With a limit of 4, "ab" and the three-byte character would make 5 bytes, so the character is
    // dropped whole; a later "c" still fits and gives "abc". Two such characters are 6 bytes, and
    // a cut at 4 would fall inside the second, so one remains. The twelve in the last row make 36
    // bytes, far below 90, so a shorter result there means a lost piece and not the limit.
    const Case cases[] = {
        {"plain text stops at the limit", 4, "", {"abcdef"}, "abcd"},
        {"a character that does not fit is left out whole", 4, "", {"ab" + a}, "ab"},
        {"a character that fits exactly", 5, "", {"ab" + a, "c"}, "ab" + a},
        {"room left after a refused character", 4, "", {"ab", a, "c"}, "abc"},
        {"the initial text is cut between characters", 4, a + a, {}, a},
        {"a long text arrives in several events",
         90,
         "",
         {a + a + a + a + a + a + a + a + a + a + a + a},
         a + a + a + a + a + a + a + a + a + a + a + a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int box = Open(c.maxBytes, true, c.initial);
        for (const std::string& text : c.typed) Type(text);
        EXPECT_EQ(GetTextEntryText(box), c.expected);
        DeleteTextEntry(box);
    }
}

TEST(TextEntryInjection, RefusedBeforeThePlatformStarts) { EXPECT_FALSE(InjectTextInput("a")); }

}  // namespace
