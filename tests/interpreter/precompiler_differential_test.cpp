// Random common events run as loaded and run precompiled must leave the same variables.
#include <random>

#include "core/game_random.h"
#include "data/data_state.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/interpreter_state.h"
#include "interpreter_fixture.h"

namespace {

// Programs write variables 0 to 9 and can read the counters from 20 up without writing them. A
// random operation on a counter could keep a variable-counted loop from ending, so the two ranges
// must stay apart.
constexpr int kDataVariables = 10;
constexpr int kCounterBase = 20;  // loop counters, one per nesting depth
// Nesting stops here: loops start at depths 0 to 2, so they use counters 20 to 22 and no others.
constexpr int kMaxDepth = 3;

// Builds a random, properly nested command list. Block() picks statements and calls Condition()
// and Loop(), which call Block() again one level deeper until kMaxDepth allows operations only.
class ProgramGenerator {
public:
    explicit ProgramGenerator(uint32_t seed) : random_(seed) {}

    // The list is cleared but the random engine runs on, so a second call on one generator gives a
    // different program.
    std::vector<EventCommand> Generate() {
        list_.clear();
        Block(0, 0, false);
        list_.push_back(Cmd(kCodeListEnd));
        return list_;
    }

private:
    std::mt19937 random_;
    std::vector<EventCommand> list_;

    // Both bounds are inclusive, so Pick(0, 99) gives 100 equally likely values and Chance(30) is
    // true for 0 to 29.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }

    // Map self variables get no cached pointer: commands that use them keep their general form.
    int32_t DataTarget() {
        int kind = Pick(0, 99);
        if (kind < 65) return Var(Pick(0, kDataVariables - 1));
        if (kind < 90) return 1600000 + Pick(0, 4);
        return 1000000 + Pick(0, 9);
    }
    // Gives a literal in 40% of cases, a loop counter in 15% of the remaining 60% (9% overall),
    // and a data target otherwise.
    int32_t Operand() {
        if (Chance(40)) return Pick(-999, 999);
        if (Chance(15)) return Var(kCounterBase + Pick(0, kMaxDepth - 1));
        return DataTarget();
    }

    // Every value stays below 1,000 in size between operations, so that no result reaches the
    // bounds where the general form clamps and the fast forms wrap.
    void Operation(int indent) {
        int32_t target = DataTarget();
        int assign = Pick(0, 11);
        int calc = Pick(0, 6);
        // The angle sees the zero guard's divisor only in the general form.
        if (assign == 9 && (calc == 3 || calc == 4)) calc = 0;
        int32_t options = Chance(10) ? 0x2 : 0;
        // C++ leaves the order of the two Operand() calls open, so one seed may give another
        // program under another compiler. Both runs of a seed share one list, so the comparison
        // holds either way.
        list_.push_back(Op(target, Operand(), Operand(), assign, calc, options, indent));
        // Assignment 5 is %=, which brings the target back to -999..999. The largest product
        // before it is 999 x 999 x 999 = 997,002,999, still under the two billion where the
        // general form clamps.
        list_.push_back(Op(target, 1000, 0, 5, 0, 0, indent));
    }

    // After the count n, the arguments hold three entries per comparison: left side, right side,
    // and operator. With n = 0 the condition has no numbered case, only perhaps an else case.
    void Condition(int indent, int depth, bool inLoop) {
        int n = Pick(0, 3);
        EventCommand condition = Cmd(kCodeVariableCondition, {n}, indent);
        for (int k = 0; k < n; ++k) {
            bool constant = Chance(30);
            condition.args.push_back(Chance(80) ? DataTarget() : Var(kCounterBase + Pick(0, kMaxDepth - 1)));
            // Bit 0x10 goes with a right side drawn as a number here. Operand() may also return a
            // number without the bit, so both encodings are run.
            condition.args.push_back(constant ? Pick(-999, 999) : Operand());
            condition.args.push_back(Pick(0, 7) | (constant ? 0x10 : 0));
        }
        list_.push_back(condition);
        for (int k = 1; k <= n; ++k) {
            list_.push_back(Cmd(kCodeCase, {k}, indent));
            Block(indent + 1, depth + 1, inLoop);
        }
        if (Chance(60)) {
            list_.push_back(Cmd(kCodeElseCase, {0}, indent));
            Block(indent + 1, depth + 1, inLoop);
        }
        list_.push_back(Cmd(kCodeBranchEnd, {}, indent));
    }

    void Loop(int indent, int depth) {
        // One counter per depth keeps an inner loop from disturbing the count of the loop around
        // it.
        int32_t counter = Var(kCounterBase + depth);
        if (Chance(50)) {
            list_.push_back(Cmd(kCodeCountedLoop, {Pick(0, 3)}, indent));
        } else {
            // loop { counter += 1; if counter > limit { break } ... }
            list_.push_back(Op(counter, 0, 0, 0, 0, 0, indent));
            list_.push_back(Cmd(kCodeLoopStart, {}, indent));
            // Counting comes before the random body, so a continue in the body cannot skip it.
            // With limit 2 the body runs at counts 1 and 2, and count 3 breaks; with limit 0 the
            // first pass breaks.
            list_.push_back(Op(counter, 1, 0, 1, 0, 0, indent + 1));
            list_.push_back(If(counter, Pick(0, 4), 0, indent + 1));
            list_.push_back(Cmd(kCodeCase, {1}, indent + 1));
            list_.push_back(Cmd(kCodeBreakLoop, {}, indent + 2));
            list_.push_back(Cmd(kCodeBranchEnd, {}, indent + 1));
        }
        Block(indent + 1, depth + 1, true);
        list_.push_back(Cmd(kCodeLoopEnd, {}, indent));
    }

    void Block(int indent, int depth, bool inLoop) {
        // Nested blocks may be empty, which also tests cases and loops without a body.
        int statements = depth == 0 ? Pick(4, 12) : Pick(0, 4);
        for (int i = 0; i < statements; ++i) {
            int kind = Pick(0, 99);
            if (kind < 50 || depth >= kMaxDepth) {
                Operation(indent);
            } else if (kind < 72) {
                Condition(indent, depth, inLoop);
            } else if (kind < 87) {
                Loop(indent, depth);
            } else if (kind < 94) {
                for (int c = Pick(1, 3); c > 0; --c) list_.push_back(Cmd(kCodeComment, {}, indent));
            } else if (inLoop) {
                // Outside a loop this draw adds nothing, because a break or continue there would
                // have no loop to act on.
                list_.push_back(Cmd(Chance(50) ? kCodeContinueLoop : kCodeBreakLoop, {}, indent));
            }
        }
    }
};

class PrecompilerDifferential : public InterpreterTest {
protected:
    // Runs `program` as common event 0 from fresh variables; the variables afterwards.
    std::vector<int32_t> RunProgram(const std::vector<EventCommand>& program, uint32_t seed, bool precompile,
                                    int& fastCommands) {
        g_InterpreterState.variables = Game_Variables();
        // The values depend on the seed alone, so both runs of a program start from equal
        // variables in the range -999 to 999.
        std::mt19937 values(seed * 7 + 1);
        for (int n = 0; n < kDataVariables; ++n) Set(n, static_cast<int32_t>(values() % 1999) - 999);
        for (int n = 0; n < 5; ++n)
            g_InterpreterState.variables.SetNumber(15000000 + n, static_cast<int32_t>(values() % 1999) - 999);
        // The list is copied in again for each run, since precompiling rewrites the stored
        // commands in place.
        g_DataState.commonEvents[0].commands = program;
        if (precompile) PrecompileCommonEvents();
        fastCommands = 0;
        for (const EventCommand& command : g_DataState.commonEvents[0].commands) {
            if (command.args[0] >= 100000 || !command.extras.JumpTargets().empty()) ++fastCommands;
        }
        // Both runs start from the same game random state, so random draws match as long as both
        // forms draw equally often and in the same order.
        GameRandom(kGameRandomSet, static_cast<int32_t>(seed % 100000 + 1));

        EventInterpreter context;
        context.commonId = 0;
        context.mapId = 4;
        context.StartList(&g_DataState.commonEvents[0].commands);
        for (int frame = 0; frame < 10 && context.list != nullptr; ++frame) Frame(context);
        // A list still running after ten frames fails here, as its variables would be compared
        // halfway through the program.
        EXPECT_EQ(context.list, nullptr) << "seed " << seed;

        std::vector<int32_t> result;
        for (int n = 0; n < kDataVariables; ++n) result.push_back(Get(n));
        for (int n = 0; n < 5; ++n) result.push_back(g_InterpreterState.variables.GetNumber(15000000 + n));
        for (int n = 0; n < kMaxDepth; ++n) result.push_back(Get(kCounterBase + n));
        for (int n = 0; n < 10; ++n) result.push_back(g_InterpreterState.variables.GetNumber(1000000 + n));
        return result;
    }
};

TEST_F(PrecompilerDifferential, PrecompiledAndLoadedListsLeaveTheSameVariables) {
    int fastTotal = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // The program is generated once per seed and given to both runs, so a difference can come
        // only from precompiling.
        std::vector<EventCommand> program = ProgramGenerator(seed).Generate();
        int fastLoaded = 0;
        int fastPrecompiled = 0;
        std::vector<int32_t> loaded = RunProgram(program, seed, false, fastLoaded);
        std::vector<int32_t> precompiled = RunProgram(program, seed, true, fastPrecompiled);
        ASSERT_EQ(loaded, precompiled) << "seed " << seed;
        EXPECT_EQ(fastLoaded, 0);
        fastTotal += fastPrecompiled;
    }
    EXPECT_GT(fastTotal, 1000);  // the precompiled runs did take the fast forms
}

}  // namespace
