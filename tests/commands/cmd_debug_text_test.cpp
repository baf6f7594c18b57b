// The debug-text command through the real dispatcher: watch orders, plain lines with their
// location, message boxes, and the lines of writes to watched variables.
#include "core/debug_text.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/picture_watch.h"
#include "interpreter/watch_lists.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

// The command carries no numeric arguments, so the prefix of its text alone decides between a
// watch order, a message box and a plain line.
EventCommand Debug(const std::string& text) { return Cmd(kCodeDebugText, {}, 0, {text}); }

class DebugTextTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The watch lists, the text and the window flag are globals that outlive a test, so they
        // are reset both before and after it. The window starts open because a closed one leaves
        // out the lines that most tests compare.
        g_ValWatchList.clear();
        g_PictureWatchList.clear();
        g_DebugText.clear();
        g_DebugTextChanged = 0;
        g_DebugWindowOpen = 1;
    }
    void TearDown() override {
        g_DebugWindowOpen = 0;
        g_DebugText.clear();
        g_ValWatchList.clear();
        g_PictureWatchList.clear();
        InterpreterTest::TearDown();
    }

    // Runs `commands` as map event `eventId` and common event `commonId` (-1 for none).
    void RunAs(std::vector<EventCommand> commands, int eventId = -1, int commonId = 1) {
        EventInterpreter context;
        context.eventId = eventId;
        context.commonId = commonId;
        Start(context, std::move(commands));
        Frame(context);
        // A null list means that the commands ran to their end within the one frame. The context
        // is local, so anything still pending would be lost with it.
        ASSERT_EQ(context.list, nullptr);
    }

    // The debug text in UTF-8.
    std::string Shown() { return GameTextToUtf8(g_DebugText); }
    std::vector<int32_t> Watched() {
        std::vector<int32_t> keys;
        for (const auto& [key, value] : g_ValWatchList) keys.push_back(key);
        return keys;
    }
    // The location suffix of line `line` of common event `commonId`.
    static std::string At(int line, int commonId = 1, int eventId = -1) {
        std::string suffix = " -->[";
        if (eventId != -1) suffix += FormatString("MapEv%d/", eventId);
        if (commonId != -1) suffix += FormatString(Tr(L"ｺﾓﾝ%d/").c_str(), commonId);
        return suffix + FormatString(Tr(L"%d行]").c_str(), line);
    }
};

TEST_F(DebugTextTest, PictureWatchOrders) {
    Set(1, 12);
    // Variable 1 holds 12, so the orders name 5, 12 and 5 again, and the repeated 5 must not add a
    // second entry.
    RunAs({Debug("PictureWatch:ON=5"), Debug("PictureWatch:ON=\\v[1]"), Debug("PictureWatch:ON=5")});
    EXPECT_EQ(g_PictureWatchList.size(), 2u);
    const std::string started = FormatString(Tr(L"# 開始 ﾋﾟｸﾁｬ番号監視 %d").c_str(), 5) + "\r\n" +
                                FormatString(Tr(L"# 開始 ﾋﾟｸﾁｬ番号監視 %d").c_str(), 12) + "\r\n";
    // Only the beginning is compared, which leaves open what the repeated order for 5 prints.
    EXPECT_EQ(Shown().substr(0, started.size()), started);
    EXPECT_EQ(g_DebugTextChanged, 1);

    // No keyword also stops; so does a number that is not watched.
    g_DebugText.clear();
    RunAs({Debug("PictureWatch:OFF=5"), Debug("PictureWatch:12"), Debug("PictureWatch:OFF=99")});
    EXPECT_TRUE(g_PictureWatchList.empty());
    EXPECT_EQ(Shown(), FormatString(Tr(L"# 終了 ﾋﾟｸﾁｬ番号監視 %d").c_str(), 5) + "\r\n" +
                           FormatString(Tr(L"# 終了 ﾋﾟｸﾁｬ番号監視 %d").c_str(), 12) + "\r\n" +
                           FormatString(Tr(L"# 終了 ﾋﾟｸﾁｬ番号監視 %d").c_str(), 99) + "\r\n");

    // With the window closed the list still changes; only the line is left out.
    g_DebugWindowOpen = 0;
    g_DebugText.clear();
    g_DebugTextChanged = 0;
    RunAs({Debug("PictureWatch:ON=7")});
    EXPECT_EQ(g_PictureWatchList, std::vector<int>{7});
    EXPECT_EQ(g_DebugText, "");
    // The changed flag is raised by the order itself even though no line was added, unlike a
    // watched write with the window closed, which leaves it at 0.
    EXPECT_EQ(g_DebugTextChanged, 1);
}

struct WatchCase {
    const char* text;
    int eventId;
    int commonId;
    std::vector<int32_t> watched;
};

class DebugTextWatchIds : public DebugTextTest, public testing::WithParamInterface<WatchCase> {};

TEST_P(DebugTextWatchIds, RelativeIdsAreMadeAbsolute) {
    const WatchCase& c = GetParam();
    // Only the case written with \v[1] reads this value; it expands to 2000005 before the number
    // is parsed.
    Set(1, 2000005);
    RunAs({Debug(c.text)}, c.eventId, c.commonId);
    EXPECT_EQ(Watched(), c.watched) << c.text;
    // Stops the test before c.watched[0] is read from an empty list.
    ASSERT_EQ(c.watched.size(), 1u);
    EXPECT_EQ(Shown(), FormatString(Tr(L"# 開始 変数監視=> %d").c_str(), c.watched[0]) + "\r\n") << c.text;
    EXPECT_EQ(TakeErrorLog(), "");
}

// A self variable of a common event becomes 15000000 + id * 100 + index: event 3 and 1600003 give
// 15000303, and id -1 gives 14999903 without an error. For map events 1100002 in event 7 gives
// 1000000 + 7 * 10 + 2 = 1000072, and 9190005 in event 3 gives 9100000 + 3 * 10 + 5 = 9100035.
// Numbers that are already absolute pass unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, DebugTextWatchIds,
                         testing::Values(WatchCase{"ValWatch:ON=1600003", -1, 3, {15000303}},
                                         WatchCase{"ValWatch:ON=1600003", 4, -1, {14999903}},
                                         WatchCase{"ValWatch:ON=1100002", 7, -1, {1000072}},
                                         WatchCase{"ValWatch:ON=9190005", 3, 1, {9100035}},
                                         WatchCase{"ValWatch:ON=2000009", 3, 1, {2000009}},
                                         WatchCase{"ValWatch:ON=\\v[1]", -1, 1, {2000005}}));

TEST_F(DebugTextTest, SelfVariableWithoutAMapEventIsReportedAndNotWatched) {
    // With map event -1 there is no owner to compute an absolute number from, and the report
    // quotes the number as it was written.
    RunAs({Debug("ValWatch:ON=1100002")}, -1, 2);
    EXPECT_TRUE(g_ValWatchList.empty());
    const std::string message = FormatString(
        Tr(L"マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d").c_str(), 1100002);
    EXPECT_NE(TakeErrorLog().find(message), std::string::npos);
}

TEST_F(DebugTextTest, WatchOffAndOtherLetterCase) {
    // The entry is planted directly, so the stop order is tested without relying on a start order.
    g_ValWatchList[2000007] = 1;
    RunAs({Debug("ValWatch:OFF=2000007"), Debug("valwatch:ON=2000008")});
    EXPECT_TRUE(g_ValWatchList.empty());
    // The other letter case is a plain line.
    EXPECT_EQ(Shown(), FormatString(Tr(L"# 停止 変数監視=> %d").c_str(), 2000007) + "\r\n" + "valwatch:ON=2000008" +
                           At(1) + "\r\n");
}

TEST_F(DebugTextTest, WatchedWritesAreLoggedOnlyWhileTheWindowIsOpen) {
    // Counting from 0, the watched writes are commands 2 and 4, which gives At(2) and At(4).
    // Command 3 writes variable 6, which is not watched and leaves no line. The string is logged
    // after its \v[5] has become 42.
    RunAs({Debug("ValWatch:ON=2000005"), Debug("ValWatch:ON=3000002"), Op(Var(5), 42, 0, 0, 0), Op(Var(6), 1, 0, 0, 0),
           SetStringVariable(2, "hello \\v[5]")});
    EXPECT_EQ(Get(5), 42);  // the watch does not change the write
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000002), "hello 42");
    const std::string expected =
        FormatString(Tr(L"# 開始 変数監視=> %d").c_str(), 2000005) + "\r\n" +
        FormatString(Tr(L"# 開始 変数監視=> %d").c_str(), 3000002) + "\r\n" +
        FormatString(Tr(L"# ValWatch=>  %d = %s").c_str(), 2000005, "42") + "\r\n    " + At(2) + "\r\n" +
        FormatString(Tr(L"# ValWatch=>  %d = %s").c_str(), 3000002, "hello 42") + "\r\n    " + At(4) + "\r\n";
    EXPECT_EQ(Shown(), expected);

    g_DebugWindowOpen = 0;
    g_DebugText.clear();
    g_DebugTextChanged = 0;
    // Both watches are still registered from the first run, so the silence here comes from the
    // closed window alone.
    RunAs({Op(Var(5), 43, 0, 0, 0), SetStringVariable(2, "again")});
    EXPECT_EQ(Get(5), 43);
    EXPECT_EQ(g_DebugText, "");
    EXPECT_EQ(g_DebugTextChanged, 0);
}

TEST_F(DebugTextTest, PlainLinesCarryTheirLocation) {
    Set(1, 7);
    RunAs({Op(Var(2), 1, 0, 0, 0), Debug("two\nlines \\v[1] \\c[2]red")}, 4, -1);
    // The line break becomes \r\n, \v[1] becomes 7 and the colour code disappears. The location
    // follows only the last line of the text.
    EXPECT_EQ(Shown(), "two\r\nlines 7 red" + At(1, -1, 4) + "\r\n");

    g_DebugWindowOpen = 0;
    g_DebugText.clear();
    RunAs({Debug("not shown")});
    EXPECT_EQ(g_DebugText, "");
}

TEST_F(DebugTextTest, MessageBoxIsShownInEveryModeAndLoggedWithTheWindowOpen) {
    Set(1, 9);
    // The box text is read from stderr, so the capture has to begin before the command runs.
    // Fetching the text ends the capture, and the second run needs a new one.
    testing::internal::CaptureStderr();
    RunAs({Debug("MessageBox:value \\v[1]")});
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Message: value 9"), std::string::npos) << shown;
    // The debug line keeps the "MessageBox:" prefix that the box itself drops.
    EXPECT_EQ(Shown(), "MessageBox:value 9" + At(0) + "\r\n");

    g_DebugWindowOpen = 0;
    g_DebugText.clear();
    testing::internal::CaptureStderr();
    RunAs({Debug("MessageBox:closed")});
    shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Message: closed"), std::string::npos) << shown;
    EXPECT_EQ(g_DebugText, "");
}

}  // namespace
