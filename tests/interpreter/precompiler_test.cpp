/*
 * Precompiles small hand-written common events and checks which commands get a faster code, which
 * jump targets and operand pointers are attached, and which commands keep their loaded form. A
 * test puts lists into g_DataState, calls PrecompileCommonEvents(), which rewrites them in place,
 * and then looks at the same lists. Name tables and the test-play flag have to be set before that
 * call, because it reads them. Two tests also run the result, to check a database read and the
 * overflow behaviour. Line numbers in the expectations are indexes into the list, counted from 0.
 */
#include "platform/window.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database_loading.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter_fixture.h"

namespace {

using PrecompilerTest = InterpreterTest;

std::vector<EventCommand>& Commands(int event) { return g_DataState.commonEvents[event].commands; }
int32_t CodeAt(int event, int line) { return Commands(event)[line].args[0]; }
// Copies the targets into a vector, so that they can be compared with a literal list and an absent
// set shows up as empty.
std::vector<int32_t> Jumps(const EventCommand& command) {
    const auto jumps = command.extras.JumpTargets();
    return {jumps.begin(), jumps.end()};
}

TEST_F(PrecompilerTest, CommentRunsJumpToTheirLastLine) {
    Commands(0) = WithEnd({Cmd(kCodeComment), Op(Var(1), 1, 0, 0, 0), Cmd(kCodeComment), Cmd(kCodeComment),
                           Cmd(kCodeDebugText, {}, 0, {"trace"}), Op(Var(2), 1, 0, 0, 0)});
    PrecompileCommonEvents();
    EXPECT_EQ(CodeAt(0, 0), kCodeComment);  // a single comment stays
    EXPECT_EQ(CodeAt(0, 2), kFastCommentRun);
    EXPECT_EQ(Jumps(Commands(0)[2]), std::vector<int32_t>{4});  // outside test play a debug text is a comment
    EXPECT_EQ(CodeAt(0, 3), kCodeComment);
    EXPECT_EQ(CodeAt(0, 4), kCodeComment);
}

TEST_F(PrecompilerTest, LoopsAreLinkedBothWays) {
    Commands(0) = WithEnd({Cmd(kCodeLoopStart), Cmd(kCodeCountedLoop, {3}, 1), Cmd(kCodeContinueLoop, {}, 2),
                           Cmd(kCodeLoopEnd, {}, 1), Cmd(kCodeBreakLoop, {}, 1), Cmd(kCodeLoopEnd),
                           Cmd(kCodeCountedLoop, {0}), Cmd(kCodeComment, {}, 1), Cmd(kCodeLoopEnd)});
    PrecompileCommonEvents();
    EXPECT_EQ(CodeAt(0, 2), kFastContinueLoop);
    EXPECT_EQ(Jumps(Commands(0)[2]), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(CodeAt(0, 3), kFastCountedLoopEnd);
    EXPECT_EQ(Jumps(Commands(0)[3]), std::vector<int32_t>{1});
    EXPECT_EQ(CodeAt(0, 4), kFastBreakLoop);
    EXPECT_EQ(Jumps(Commands(0)[4]), std::vector<int32_t>{5});
    EXPECT_EQ(CodeAt(0, 5), kFastEndlessLoopEnd);
    EXPECT_EQ(Jumps(Commands(0)[5]), std::vector<int32_t>{0});
    EXPECT_EQ(CodeAt(0, 1), kCodeCountedLoop);  // a count other than the literal 0 stays
    EXPECT_EQ(CodeAt(0, 6), kFastSkipLoop);     // a literal 0 skips the loop
    EXPECT_EQ(Jumps(Commands(0)[6]), std::vector<int32_t>{8});
}

// `code` is the expected first argument after precompiling; kCodeVariableOperation there means
// that the command must stay as loaded.
struct FastCase {
    const char* name;
    EventCommand command;
    int32_t code;
};

class FastOperations : public PrecompilerTest, public testing::WithParamInterface<int> {};

TEST_P(FastOperations, SimpleFormsGetFastCodes) {
    // A fast code is 210000 + 10 x assignment + calculation: assignment 3 with calculation 2 gives
    // 210032. Division is fast only when the divisor is made of literals and is not zero, so 4 + 2
    // and 5 - 2 qualify, while 3 - 3 and a variable do not.
    const FastCase cases[] = {
        {"= +", Op(Var(1), Var(2), 5, 0, 0), 210000},
        {"*= x", Op(Var(1), Var(2), Var(3), 3, 2), 210032},
        {"/= (4 + 2)", Op(Var(1), 4, 2, 4, 0), 210040},
        {"/= (5 - 2)", Op(Var(1), 5, 2, 4, 1), 210041},
        {"/= (3 - 3) divides by zero", Op(Var(1), 3, 3, 4, 1), kCodeVariableOperation},
        {"/= of a variable", Op(Var(1), Var(2), 2, 4, 0), kCodeVariableOperation},
        {"%=", Op(Var(1), Var(2), 2, 5, 0), kCodeVariableOperation},
        {"clamp option", Op(Var(1), Var(2), 2, 0, 0, 0x1), kCodeVariableOperation},
        {"range", Op(Var(1), Var(2), 2, 0, 0, 0x10000), kCodeVariableOperation},
        {"string operand", Op(Var(1), 3000000, 2, 0, 0), kCodeVariableOperation},
        {"database operand", Op(Var(1), 1100001001, 2, 0, 0), kCodeVariableOperation},
        {"map self variable target", Op(1000001, 1, 2, 0, 0), kCodeVariableOperation},
        {"own common self variable", Op(1600001, 1, 2, 1, 0), 210010},
    };
    const FastCase& c = cases[GetParam()];
    Commands(2) = WithEnd({c.command});
    PrecompileCommonEvents();
    EXPECT_EQ(CodeAt(2, 0), c.code) << c.name;
}

// The end of Range is exclusive, so indexes 0 to 12 cover the 13 rows. A new row needs a higher
// end here, or it is not run; an end beyond the rows would read past the array.
INSTANTIATE_TEST_SUITE_P(Precompiler, FastOperations, testing::Range(0, 13));

TEST_F(PrecompilerTest, ConditionsLinkTheirCasesToTheBranch) {
    Commands(0) = WithEnd({If(Var(1), 5, 4), Cmd(kCodeCase, {1}), Cmd(kCodeComment, {}, 1), Cmd(kCodeElseCase, {0}),
                           Cmd(kCodeComment, {}, 1), Cmd(kCodeBranchEnd),
                           Cmd(kCodeVariableCondition, {2, Var(1), 1, 0, Var(2), Var(3), 2}), Cmd(kCodeCase, {1}),
                           Cmd(kCodeCase, {2}), Cmd(kCodeBranchEnd)});
    PrecompileCommonEvents();
    EXPECT_EQ(CodeAt(0, 0), kFastConditionFirst + 4);
    EXPECT_EQ(Jumps(Commands(0)[0])[6], 1);
    EXPECT_EQ(Jumps(Commands(0)[0])[10], 3);
    EXPECT_EQ(Jumps(Commands(0)[3]), (std::vector<int32_t>{2, 5}));
    // Two comparisons keep the general code; their cases jump straight to the branch end.
    EXPECT_EQ(CodeAt(0, 6), kCodeVariableCondition);
    // Two comparisons with two sides each give four entries; the literal 1 on the right of the
    // first one takes an entry as well.
    EXPECT_EQ(Commands(0)[6].extras.OperandPointers().size(), 4u);
    EXPECT_EQ(Jumps(Commands(0)[8]), (std::vector<int32_t>{2, 9}));

    // Run twice over the same lists: the result is the same.
    std::vector<EventCommand> once = Commands(0);
    // This call meets lists that already hold fast codes and targets, so it must accept its own
    // output as input.
    PrecompileCommonEvents();
    for (size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(Commands(0)[i].args, once[i].args) << i;
        EXPECT_EQ(Jumps(Commands(0)[i]), Jumps(once[i])) << i;
    }
}

TEST_F(PrecompilerTest, AConditionWithoutItsCaseOrEndStaysGeneral) {
    Commands(0) = WithEnd(
        {If(Var(1), 5, 4), Cmd(kCodeElseCase, {0}), Cmd(kCodeBranchEnd), If(Var(1), 5, 4), Cmd(kCodeCase, {1})});
    PrecompileCommonEvents();
    EXPECT_EQ(CodeAt(0, 0), kCodeVariableCondition);
    EXPECT_TRUE(Jumps(Commands(0)[0]).empty());
    EXPECT_EQ(CodeAt(0, 3), kCodeVariableCondition);
    EXPECT_TRUE(Jumps(Commands(0)[3]).empty());
}

TEST_F(PrecompilerTest, LabelJumpsAreResolvedWithTheirLoopOperations) {
    // loop { label "A"; loop { jump "A" } }: the jump leaves the inner loop.
    Commands(0) = WithEnd({Cmd(kCodeLoopStart), Cmd(kCodeLabel, {}, 1, {"A"}), Cmd(kCodeLoopStart, {}, 1),
                           Cmd(kCodeJumpToLabel, {}, 2, {"A"}), Cmd(kCodeLoopEnd, {}, 1), Cmd(kCodeLoopEnd),
                           Cmd(kCodeJumpToLabel, {}, 0, {"\\v[1]"}), Cmd(kCodeJumpToLabel, {}, 0, {"missing"})});
    PrecompileCommonEvents();
    EXPECT_EQ(Jumps(Commands(0)[3]), (std::vector<int32_t>{1, 1, 1, -1, -1}));
    EXPECT_TRUE(Jumps(Commands(0)[6]).empty());  // text codes are resolved when it runs
    EXPECT_TRUE(Jumps(Commands(0)[7]).empty());
}

// The watch text is in event 3 while the checks look at event 0: one watch in any event turns
// precompiling off for all of them.
TEST_F(PrecompilerTest, ValueWatchInTestPlayKeepsEveryListAsLoaded) {
    g_IsTestPlay = 1;
    Commands(0) = WithEnd({Cmd(kCodeComment), Cmd(kCodeComment), Op(Var(1), 1, 2, 0, 0)});
    Commands(3) = WithEnd({Cmd(kCodeDebugText, {}, 0, {"ValWatch:2000000"})});
    std::vector<EventCommand> loaded = Commands(0);
    PrecompileCommonEvents();
    // The flag is global, so it is put back as soon as the call that depends on it has returned.
    g_IsTestPlay = 0;
    EXPECT_EQ(CodeAt(0, 0), kCodeComment);
    EXPECT_EQ(CodeAt(0, 2), kCodeVariableOperation);
    EXPECT_TRUE(Commands(0)[2].extras.OperandPointers().empty());
    // The notice appears in the window title. The expected text goes through the same translation
    // call, so the check does not depend on the message language.
    EXPECT_NE(GetWindowTitle().find(
                  TranslateMessageUtf8(L"* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。")),
              std::string::npos);
}

TEST_F(PrecompilerTest, DatabaseOperationsResolveNamesAndBecomeFast) {
    g_DataState.userDatabase.typeDefs.assign(4, DatabaseTypeDef());
    g_DataState.userDatabase.typeDefs[2].fieldDefaults = {0, 70, 0};
    g_DatabaseTypeNameMaps[2] = {{"Items", 2}};
    g_DatabaseFieldNameMaps[2].assign(4, DatabaseNameMap());
    g_DatabaseFieldNameMaps[2][2] = {{"Price", 1}};
    g_DatabaseDataNameMaps[2].assign(4, DatabaseNameMap());
    // user database (2 << 8), read (1 << 12), type and item by name (bits 16 and 18)
    int32_t options = (2 << 8) | (1 << 12) | 0x10000 | 0x40000;
    // The first command gives its type and field as 0 and names them instead; precompiling must
    // write the numbers found, type 2 and field 1, into the arguments. The second uses plain
    // numbers and asks for row 30, which does not exist.
    Commands(0) = WithEnd({Cmd(kCodeDatabaseOperation, {0, 3, 0, options, Var(1)}, 0, {"", "Items", "", "Price"}),
                           Cmd(kCodeDatabaseOperation, {2, 30, 1, (2 << 8) | (1 << 12), Var(2)})});
    g_DataState.userDatabase.WriteNumber(2, 3, 1, 1234);
    PrecompileCommonEvents();
    EXPECT_EQ(Commands(0)[0].args[1], 2);
    EXPECT_EQ(Commands(0)[0].args[3], 1);
    ASSERT_EQ(CodeAt(0, 0), kFastDatabaseRead);

    EventInterpreter context;
    // The context runs its own copy of the list, which has to be taken after precompiling to
    // contain the fast codes.
    context.ownList = Commands(0);
    context.StartList(&context.ownList);
    Frame(context);
    EXPECT_EQ(Get(1), 1234);
    EXPECT_EQ(Get(2), 70);  // a row past the type reads the item's default
    // The name tables are global and would otherwise still resolve these names in later tests.
    g_DatabaseTypeNameMaps[2].clear();
    g_DatabaseFieldNameMaps[2].clear();
    g_DatabaseDataNameMaps[2].clear();
}

}  // namespace

namespace {

// The same addition past two billion as loaded (clamped) and precompiled (plain 32-bit wrap).
TEST_F(PrecompilerTest, FastFormsWrapWhereTheGeneralFormClamps) {
    // The second operation uses variable 4 as target and operand, so its value must be restored to
    // 3 before each pass.
    const std::vector<EventCommand> list = {Op(Var(1), Var(2), Var(3), 0, 0), Op(Var(4), Var(4), Var(3), 3, 2)};
    for (bool precompiled : {false, true}) {
        Set(1, 0);
        Set(2, 1500000000);
        Set(3, 1500000000);
        Set(4, 3);
        EventInterpreter context;
        if (precompiled) {
            Commands(0) = WithEnd(list);
            PrecompileCommonEvents();
            // Without these two checks the wrap results could come from a list that was never
            // changed to the fast forms.
            ASSERT_EQ(CodeAt(0, 0), 210000);
            ASSERT_EQ(CodeAt(0, 1), 210032);
            context.commonId = 0;
            context.StartList(&Commands(0));
        } else {
            Start(context, list);
        }
        Frame(context);
        // v4 *= v4 x v3: both multiplications wrap in the fast form.
        const int64_t sum = int64_t{1500000000} * 2;
        // 3 x 1,500,000,000 = 4,500,000,000 keeps its low 32 bits, 205,032,704, and the
        // multiplication by the old value 3 gives 615,098,112. The sum of 3,000,000,000 becomes
        // -1,294,967,296. The general form stops at 2,000,000,000 in both cases.
        const int64_t product = int64_t{3} * static_cast<int32_t>(static_cast<uint32_t>(int64_t{3} * 1500000000));
        EXPECT_EQ(Get(1), precompiled ? static_cast<int32_t>(static_cast<uint32_t>(sum)) : 2000000000)
            << "precompiled " << precompiled;
        EXPECT_EQ(Get(4), precompiled ? static_cast<int32_t>(static_cast<uint32_t>(product)) : 2000000000)
            << "precompiled " << precompiled;
    }
}

}  // namespace
