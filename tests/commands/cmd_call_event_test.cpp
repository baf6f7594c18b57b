// Event calls by number and by name, with arguments and return values, through the real
// dispatcher and run loop.
#include "core/file_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/world_state.h"
#include "tools/gamedata/game_writer.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/interpreter/map_event_helpers.h"

namespace {

// Self variable k of common event c, and its self string j (5 + j).
inline int32_t CommonSelf(int c, int k) { return 15000000 + c * 100 + k; }

constexpr int32_t kReturnWanted = 1 << 24;
int32_t Arguments(int numbers, int texts, int32_t literalTextBits = 0) {
    return numbers | (texts << 4) | (literalTextBits << 12);
}

EventCommand Call(int32_t event, int32_t options, std::vector<int32_t> words = {},
                  std::vector<std::string> texts = {}) {
    EventCommand command = Cmd(kCodeCallEvent, {event, options});
    command.args.insert(command.args.end(), words.begin(), words.end());
    command.texts = std::move(texts);
    return command;
}

EventCommand CallByName(const std::string& name, int32_t options, std::vector<int32_t> words = {},
                        std::vector<std::string> texts = {}) {
    EventCommand command = Call(0, options, std::move(words), std::move(texts));
    command.args[0] = kCodeCallCommonByName;
    command.texts.insert(0, name);
    return command;
}

class CallEventTest : public InterpreterTest {
protected:
    void SetCommon(int c, std::vector<EventCommand> commands, int32_t returnSlot = -1, const std::string& name = "") {
        g_DataState.commonEvents[c].commands = WithEnd(std::move(commands));
        g_DataState.commonEvents[c].returnValueSlot = returnSlot;
        g_DataState.commonEvents[c].name = name;
        if (!name.empty()) g_DataState.commonEventNameIndex[name] = c;
    }
    std::string Text(int32_t id) { return g_InterpreterState.variables.GetString(id); }

    void TearDown() override {
        g_DataState.commonEventNameIndex.clear();
        g_DataState.appendedCommonEventFiles.clear();
        g_IsTestPlay = 0;
        InterpreterTest::TearDown();
    }
};

TEST_F(CallEventTest, ArgumentsReachTheCalleeBeforeItsFirstCommand) {
    // Common event 3 copies its numbers and its text into variables 1-3 and string 1.
    SetCommon(3, {Op(Var(1), CommonSelf(3, 0), 0, 0, 0), Op(Var(2), CommonSelf(3, 1), 0, 0, 0)}, 5);
    Set(7, 40);
    g_InterpreterState.variables.SetString(Str(2), nullptr, "from a variable");
    EventInterpreter context;
    Start(context,
          {Call(500003, Arguments(2, 2, 0b01) | kReturnWanted, {12, Var(7), Str(2), Str(1)}, {"", "text \\v[7]"})});
    Frame(context);
    EXPECT_EQ(Get(1), 12);
    EXPECT_EQ(Get(2), 40);
    EXPECT_EQ(Text(CommonSelf(3, 5)), "text 40");
    EXPECT_EQ(Text(CommonSelf(3, 6)), "from a variable");
    // Return slot 5 is a text: it comes back as text.
    EXPECT_EQ(Text(Str(1)), "text 40");
    EXPECT_EQ(context.lastCalledCommonEvent, 3);
    EXPECT_EQ(context.list, nullptr);
}

TEST_F(CallEventTest, NumberReturnValueOfANestedChain) {
    // 1 returns self 10 = its argument + 1 by calling 2, which returns its argument x 2.
    SetCommon(2, {Op(CommonSelf(2, 10), CommonSelf(2, 0), 2, 0, 2)}, 10);
    SetCommon(1,
              {Call(500002, Arguments(1, 0) | kReturnWanted, {CommonSelf(1, 0), 1600010}),
               Op(1600010, 1600010, 1, 0, 0)},
              10);
    EventInterpreter context;
    Start(context, {Call(500001, Arguments(1, 0) | kReturnWanted, {20, Var(3)}), Op(Var(4), Var(3), 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(Get(3), 41);
    EXPECT_EQ(Get(4), 41);
    EXPECT_EQ(context.returnDestination, 0);
    EXPECT_TRUE(context.children.empty());
}

TEST_F(CallEventTest, CallDepthAndTheChainWhileTheCalleeWaits) {
    SetCommon(1, {Call(500002, 0)});
    SetCommon(2, {Cmd(kCodeWait, {3}), Op(Var(1), 1, 0, 0, 0)});
    EventInterpreter context;
    context.isMain = 1;
    context.eventId = 6;
    Start(context, {Call(500001, 0), Op(Var(2), 1, 0, 0, 0)});
    Frame(context);
    ASSERT_EQ(context.children.size(), 1u);
    const EventInterpreter& child = context.children.front();
    EXPECT_EQ(child.callDepth, 1);
    EXPECT_EQ(child.commonId, 1);
    EXPECT_EQ(child.eventId, 6);
    EXPECT_EQ(child.isMain, 1);
    EXPECT_EQ(child.mapId, g_WorldState.currentMap.mapId);
    EXPECT_EQ(child.list, &g_DataState.commonEvents[1].commands);  // the event's own list, not a copy
    ASSERT_EQ(child.children.size(), 1u);
    EXPECT_EQ(child.children.front().callDepth, 2);
    EXPECT_EQ(child.children.front().parent, &child);
    EXPECT_EQ(Get(2), 0);  // the caller waits for its whole chain
    for (int frame = 0; frame < 3; ++frame) Frame(context);
    EXPECT_EQ(Get(1), 1);
    EXPECT_EQ(Get(2), 1);
}

TEST_F(CallEventTest, RelativeCallsAndTheirClamp) {
    // Common event 3 calls itself (600,100) while variable 1 is below 4.
    EventCommand again = Call(600100, 0);
    again.indent = 1;  // the body of the case
    SetCommon(3, {Op(Var(1), 1, 0, 1, 0), If(Var(1), 4, 4), Cmd(kCodeCase, {1}), again, Cmd(kCodeBranchEnd)});
    EventInterpreter context;
    Start(context, {Call(500003, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 4);

    // 600,150 from common event 3 would be 53: clamped to the last, 4; 599,999 names none.
    SetCommon(4, {Op(Var(2), 1, 0, 1, 0)});
    SetCommon(0, {Op(Var(2), 100, 0, 1, 0)});
    EventInterpreter common;
    common.commonId = 3;
    Start(common, {Call(600150, 0), Call(600000, 0), Call(599999, 0)});
    Frame(common);
    EXPECT_EQ(Get(2), 101);  // 600,000 is 3 - 100: clamped to the first
}

TEST_F(CallEventTest, ReturnDestinationsInTheCallersTerms) {
    SetCommon(1, {Op(CommonSelf(1, 30), 77, 0, 0, 0)}, 30);
    // From common event 2: its own self variable 20.
    EventInterpreter common;
    common.commonId = 2;
    Start(common, {Call(500001, kReturnWanted, {1600020})});
    Frame(common);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(CommonSelf(2, 20)), 77);

    // A map-event self variable without a map event is refused: no return value is set up.
    EventInterpreter lone;
    Start(lone, {Call(500001, kReturnWanted, {1100003}), Cmd(kCodeWait, {9})});
    Frame(lone);
    EXPECT_EQ(lone.returnDestination, 0);
    EXPECT_NE(TakeErrorLog().find(FormatString(
                  TranslateMessageUtf8(
                      L"マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"),
                  1100003)),
              std::string::npos);

    // Without a return slot in the callee, or without the return bit, nothing comes back.
    SetCommon(2, {Op(CommonSelf(2, 30), 5, 0, 0, 0)});
    Set(5, -1);
    EventInterpreter plain;
    Start(plain, {Call(500002, kReturnWanted, {Var(5)}), Call(500001, 0, {Var(5)})});
    Frame(plain);
    EXPECT_EQ(Get(5), -1);
}

TEST_F(CallEventTest, TheFiveHundredAndFirstNestedCallIsRefused) {
    // Common event 1 counts and calls itself without end.
    SetCommon(1, {Op(Var(1), 1, 0, 1, 0), Call(500001, 0)}, -1, "Again");
    EventInterpreter context;
    Start(context, {Call(500001, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 501);  // depths 1 to 501 ran; the call from depth 501 was refused
    EXPECT_EQ(context.list, nullptr);
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(
                  L"【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。")),
              std::string::npos);
    EXPECT_NE(log.find(FormatString(TranslateMessageUtf8(L"コモンイベント %d [%s]"), 1, "Again")), std::string::npos);
}

// Past 500 levels a call by name is reported and still made; from 1,000 on it is not made, and
// its report says so and names the event, as a call by number's refusal does.
TEST_F(CallEventTest, CallsByNamePastFiveHundredAreReportedAndStillMadeUpToAThousand) {
    SetCommon(1, {Op(Var(1), 1, 0, 1, 0)}, -1, "Count");
    const std::string made =
        TranslateMessageUtf8(L"コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。");
    const std::string notMade = TranslateMessageUtf8(
        L"【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。");
    const std::string named = FormatString(TranslateMessageUtf8(L"コモンイベント %d [%s]"), 1, "Count");
    for (int32_t depth : {500, 501, 999, 1000}) {
        Set(1, 0);
        EventInterpreter context;
        context.callDepth = depth;
        Start(context, {CallByName("Count", 0)});
        Frame(context);
        const std::string log = TakeErrorLog();
        EXPECT_EQ(log.find(made) != std::string::npos, depth > 500 && depth < 1000) << depth;
        EXPECT_EQ(log.find(notMade) != std::string::npos, depth >= 1000) << depth;
        EXPECT_EQ(log.find(named) != std::string::npos, depth >= 1000) << depth;
        EXPECT_EQ(Get(1), depth < 1000 ? 1 : 0) << depth;
    }
}

TEST_F(CallEventTest, MissingCommonEventsAreReportedInTestPlayOnly) {
    for (int testPlay : {0, 1}) {
        g_IsTestPlay = testPlay;
        EventInterpreter context;
        Start(context, {Call(500009, 0), CallByName("Nobody", 0), Op(Var(1), 1, 0, 1, 0)});
        Frame(context);
        EXPECT_TRUE(context.children.empty());
        EXPECT_EQ(Get(1), testPlay + 1);
        std::string log = TakeErrorLog();
        EXPECT_EQ(log.find(FormatString(TranslateMessageUtf8(L"存在しないコモンEv%dを呼び出そうとしました"), 9)) !=
                      std::string::npos,
                  testPlay == 1);
    }
}

TEST_F(CallEventTest, ByNameWithExpandedNameAndArguments) {
    SetCommon(4, {Op(Var(1), CommonSelf(4, 0), 0, 0, 0)}, 5, "Shop2");
    Set(2, 2);
    EventInterpreter context;
    Start(context, {CallByName("Shop\\v[2]", 0x100 | Arguments(1, 1, 1) | kReturnWanted, {33, Str(4)}, {"hi"}),
                    CallByName("Shop\\v[2]", Arguments(1, 0), {44})});
    Frame(context);
    EXPECT_EQ(Get(1), 33);  // the unexpanded name matched nothing the second time
    EXPECT_EQ(Text(Str(4)), "hi");
}

class MapEventCallTest : public CallEventTest {
protected:
    void SetUp() override {
        CallEventTest::SetUp();
        AddMapEvent(5, {{Op(Var(1), 10, 0, 0, 0)}, {Op(Var(1), 11, 0, 0, 0), Cmd(kCodeWait, {2})}});
        g_WorldState.currentMap.events.back().commands = WithEnd({Op(Var(1), 12, 0, 0, 0)});
    }
};

TEST_F(MapEventCallTest, PagesRunAsChildrenWithoutDeepening) {
    EventInterpreter context;
    context.callDepth = 3;
    context.parallelFlag = 1;
    Start(context, {Call(5, 1), Op(Var(2), Var(1), 0, 0, 0)});
    Frame(context);
    ASSERT_EQ(context.children.size(), 1u);
    const EventInterpreter& child = context.children.front();
    EXPECT_EQ(child.callDepth, 0);
    EXPECT_EQ(child.eventId, 5);
    EXPECT_EQ(child.commonId, -1);
    EXPECT_EQ(child.parallelFlag, 1);
    EXPECT_EQ(child.list, &child.ownList);
    EXPECT_EQ(Get(1), 11);
    EXPECT_EQ(Get(2), 0);
    Frame(context);
    Frame(context);
    EXPECT_EQ(Get(2), 11);
}

TEST_F(MapEventCallTest, ThisEventAndTheActivePage) {
    EventInterpreter context;
    context.eventId = 5;
    Start(context, {Call(-1, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 10);

    // On newer data the active page is chosen afresh first; any negative page means it.
    g_GameInfo.Values[15] = 323;
    for (int32_t page : {-1, -7}) {
        Set(1, 0);
        // Forgotten page: only choosing it afresh brings its commands back.
        g_WorldState.currentMap.events.back().activePage = -1;
        g_WorldState.currentMap.events.back().appliedPage = -1;
        g_WorldState.currentMap.events.back().commands.clear();
        EventInterpreter active;
        Start(active, {Call(5, page)});
        Frame(active);
        EXPECT_EQ(Get(1), 11) << page;  // page 1, the highest whose conditions hold
    }
    // An empty active page runs as a lone end command.
    g_WorldState.currentMap.events.back().commands.clear();
    EventInterpreter empty;
    Start(empty, {Call(5, -1), Op(Var(3), 1, 0, 0, 0)});
    Frame(empty);
    EXPECT_EQ(Get(3), 1);
}

TEST_F(MapEventCallTest, PageNumbersFromVariablesByVersion) {
    Set(6, 1);
    // Before 323 the page argument is a value: variable 6 holds page 1.
    EventInterpreter old;
    Start(old, {Call(5, Var(6))});
    Frame(old);
    EXPECT_EQ(Get(1), 11);

    // From 323 a page argument of 999,999 or more names the variable after it, minus 1.
    g_GameInfo.Values[15] = 323;
    Set(6, 1);
    Set(1, 0);
    EventInterpreter newer;
    Start(newer, {Call(5, Var(6) - 1)});
    Frame(newer);
    EXPECT_EQ(Get(1), 10);
}

TEST_F(MapEventCallTest, MissingEventsAndPagesAreReportedInTestPlayOnly) {
    for (int testPlay : {0, 1}) {
        g_IsTestPlay = testPlay;
        EventInterpreter context;
        Start(context, {Call(5, 2), Call(8, 0), Op(Var(1), 1, 0, 1, 0)});
        Frame(context);
        EXPECT_EQ(Get(1), testPlay + 1);
        std::string log = TakeErrorLog();
        const std::string page =
            FormatString(TranslateMessageUtf8(L"存在しないマップEv%d,ページ%dを呼び出そうとしました"), 5, 2);
        const std::string event =
            FormatString(TranslateMessageUtf8(L"存在しないマップEv%d,ページ%dを呼び出そうとしました"), 8, 0);
        EXPECT_EQ(log.find(page) != std::string::npos, testPlay == 1);
        EXPECT_EQ(log.find(event) != std::string::npos, testPlay == 1);
    }
}

class CommonFileCallTest : public CallEventTest {
protected:
    void WriteCommonFile(const std::string& name, std::vector<CommonEvent> events) {
        std::vector<uint8_t> bytes = AppendedCommonEventBytes(events, true);
        ASSERT_TRUE(WriteFileBytes(g_ExeFolder + name, std::string(bytes.begin(), bytes.end())));
    }
};

TEST_F(CommonFileCallTest, AppendsOnceAndKeepsRunningListsValid) {
    CommonEvent added;
    added.name = "Added";
    added.commands = WithEnd({Op(Var(1), CommonSelf(5, 0), 1, 0, 0)});
    CommonEvent second;
    second.name = "Second";
    second.commands = WithEnd({Op(Var(2), 2, 0, 1, 0)});
    WriteCommonFile("extra.common", {added, second});

    // The main context runs common event 0, whose list lives in the list that grows.
    SetCommon(0, {CallByName("extra.common", Arguments(1, 0), {6}), Op(Var(3), 1, 0, 1, 0),
                  CallByName("extra.common", Arguments(1, 0), {9}), CallByName("Second", 0), Op(Var(3), 1, 0, 1, 0)});
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    main = EventInterpreter();
    main.isMain = 1;
    main.commonId = 0;
    g_DataState.commonEvents.shrink_to_fit();  // no spare room: the append must move the list
    main.StartList(&g_DataState.commonEvents[0].commands);
    Frame(main);
    ASSERT_EQ(g_DataState.commonEvents.size(), 7u);
    EXPECT_EQ(g_DataState.appendedCommonEventFiles.at("extra.common"), 5);
    EXPECT_EQ(g_DataState.commonEventNameIndex.at("Second"), 6);
    EXPECT_EQ(Get(1), 10);  // second call: the file was not read again
    EXPECT_EQ(Get(2), 2);
    EXPECT_EQ(Get(3), 2);
    EXPECT_EQ(main.list, nullptr);
    main = EventInterpreter();
}

TEST_F(CommonFileCallTest, RefusedOutsideTheMainContextAndOutsideTheGameFolder) {
    CommonEvent added;
    added.commands = WithEnd({Op(Var(1), 1, 0, 1, 0)});
    WriteCommonFile("extra.common", {added});
    EventInterpreter parallel;
    Start(parallel, {CallByName("extra.common", 0)});
    Frame(parallel);
    EXPECT_NE(TakeErrorLog().find(
                  TranslateMessageUtf8(L"【エラー】並列イベント中では.commonファイルの読み込みはできません。")),
              std::string::npos);
    EXPECT_EQ(g_DataState.commonEvents.size(), 5u);

    EventInterpreter main;
    main.isMain = 1;
    // A link out of the game folder is not read either.
    TempFolder outside;
    std::filesystem::copy_file(g_ExeFolder + "extra.common", outside.file("extra.common"));
    std::filesystem::create_symlink(outside.file("extra.common"), g_ExeFolder + "linked.common");
    Start(main, {CallByName("../extra.common", 0), CallByName("/tmp/extra.common", 0), CallByName("none.common", 0),
                 CallByName("linked.common", 0), Op(Var(2), 1, 0, 0, 0)});
    Frame(main);
    EXPECT_EQ(g_DataState.commonEvents.size(), 5u);
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(Get(2), 1);
    EXPECT_TRUE(g_DataState.appendedCommonEventFiles.empty());

    // Test play notes that the feature is no longer supported, and goes on.
    g_IsTestPlay = 1;
    Start(main, {CallByName("extra.common", 0)});
    Frame(main);
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(L"正常動作は保証できませんのでご了承ください")),
              std::string::npos);
    EXPECT_EQ(Get(1), 1);
}

}  // namespace
