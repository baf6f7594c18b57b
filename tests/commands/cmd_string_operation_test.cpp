/*
 * Runs the string operation and the string condition as single event commands and checks the
 * variables, the branch slot and the error log they leave. Two parameter tables hold the plain
 * cases; separate tests take on broken text, the size bound, indirect variables and typed input.
 * StrOp and Condition pack the command words, and RunOne plays a command for one frame in a fresh
 * interpreter. Some operations change their source as well as their destination, so both are
 * checked. The typed-input tests also call the handler directly, which requires the current
 * command to be set first and the global input owner to be free.
 */
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/string_utils.h"
#include "data/game_info.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/text_codes.h"
#include "commands/command_handlers.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

// String operation: destination, flags (source kind | operation), source ID, texts.
EventCommand StrOp(int32_t destination, int32_t flags, int32_t sourceId = 0, std::vector<std::string> texts = {}) {
    return Cmd(kCodeStringOperation, {destination, flags, sourceId}, 0, std::move(texts));
}

// One condition word of the string condition.
int32_t Condition(int32_t leftId, int rightKind, int comparison) {
    // The ID takes the low 24 bits, the kind starts at bit 24 and the comparison at bit 28, so an
    // ID of 1 << 24 or more would spill into the kind. The tests below use comparison 0 for equal,
    // 1 for different, 2 for contains and 3 for begins with.
    return leftId | (rightKind << 24) | (comparison << 28);
}

class StringCommandTest : public InterpreterTest {
protected:
    std::string S(int n) { return g_InterpreterState.variables.GetString(Str(n)); }
    // Stores the text as given, without expanding codes, but the size bound still applies: a text
    // that is too long is refused and the old one stays.
    void SetS(int n, std::string text) { g_InterpreterState.variables.SetString(Str(n), nullptr, std::move(text)); }

    void RunOne(EventCommand command) {
        EventInterpreter context;
        Start(context, {std::move(command)});
        Frame(context);
    }
};

// Every row is checked against sourceAfter too, so a row whose source must stay untouched has to
// repeat its text there.
struct StringOperationCase {
    const char* name;
    std::string destinationBefore;
    std::string sourceBefore;  // string variable 2, the source of kind 1
    int32_t flags;
    std::vector<std::string> texts;
    std::string destinationAfter;
    std::string sourceAfter;
};

class StringOperations : public StringCommandTest, public testing::WithParamInterface<StringOperationCase> {};

// Destination string variable 1; kind-1 sources read string variable 2.
TEST_P(StringOperations, StoreTheirResult) {
    const StringOperationCase& c = GetParam();
    SetS(1, c.destinationBefore);
    SetS(2, c.sourceBefore);
    // Gives \v[1] the value 5 that the expanded results in the table contain.
    Set(1, 5);
    // The source ID is passed for every row; rows of kind 0 use their literal text, and string
    // variable 2 merely has to come out unchanged.
    RunOne(StrOp(Str(1), c.flags, Str(2), c.texts));
    EXPECT_EQ(S(1), c.destinationAfter) << c.name;
    EXPECT_EQ(S(2), c.sourceAfter) << c.name;
}

// Flags combine kind and operation: 0x301 is operation 0x300 on variable 2. Bit 18 changes the
// meaning, so 0x101 appends but 0x40101 cuts the last character. "remove" takes both b's out of
// a\b\cb, leaving a\\c, whose two backslashes are then stored as tokens. "replace" expands its new
// text first, so each a becomes 5a, and the inserted a is not searched again. "before" and "after"
// split at the first "=". A cut without a line break takes the whole text and empties the source.
INSTANTIATE_TEST_SUITE_P(
    Table, StringOperations,
    testing::Values(
        StringOperationCase{"set expands the literal", "old", "", 0x000, {"a\\v[1]"}, "a5", ""},
        StringOperationCase{"set from a variable expands it when stored", "", "x\\v[1]", 0x001, {}, "x5", "x\\v[1]"},
        StringOperationCase{"append", "ab", "", 0x100, {"cd"}, "abcd", ""},
        StringOperationCase{"append alias", "ab", "", 0xF00, {"cd"}, "abcd", ""},
        StringOperationCase{"set aliases", "ab", "", 0xD00, {"cd"}, "cd", ""},
        StringOperationCase{"any other with bit 18 sets", "ab", "", 0x40200, {"cd"}, "cd", ""},
        StringOperationCase{"first line", "", "a\r\nb", 0x201, {}, "a", "a\r\nb"},
        StringOperationCase{"cut first line", "", "a\nb\nc", 0x301, {}, "a", "b\nc"},
        StringOperationCase{"cut the only line", "", "ab", 0x301, {}, "ab", ""},
        StringOperationCase{"cut first character", "", "あいう", 0x401, {}, "あ", "いう"},
        StringOperationCase{"cut first character takes a whole token", "", kBs + "xy", 0x401, {}, kBs, "xy"},
        StringOperationCase{"cut first character of nothing", "", "", 0x401, {}, "", ""},
        StringOperationCase{
            "cut first character of four bytes", "", "\xF0\x9F\x98\x80x", 0x401, {}, "\xF0\x9F\x98\x80", "x"},
        StringOperationCase{
            "cut last character of four bytes", "", "x\xF0\x9F\x98\x80", 0x40101, {}, "\xF0\x9F\x98\x80", "x"},
        StringOperationCase{"cut last character", "", "abい", 0x40101, {}, "い", "ab"},
        StringOperationCase{"cut last character takes a whole token", "", "ab" + kBs, 0x40101, {}, kBs, "ab"},
        StringOperationCase{"strip display codes", "", "", 0x40000, {"\\c[3]hi<C>"}, "hi", ""},
        StringOperationCase{"remove", "a\\b\\cb", "", 0x800, {"b"}, "a" + kBs + kBs + "c", ""},
        StringOperationCase{"replace", "xaxa", "", 0x900, {"a", "\\v[1]a"}, "x5ax5a", ""},
        StringOperationCase{"replace with an empty search changes nothing", "xa", "", 0x900, {"", "z"}, "xa", ""},
        StringOperationCase{"before", "key=val=ue", "", 0xA00, {"="}, "key", ""},
        StringOperationCase{"after", "key=val=ue", "", 0xB00, {"="}, "val=ue", ""},
        StringOperationCase{"before a missing text", "key", "", 0xA00, {"="}, "<<NotFound>>", ""},
        StringOperationCase{"after an empty text", "key", "", 0xB00, {""}, "<<NotFound>>", ""},
        StringOperationCase{"backslash of the destination becomes a token", "a\\b", "", 0xB00, {"a"}, kBs + "b", ""}));

// Bytes that form no UTF-8 character (broken sequences, or text still in the game's code page)
// are cut one at a time with a report; a character cut short by the end of the text is taken
// whole. No cut splits a character that is whole.
TEST_F(StringCommandTest, CutsOfBrokenOrCodePageText) {
    struct Case {
        const char* name;
        std::string source;
        int32_t flags;
        std::string cut;
        std::string rest;
        bool reported;
    };
    // The same sentence is searched for in every row, including those where it must be absent.
    const std::string failure = TranslateMessageUtf8(
        L"【文字列操作】処理に失敗しました。ファイル読み込み時の文字コードが違う可能性があります(内部処理はUTF-8)");
    // C0 can never begin a character, and after E0 the next byte must be at least A0, so E0 9F is
    // broken at once and one byte is cut. E3 81 could still become a character, so at the end of
    // the text it is taken whole. Shift-JIS begins with 82, which in UTF-8 is a continuation byte
    // and stands alone. Some literals are split because a hex escape would swallow the letter a.
    for (const Case& c : {
             Case{"stray continuation byte", "\x81あ", 0x401, "\x81", "あ", true},
             Case{"sequence broken by a letter",
                  "\xE3\x81"
                  "a",
                  0x401, "\xE3",
                  "\x81"
                  "a",
                  true},
             Case{"overlong lead", "\xC0\xAF", 0x401, "\xC0", "\xAF", true},
             Case{"overlong three bytes", "\xE0\x9F\x82", 0x401, "\xE0", "\x9F\x82", true},
             Case{"Shift-JIS text", "\x82\xA0\x82\xA2", 0x401, "\x82", "\xA0\x82\xA2", true},
             Case{"truncated at the end", "\xE3\x81", 0x401, "\xE3\x81", "", false},
             Case{"whole characters", "あい", 0x401, "あ", "い", false},
             Case{"last: truncated at the end", "a\xE3\x81", 0x40101, "\xE3\x81", "a", false},
             Case{"last: stray byte after a character", "あ\x81", 0x40101, "\x81", "あ", false},
             Case{"last: broken lead before a character",
                  "\xE3"
                  "aい",
                  0x40101, "い",
                  "\xE3"
                  "a",
                  false},
         }) {
        SetS(1, "unset");
        SetS(2, c.source);
        RunOne(StrOp(Str(1), c.flags, Str(2)));
        EXPECT_EQ(S(1), c.cut) << c.name;
        EXPECT_EQ(S(2), c.rest) << c.name;
        // Taking the log in every row keeps one row's report from counting for the next.
        const std::string log = TakeErrorLog();
        // Comparing two booleans checks both directions: a missing report fails, and so does an
        // unexpected one.
        EXPECT_EQ(log.find(failure) != std::string::npos, c.reported) << c.name << ": " << log;
    }
}

// A text that would pass the bound of a string variable is reported and not stored; the
// destination keeps what it held. Text codes whose values would pass it are left out.
TEST_F(StringCommandTest, TextsPastTheBoundAreReportedAndNotStored) {
    // The message is built with the bound filled in, as it should appear in the log; the cast
    // gives %d the int it needs.
    const std::string tooLong =
        FormatString(TranslateMessageUtf8(L"文字列が上限の %d バイトを超えるため、操作を行いませんでした"),
                     static_cast<int>(kMaxStringBytes));
    // Just over half the bound: one copy fits, two do not.
    const std::string big(kMaxStringBytes / 2 + 1, 'b');
    struct Case {
        const char* name;
        EventCommand command;
        size_t lengthAfter;  // of string variable 1, which holds "xx" before
    };
    // With M as the bound, variable 3 holds M - 1 bytes, so appending it to "xx" would make M + 1.
    // In the replace, the first x gives M - 1 + 1 = M, which still fits, and the second passes the
    // bound, so nothing is stored. In the set, the first \s[2] fits and the second is left out, so
    // one copy remains.
    const Case cases[] = {
        {"append of a value code", StrOp(Str(1), 0x100, 0, {"\\s[3]"}), 2},
        {"append from a variable", StrOp(Str(1), 0x101, Str(3)), 2},
        {"replace, the second time", StrOp(Str(1), 0x900, 0, {"x", "\\s[3]"}), 2},
        {"set of two values, one left out", StrOp(Str(1), 0x000, 0, {"\\s[2]\\s[2]"}), big.size()},
    };
    for (const Case& c : cases) {
        // Reset for every case, because the last one really stores a long text.
        SetS(1, "xx");
        SetS(2, big);
        SetS(3, std::string(kMaxStringBytes - 1, 'c'));
        RunOne(c.command);
        EXPECT_EQ(S(1).size(), c.lengthAfter) << c.name;
        // The report is expected in the last case too, although part of its text was stored.
        EXPECT_NE(TakeErrorLog().find(tooLong), std::string::npos) << c.name;
    }
    SetS(1, "kept");
    // No command is involved here: the variable store enforces the bound itself, at one byte too
    // many.
    SetS(1, std::string(kMaxStringBytes + 1, 'c'));
    EXPECT_EQ(S(1), "kept");
    EXPECT_NE(TakeErrorLog().find(tooLong), std::string::npos);
}

TEST_F(StringCommandTest, NumberDestinationTakesTheLeadingNumber) {
    RunOne(StrOp(Var(2), 0, 0, {"12abc"}));
    EXPECT_EQ(Get(2), 12);
    RunOne(StrOp(Var(2), 0, 0, {"abc"}));
    // Variable 2 held 12, so a text without a leading number really stores 0 and does not leave
    // the old value.
    EXPECT_EQ(Get(2), 0);
    RunOne(StrOp(Var(2), 0, 0, {" -7"}));
    EXPECT_EQ(Get(2), -7);
}

TEST_F(StringCommandTest, IndirectDestinationAndSource) {
    Set(3, Str(5));  // source kind 2 through a number
    Set(4, Str(6));  // destination through bit 4
    SetS(5, "from five");
    // 0x12 is kind 2 plus bit 4. Bit 4 makes the destination indirect: Var(4) holds Str(6), so
    // string variable 6 is written. Kind 2 follows Var(3) to string variable 5 in the same way.
    RunOne(StrOp(Var(4), 0x12, Var(3)));
    EXPECT_EQ(S(6), "from five");
    // Kind 2 naming a string variable reads it directly; the cut writes back to it.
    SetS(7, "p\nq");
    // 0x302 cuts the first line with source kind 2: "p" goes to the destination and "q" stays in
    // string variable 7.
    RunOne(StrOp(Str(1), 0x302, Str(7)));
    EXPECT_EQ(S(1), "p");
    EXPECT_EQ(S(7), "q");
    // Kind 2 through a number: the cut writes back to the variable it names.
    SetS(5, "r\ns");
    RunOne(StrOp(Str(1), 0x302, Var(3)));
    EXPECT_EQ(S(1), "r");
    EXPECT_EQ(S(5), "s");
    SetS(5, "xy");
    RunOne(StrOp(Str(1), 0x402, Var(3)));
    EXPECT_EQ(S(1), "x");
    EXPECT_EQ(S(5), "y");
}

TEST_F(StringCommandTest, StringInputWaitsForAnotherInputThenOpens) {
    EventInterpreter context;
    SetS(1, "before");
    // 0x103 is an append of typed text with a length of 2. The second command sets variable 1 and
    // so shows whether the list went on.
    Start(context, {Cmd(kCodeStringOperation, {Str(1), 0x103, 2}), Op(Var(1), 1, 0, 0, 0)});
    // Pretends that another input holds the box. The command must then wait without opening
    // anything or touching its destination, however many frames pass.
    g_CoreState.runtime.stringInputOwner = 1;
    Frame(context);
    Frame(context);
    EXPECT_EQ(S(1), "before");
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(context.stringInputHandle, 0);

    g_CoreState.runtime.stringInputOwner = 0;
    // The handler is called directly, so the current command, which it works from, has to be set
    // by hand.
    context.currentCommand = &context.ownList[0];
    EXPECT_EQ(CmdStringOperation(context), 1);
    EXPECT_NE(context.stringInputHandle, 0);
    EXPECT_EQ(g_CoreState.runtime.stringInputOwner, 1);
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, 1);
    EXPECT_EQ(context.stringInputLength, 4);         // 2 x 1.5 for a game without UTF-8 texts, at least 4
    EXPECT_EQ(context.stringInputUncancellable, 1);  // bit 12 clear
    EXPECT_EQ(context.stringInputPrefix, "before");  // append keeps the old text in front
    // The destination is emptied while the box is open; the old text survives in the prefix alone
    // until the input ends.
    EXPECT_EQ(S(1), "");
    ++context.line;  // as the run loop does after a finished command
    // The box stays open until the player ends it; the simulated Enter key ends it with nothing
    // typed, so the prefix comes back and the list goes on.
    Frame(context);
    EXPECT_EQ(S(1), "");
    EXPECT_EQ(Get(1), 0);
    // Raised for a single frame and lowered again, so that the key ends this input and nothing
    // after it.
    g_CoreState.inputState.simulatedEnterKept = 1;
    Frame(context);
    g_CoreState.inputState.simulatedEnterKept = 0;
    EXPECT_EQ(S(1), "before");
    EXPECT_EQ(g_CoreState.runtime.stringInputOwner, 0);
    EXPECT_EQ(Get(1), 1);
}

TEST_F(StringCommandTest, StringInputLengthFollowsTheGame) {
    g_GameInfo.TextsAreUtf8 = 1;
    Set(9, 9000);
    EventInterpreter context;
    // The length is given as a number variable, so its value 9000 is looked up and then limited to
    // 5000. 0x1003 has bit 12 set, which makes the input cancellable.
    Start(context, {Cmd(kCodeStringOperation, {Str(1), 0x1003, Var(9)})});
    context.currentCommand = &context.ownList[0];
    EXPECT_EQ(CmdStringOperation(context), 1);
    EXPECT_EQ(context.stringInputLength, 5000);
    EXPECT_EQ(context.stringInputUncancellable, 0);
}

struct StringConditionCase {
    const char* name;
    std::vector<int32_t> args;  // after the code: count, conditions, right IDs
    std::vector<std::string> texts;
    // The position of the first condition that holds, counted from 1, or 0 when none does.
    int32_t expected;
};

class StringConditions : public StringCommandTest, public testing::WithParamInterface<StringConditionCase> {};

// Left strings: 1 "5", 2 "a\b", 3 "" ; right variable 4 "5".
TEST_P(StringConditions, StoreTheFirstThatHolds) {
    const StringConditionCase& c = GetParam();
    Set(1, 5);
    SetS(1, "5");
    // Three characters: a, a plain backslash and z. The right side's backslash becomes a token, so
    // the same spelling there is not equal, while "z" is still contained and "a" still begins it.
    SetS(2, "a\\z");
    SetS(3, "");
    SetS(4, "5");
    EventInterpreter context;
    EventCommand command = Cmd(kCodeStringCondition, {}, 2, c.texts);
    // Appended after Cmd has built the command, so the count, the condition words and any right
    // IDs follow the code that Cmd put first.
    command.args.insert(command.args.end(), c.args.begin(), c.args.end());
    Start(context, {command});
    // A value no case expects, so a result of 0 proves that the slot was written. The slot number
    // matches the 2 passed to Cmd above.
    context.BranchSlot(2) = -55;
    Frame(context);
    EXPECT_EQ(context.BranchSlot(2), c.expected) << c.name;
}

// In "the first that holds wins" both conditions are true ("5" equals "5" and differs from "x"),
// and the answer is 1. With "4" in place of the first text, the answer moves to 2. An empty right
// text would be found at position 0 by an ordinary string search, so "contains" and "begins with"
// have to rule it out; "equals" accepts it. The last row is of kind 1: its right ID follows the
// condition word, and no text is given.
INSTANTIATE_TEST_SUITE_P(
    Table, StringConditions,
    testing::Values(
        StringConditionCase{"no conditions", {0}, {}, 0},
        StringConditionCase{"equals an expanded value", {1, Condition(Str(1), 0, 0)}, {"\\v[1]"}, 1},
        StringConditionCase{
            "the first that holds wins", {2, Condition(Str(1), 0, 0), Condition(Str(1), 0, 1)}, {"5", "x"}, 1},
        StringConditionCase{"second holds", {2, Condition(Str(1), 0, 0), Condition(Str(1), 0, 1)}, {"4", "x"}, 2},
        StringConditionCase{
            "comparison 4 never holds", {2, Condition(Str(1), 0, 4), Condition(Str(1), 0, 2)}, {"5", "5"}, 2},
        StringConditionCase{"a backslash becomes a token on the right only", {1, Condition(Str(2), 0, 0)}, {"a\\z"}, 0},
        StringConditionCase{"carriage returns leave the right text", {1, Condition(Str(1), 0, 0)}, {"5\r"}, 1},
        StringConditionCase{"contains", {1, Condition(Str(2), 0, 2)}, {"z"}, 1},
        StringConditionCase{"begins with", {2, Condition(Str(2), 0, 3), Condition(Str(2), 0, 3)}, {"z", "a"}, 2},
        StringConditionCase{
            "empty right is never contained", {2, Condition(Str(2), 0, 2), Condition(Str(2), 0, 3)}, {"", ""}, 0},
        StringConditionCase{"empty equals empty", {1, Condition(Str(3), 0, 0)}, {""}, 1},
        StringConditionCase{"right from a variable", {1, Condition(Str(1), 1, 0), Str(4)}, {}, 1}));

}  // namespace
