/*
 * Checks the variable operation and variable condition commands: arithmetic and its limits,
 * indirect and out of range IDs, ranges, string and database targets, and the branch a condition
 * picks. Values are put into the global variable store, one command list runs for a frame, and the
 * results are read back from the store, the error log or the context's branch slots. Tables of
 * cases feed the parameterised tests. One large test runs each operation twice, with a direct and
 * an indirect target, to hold two ways of computing to the same result.
 */
#include <set>
#include <utility>

#include "core/string_utils.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "world/world_state.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

using VariableCommandTest = InterpreterTest;

// Option bits of the operation. The first computes with fractions and cuts the result to an
// integer when it is stored, so 7 / 2 gives 3 and -7 / 2 gives -3.
constexpr int32_t kReal = 0x2;
// Limits the result to six digits, -999999 to 999999, in place of the usual limit of two billion
// either way. An angle is not affected.
constexpr int32_t kClamp = 0x1;

// The inner calculation joins left and right first and is limited itself before the assignment
// uses it. With start -5 and "-=" of 100000 * -100000, the product stops at -2000000000 and the
// result is 1999999995.
struct OperationCase {
    const char* name;
    int32_t start;  // the target's value before
    int32_t left;
    int32_t right;
    // 0 to 5 are =, +=, -=, *=, /= and %=. 6 keeps the larger and 7 the smaller value, 8 is the
    // absolute value, 9 the angle of (left, right), 10 the sine and 11 the cosine. Higher numbers
    // write nothing.
    int assign;
    // 0 to 4 are +, -, *, / and %, 5 is a bitwise and, 6 a random number between both operands. A
    // zero divisor counts as 1, and that changed operand is also what an angle sees: (1, 0) with
    // calculation 3 gives 450, the angle of (1, 1).
    int calc;
    int32_t options;
    // Angles are in tenths of a degree and sine and cosine are scaled by 1000. The result is cut
    // and not rounded, so the sine of 300, which is 30 degrees, comes out as 499.
    int32_t expected;
};

// Joins the interpreter fixture with the table of cases, so each case runs with a set-up of its
// own.
class Operations : public VariableCommandTest, public testing::WithParamInterface<OperationCase> {};

// Operands are literals; the target is variable 1.
TEST_P(Operations, StoreTheDefinedResult) {
    const OperationCase& c = GetParam();
    Set(1, c.start);
    EventInterpreter context;
    Start(context, {Op(Var(1), c.left, c.right, c.assign, c.calc, c.options)});
    Frame(context);
    EXPECT_EQ(Get(1), c.expected) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    VariableOperation, Operations,
    testing::Values(
        OperationCase{"x clamps", 0, 100000, 100000, 0, 2, 0, 2000000000},
        OperationCase{"*= clamps", 100000, 100000, 0, 3, 0, 0, 2000000000},
        OperationCase{"-= of a clamped product", -5, 100000, -100000, 2, 2, 0, 1999999995},
        OperationCase{"*= of a difference", 3, 5, 7, 3, 1, 0, -6},
        OperationCase{"+= of a difference", 10, 5, 7, 1, 1, 0, 8},
        OperationCase{"/ by zero counts 1", 0, 7, 0, 0, 3, 0, 7},
        OperationCase{"% by zero gives 0", 5, 7, 0, 0, 4, 0, 0},
        OperationCase{"/= zero keeps", 9, 0, 0, 4, 0, 0, 9},
        OperationCase{"%= zero gives 0", 9, 0, 0, 5, 0, 0, 0},
        OperationCase{"% sign of a", 0, -7, 3, 0, 4, 0, -1},
        OperationCase{"and", 0, 12, 10, 0, 5, 0, 8},
        OperationCase{"upper of", 4, 9, 0, 6, 0, 0, 9},
        OperationCase{"lower of", 4, 9, 0, 7, 0, 0, 4},
        OperationCase{"absolute", 0, -9, 0, 8, 0, 0, 9},
        OperationCase{"sin 300", 0, 300, 0, 10, 0, 0, 499},
        OperationCase{"sin 900", 0, 900, 0, 10, 0, 0, 1000},
        OperationCase{"cos 900", 0, 900, 0, 11, 0, 0, 0},
        OperationCase{"cos 1800", 0, 1800, 0, 11, 0, 0, -1000},
        OperationCase{"angle (0,1)", 0, 0, 1, 9, 0, 0, 900},
        OperationCase{"angle (-1,0)", 0, -1, 0, 9, 0, 0, 1800},
        OperationCase{"angle (0,-1)", 0, 0, -1, 9, 0, 0, 2700},
        OperationCase{"angle (1,-1)", 0, 1, -1, 9, 0, 0, 3150},
        OperationCase{"angle (0,0)", 5, 0, 0, 9, 0, 0, 0},
        OperationCase{"angle is not clamped", 0, -1, 0, 9, 0, kClamp, 1800},
        OperationCase{"angle sees the zero guard's b", 0, 1, 0, 9, 3, 0, 450},
        OperationCase{"real 7 / 2", 0, 7, 2, 0, 3, kReal, 3},
        OperationCase{"real -7 / 2", 0, -7, 2, 0, 3, kReal, -3},
        OperationCase{"real 10 *= 1/4", 10, 1, 4, 3, 3, kReal, 2},
        OperationCase{"real /= 0.0 keeps", 10, 0, 0, 4, 0, kReal, 10},
        OperationCase{"real x limited", 0, 999999, 999999, 0, 2, kReal, 2000000000},
        OperationCase{"real random gives 0", 3, 5, 9, 0, 6, kReal, 0},
        OperationCase{"clamp to six digits", 0, 999999, 234568, 0, 0, kClamp, 999999},
        OperationCase{"clamp below", 0, -999999, 5, 0, 1, kClamp, -999999},
        OperationCase{"operator above 11 writes nothing", 42, 1, 2, 12, 0, 0, 42}));
// clang-format on

TEST_F(VariableCommandTest, PlusAssignClampsAtTwoBillion) {
    Set(1, 1500000000);
    Set(2, 1000000000);
    EventInterpreter context;
    Start(context, {Op(Var(1), Var(2), 0, 1, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 2000000000);
}

TEST_F(VariableCommandTest, MinusOfVariablesClampsAtMinusTwoBillion) {
    Set(2, -2000000000);
    Set(3, 1000000000);
    EventInterpreter context;
    // The difference would be -3000000000, so this checks the lower limit for an operand pair read
    // from variables.
    Start(context, {Op(Var(1), Var(2), Var(3), 0, 1)});
    Frame(context);
    EXPECT_EQ(Get(1), -2000000000);
}

// Numbered variables at the ends of their sets: the last slot of a set is read and written, a
// slot past it reads 0 and a write into it is reported and stores nothing.
TEST_F(VariableCommandTest, NumberedVariablesAtTheEndsOfTheirSets) {
    // Variable 99 and ID 2300004 are the last slots of their sets. The product 5 * 6 gives 30, and
    // the last operation adds 30 + 1 to the 6, which makes 37.
    Set(99, 5);
    g_InterpreterState.variables.SetNumber(2300004, 6);
    EventInterpreter context;
    Start(context,
          {Op(Var(1), Var(99), 2300004, 0, 2), Op(Var(2), Var(100), 2300005, 0, 0, 0), Op(2300004, Var(1), 1, 1, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 30);
    EXPECT_EQ(Get(2), 0);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2300004), 37);
    // Reading past the end is silent; the second list shows that only writing there is reported,
    // with the ID that was used.
    EXPECT_EQ(TakeErrorLog(), "");

    Start(context, {Op(Var(100), 1, 0, 0, 0), Op(2300005, Var(1), 0, 0, 0)});
    Frame(context);
    const std::string log = TakeErrorLog();
    EXPECT_NE(log.find("2000100"), std::string::npos) << log;
    EXPECT_NE(log.find("2300005"), std::string::npos) << log;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(Var(100)), 0);
}

TEST_F(VariableCommandTest, RandomBetweenStaysInsideBothBounds) {
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        EventInterpreter context;
        // The bounds are given with the larger one first, and both ends must still be reachable.
        Start(context, {Op(Var(1), 5, 3, 0, 6)});
        Frame(context);
        seen.insert(Get(1));
    }
    // With three equally likely values, the chance that one is missed in 200 draws is about (2/3)
    // to the power of 200, so this doesn't fail by bad luck.
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5}));
}

TEST_F(VariableCommandTest, RangeSkipsStringTargetsAndSeesItsOwnWrites) {
    EventInterpreter context;
    Set(98, 1);
    Start(context, {Op(Var(98), Var(98), 1, 0, 0, 0x10000)});
    // The extra integer sets how far the range goes. It is added to the context's own list,
    // because Op builds a command without it.
    context.ownList[0].args.push_back(4);  // targets 98, 99, then IDs that hold nothing
    Frame(context);
    EXPECT_EQ(Get(98), 2);
    // The operand is read again for each target: 98 becomes 1 + 1 = 2, then 99 becomes 2 + 1 = 3.
    // Reading it once in advance would give 2 here.
    EXPECT_EQ(Get(99), 3);  // read 98 after it was written

    EventInterpreter strings;
    g_InterpreterState.variables.SetString(3000000, nullptr, "keep");
    // The range starts two IDs below the first string variable and passes over it. A number must
    // not replace the text there.
    Start(strings, {Op(3000000 - 2, 7, 0, 0, 0, 0x10000)});
    strings.ownList[0].args.push_back(4);  // through the string variables
    Frame(strings);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "keep");
}

TEST_F(VariableCommandTest, IndirectOperandsAndTargetReadThroughTheirValue) {
    Set(1, Var(2));  // v1 holds the ID of v2
    Set(2, 40);
    Set(3, Var(4));
    Set(4, 2);
    EventInterpreter context;
    // *v1 = *v1 + *v3 with indirect target, left and right
    Start(context, {Op(Var(1), Var(1), Var(3), 0, 0, 0x10 | 0x20 | 0x40)});
    Frame(context);
    EXPECT_EQ(Get(2), 42);
    EXPECT_EQ(Get(1), Var(2));
}

// The plain forms' own arithmetic against the general path's, which an indirect target takes:
// every operator but random, on the values' edges, with literals, constants, normal variables
// (the last one too), spare ones and one past its set's end, into a normal and a spare target.
TEST_F(VariableCommandTest, PlainFormsWriteWhatTheGeneralPathWrites) {
    constexpr int32_t kIndirectTarget = 0x10;
    // With these bits the operands are plain numbers even if they look like IDs, so 2500000 is
    // used as a value.
    constexpr int32_t kConstants = 0x4 | 0x8;
    constexpr int32_t kSpare = 2300004;
    struct Operands {
        int32_t left, right, options;
    };
    const Operands operands[] = {{Var(2), Var(3), 0},      {Var(99), 3, 0},       {Var(2), Var(99), kClamp},
                                 {kSpare, Var(4), 0},      {Var(100), 5, kClamp}, {2500000, -7, kConstants},
                                 {999999, Var(3), kClamp}, {Var(4), Var(4), 0}};
    // Three of the starts lie outside or right at the edge of the two billion limits, so the
    // handling of an oversized old value is compared too.
    const int32_t starts[] = {9, INT32_MAX, INT32_MIN, -1999999999};
    // Everything a run reads is set again each time, because the run before has changed the
    // target. Variable 50 holds the target's ID for the indirect form, so it must not be used as
    // an operand or a target.
    auto run = [&](int32_t target, int32_t start, const Operands& o, int assign, int calc, bool indirect) {
        Set(2, 2000000000);
        Set(3, -2000000000);
        Set(4, -1);
        Set(99, INT32_MIN);
        g_InterpreterState.variables.SetNumber(kSpare, 123456);
        g_InterpreterState.variables.SetNumber(target, start);
        Set(50, target);
        g_WorldState.currentMap.refreshPages = 0;
        EventInterpreter context;
        Start(context, {Op(indirect ? Var(50) : target, o.left, o.right, assign, calc,
                           o.options | (indirect ? kIndirectTarget : 0))});
        Frame(context);
        // The page refresh mark is returned with the value, since both ways must also agree on
        // whether a write asks for a refresh.
        return std::pair{g_InterpreterState.variables.GetNumber(target), g_WorldState.currentMap.refreshPages};
    };
    // The second target is the slot before kSpare, because kSpare itself serves as an operand and
    // must keep its value.
    for (int32_t target : {Var(1), kSpare - 1}) {
        for (int32_t start : starts) {
            for (const Operands& o : operands) {
                for (int assign = 0; assign < 12; ++assign) {
                    // Stops before 6, the random operation, whose two runs could differ by chance.
                    // That leaves 2 * 4 * 8 * 12 * 6 = 4608 comparisons.
                    for (int calc = 0; calc < 6; ++calc) {
                        EXPECT_EQ(run(target, start, o, assign, calc, false), run(target, start, o, assign, calc, true))
                            << "target " << target << " from " << start << ": " << o.left << " " << o.right
                            << " options " << o.options << " assign " << assign << " calc " << calc;
                    }
                }
            }
        }
    }
    EXPECT_EQ(TakeErrorLog(), "");
}

struct ErrorCase {
    const char* name;
    int32_t options;
    const wchar_t* message;
};

class OperationErrors : public VariableCommandTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(OperationErrors, IndirectIdsBelowAMillionAreReportedAndWriteNothing) {
    Set(1, 7);
    // 999999 is the highest value refused as an indirect ID, so the operand cases test the limit
    // itself.
    Set(2, 999999);
    EventInterpreter context;
    Start(context, {Op(Var(1), Var(2), Var(2), 0, 0, GetParam().options), Op(Var(5), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 7) << GetParam().name;
    EXPECT_EQ(Get(5), 1);  // the list goes on
    std::string expected =
        FormatString(TranslateMessageUtf8(GetParam().message), GetParam().options == 0x10 ? 7 : 999999);
    EXPECT_NE(TakeErrorLog().find(expected), std::string::npos) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    VariableOperation, OperationErrors,
    testing::Values(ErrorCase{"left", 0x20, L"変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d"},
                    ErrorCase{"right", 0x40, L"変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d"},
                    ErrorCase{"target", 0x10, L"変数操作エラーD：999999以下の場所に格納しようとしました > %d"}));

TEST_F(VariableCommandTest, StringTargetAppendsExpandedTextsOrReportsANumber) {
    g_InterpreterState.variables.SetString(3000000, nullptr, "old ");
    g_InterpreterState.variables.SetString(15000105, nullptr, "left");
    g_InterpreterState.variables.SetString(15000106, nullptr, "+right");
    EventInterpreter context;
    // IDs from 1600000 are resolved through the context's common event number: for event 1,
    // 1600005 leads to 15000105, where the text was stored. Without the number the operands would
    // not find these texts.
    context.commonId = 1;
    Start(context, {Op(3000000, 1600005, 1600006, 1, 0)});
    Frame(context);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "old left+right");

    EventInterpreter assign;
    assign.commonId = 1;
    // The unusable right ID adds nothing, and plain assignment drops the old text, so only "left"
    // remains.
    Start(assign, {Op(3000000, 1600005, 2000000000, 0, 0)});  // a right ID that names no text
    Frame(assign);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "left");

    EventInterpreter numeric;
    // The left operand names a number, so the command is reported and the text from the step
    // before must survive.
    Start(numeric, {Op(3000000, Var(1), 0, 0, 0)});
    Frame(numeric);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "left");
    EXPECT_NE(TakeErrorLog().find(
                  TranslateMessageUtf8(L"エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました")),
              std::string::npos);
}

TEST_F(VariableCommandTest, DatabaseTargetFormWritesTheCell) {
    EventInterpreter context;
    Set(1, 2);
    // The last three integers give the type, row and field of the cell. The row comes from
    // variable 1, which is 2, so 55 + 0 goes into type 1, row 2, field 1.
    Start(context, {Cmd(kCodeVariableOperation, {1100000000, 55, 0, 0, 1, Var(1), 1})});
    Frame(context);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(1, 2, 1), 55);
}

struct ConditionCase {
    const char* name;
    // The lowest four bits of the flags are the comparison code: 2 is equal, 6 asks whether all
    // bits of the right value are set in the left, and codes above 6 don't hold. 0x10 takes the
    // right value as a plain number, so 5 is then compared with the ID itself.
    std::vector<int32_t> comparisons;  // left, right, flags per comparison
    // The position of the first comparison that holds, counted from 1, or 0 if none does. With 5
    // == 5 second and a true third one, the result is 2.
    int32_t expected;
};

class Conditions : public VariableCommandTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, WriteTheFirstHoldingComparisonIntoTheBranchSlot) {
    Set(1, 5);
    // The first integer is the number of comparisons, so nine values give 3. The command's indent
    // of 3 selects the branch slot that gets the result.
    EventCommand command = Cmd(kCodeVariableCondition, {static_cast<int32_t>(GetParam().comparisons.size() / 3)}, 3);
    command.args.insert(command.args.end(), GetParam().comparisons.begin(), GetParam().comparisons.end());
    EventInterpreter context;
    Start(context, {command});
    // The slot starts with a value no case expects, so a result of 0 proves that it was written.
    context.branchSlots[3] = 77;
    Frame(context);
    EXPECT_EQ(context.branchSlots[3], GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    VariableCondition, Conditions,
    testing::Values(ConditionCase{"no comparisons", {}, 0},
                    ConditionCase{"second and third hold", {Var(1), 6, 0, Var(1), 5, 2, Var(1), 4, 0}, 2},
                    ConditionCase{"bits with right 0", {Var(1), 0, 6}, 1},
                    ConditionCase{"bits 5 has 4", {Var(1), 4, 6}, 1},
                    ConditionCase{"bits 5 lacks 6", {Var(1), 6, 6}, 0},
                    ConditionCase{"codes above 6 never hold", {Var(1), 5, 7, Var(1), 5, 15}, 0},
                    ConditionCase{"constant right is not read", {Var(1), Var(1), 2 | 0x10}, 0},
                    ConditionCase{"right read as a variable", {Var(1), Var(1), 2}, 1}));

}  // namespace
