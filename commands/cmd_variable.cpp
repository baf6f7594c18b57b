// The variable condition (111) and the variable operation (121): almost all of a game's
// arithmetic and branching on numbers.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/game_random.h"
#include "core/string_utils.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/text_codes.h"
#include "interpreter/watch_lists.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "commands/command_handlers.h"

namespace {

// The value the editor's angle and trigonometry use.
constexpr double kPi = 3.1415926535;
constexpr int64_t kValueLimit = 2000000000;
constexpr int32_t kDatabaseTargetForm = 1100000000;
constexpr int32_t kOptionClamp = 0x1;
constexpr int32_t kOptionReal = 0x2;
constexpr int32_t kOptionLeftConstant = 0x4;
constexpr int32_t kOptionRightConstant = 0x8;
constexpr int32_t kOptionIndirectTarget = 0x10;
constexpr int32_t kOptionIndirectLeft = 0x20;
constexpr int32_t kOptionIndirectRight = 0x40;
constexpr int32_t kOptionRange = 0x10000;
constexpr int kAssignAngle = 9;
// A range names at most this many further targets: one pass over a whole variable family.
constexpr int32_t kMaxRangeTargets = 999999;

int64_t ClampValue(int64_t value) { return std::clamp<int64_t>(value, -kValueLimit, kValueLimit); }

int64_t TruncClamped(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int64_t>(
        std::trunc(std::clamp<double>(value, -static_cast<double>(kValueLimit), static_cast<double>(kValueLimit))));
}

int32_t ToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t AngleOf(int32_t x, int32_t y) {
    double w = std::trunc(std::atan2(static_cast<double>(y), static_cast<double>(x)) / -kPi * 1800.0);
    int64_t angle = (3600 - static_cast<int64_t>(w)) % 3600;
    return static_cast<int32_t>(angle);
}

int32_t SinOf(double r) { return ToInt32(TruncClamped(std::sin(r * kPi / 1800.0) * 1000.0)); }
int32_t CosOf(double r) { return ToInt32(TruncClamped(std::cos(r * kPi / 1800.0) * 1000.0)); }

int64_t RandomBetween(int64_t a, int64_t b) {
    int64_t span = std::llabs(a - b) + 1;
    return GameRandom(kGameRandomNext) % span + std::min(a, b);
}

void ReportOperationError(const wchar_t* message, int32_t value) {
    ShowErrorBox(true, FormatString(TranslateMessageUtf8(message), value), DescribeExecutionPoint(), "");
}

// An operand as the general path reads it: a number, or the integer at the start of a text.
int32_t ReadOperand(EventInterpreter& context, int32_t id) {
    if (IsNumericVariableId(id)) return context.ReadValue(id);
    return ReadLeadingNumber(context.ReadString(id));
}

bool ReadSide(EventInterpreter& context, int32_t argument, bool constant, bool indirect, const wchar_t* indirectError,
              int32_t& value) {
    value = constant ? argument : ReadOperand(context, argument);
    if (!indirect) return true;
    if (value < 1000000) {
        ReportOperationError(indirectError, value);
        return false;
    }
    value = ReadOperand(context, value);
    return true;
}

int64_t CalculateInteger(int calc, int64_t a, int64_t& b) {
    switch (calc) {
        case 0: return ClampValue(a + b);
        case 1: return ClampValue(a - b);
        case 2: return ClampValue(a * b);
        case 3:
            if (b == 0) b = 1;
            return a / b;
        case 4:
            if (b == 0) b = 1;
            return a % b;
        case 5: return a & b;
        case 6: return RandomBetween(a, b);
        default: return 0;
    }
}

double CalculateReal(int calc, int64_t a, int64_t& b) {
    switch (calc) {
        case 0: return static_cast<double>(a + b);
        case 1: return static_cast<double>(a - b);
        case 2:
            return std::clamp<double>(static_cast<double>(a) * static_cast<double>(b),
                                      -static_cast<double>(kValueLimit), static_cast<double>(kValueLimit));
        case 3:
            if (b == 0) b = 1;
            return static_cast<double>(a) / static_cast<double>(b);
        case 4:
            if (b == 0) b = 1;
            return static_cast<double>(a % b);
        case 5: return static_cast<double>(a & b);
        default: return 0.0;
    }
}

// False when the operator writes nothing.
bool AssignInteger(int assign, int64_t v, int64_t r, int64_t a, int64_t b, int64_t& result) {
    switch (assign) {
        case 0: result = r; break;
        case 1: result = ClampValue(v + r); break;
        case 2: result = ClampValue(v - r); break;
        case 3: result = ClampValue(v * r); break;
        case 4: result = v / (r == 0 ? 1 : r); break;
        case 5: result = v % (r == 0 ? 1 : r); break;
        case 6: result = std::max(v, r); break;
        case 7: result = std::min(v, r); break;
        case 8: result = std::llabs(r); break;
        case 9: result = AngleOf(ToInt32(a), ToInt32(b)); break;
        case 10: result = SinOf(static_cast<double>(r)); break;
        case 11: result = CosOf(static_cast<double>(r)); break;
        default: return false;
    }
    return true;
}

bool AssignReal(int assign, int64_t v, double r, int64_t a, int64_t b, int64_t& result) {
    double dv = static_cast<double>(v);
    switch (assign) {
        case 0: result = TruncClamped(r); break;
        case 1: result = TruncClamped(dv + r); break;
        case 2: result = TruncClamped(dv - r); break;
        case 3: result = TruncClamped(dv * r); break;
        case 4: result = TruncClamped(dv / (r == 0.0 ? 1.0 : r)); break;
        case 5: {
            int64_t divisor = TruncClamped(r);
            result = v % (divisor == 0 ? 1 : divisor);
            break;
        }
        case 6: result = r > dv ? TruncClamped(r) : v; break;
        case 7: result = dv > r ? TruncClamped(r) : v; break;
        case 8: result = std::llabs(TruncClamped(r)); break;
        case 9: result = AngleOf(ToInt32(a), ToInt32(b)); break;
        case 10: result = SinOf(r); break;
        case 11: result = CosOf(r); break;
        default: return false;
    }
    return true;
}

void RunStringTarget(EventInterpreter& context, const EventCommand& command, int32_t target) {
    int32_t options = CommandArg(command, 4);
    int assign = (options >> 8) & 0xF;
    int calc = (options >> 12) & 0xF;
    std::string text = assign == 1 ? context.ReadString(target) : std::string();
    int32_t leftId = CommandArg(command, 2);
    if (options & kOptionIndirectLeft) leftId = context.ReadValue(leftId);
    int32_t rightId = CommandArg(command, 3);
    if (options & kOptionIndirectRight) rightId = context.ReadValue(rightId);

    std::string added;
    if (leftId != 0) {
        if (IsNumericVariableId(leftId) || (options & kOptionLeftConstant)) {
            ShowErrorBox(true,
                         TranslateMessageUtf8(
                             L"エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました"),
                         TranslateMessageUtf8(L"格納したい場合は、「右辺の左」にだけ、数値を格納して下さい"),
                         DescribeExecutionPoint());
            return;
        }
        added = context.ReadString(leftId);
        if (added == "<<ERROR>>") added.clear();
    }
    if (calc == 0 && rightId != 0) {
        std::string right = context.ReadString(rightId);
        if (right != "<<ERROR>>") added += right;
    }
    text += ExpandTextCodes(context, added);
    context.SetString(target, text);
}

int32_t PrecompiledCalculation(int calc, int32_t a, int32_t b) {
    switch (calc) {
        case 0: return WrapAdd(a, b);
        case 1: return WrapSub(a, b);
        case 2: return WrapMul(a, b);
        case 3: return b == 0 ? a : WrapDiv(a, b);
        case 4: return b == 0 ? 0 : WrapMod(a, b);
        case 5: return a & b;
        case 6: return static_cast<int32_t>(RandomBetween(a, b));
        default: return 0;
    }
}

// The precompiled form: plain 32-bit arithmetic straight into the cached slot. Out of line: the
// plain form below, which loaded lists run, stays a leaf that saves no registers.
__attribute__((noinline)) void RunPrecompiledOperation(const EventCommand& command) {
    const auto jumps = command.extras.JumpTargets();
    const auto p = command.extras.OperandPointers();
    int32_t& target = *p[0];
    int32_t a = *p[1];
    int32_t b = jumps[0] == 2 ? 0 : *p[2];
    int32_t r = jumps[0] == 2 ? a : PrecompiledCalculation(jumps[2], a, b);
    int32_t v = target;
    switch (jumps[1]) {
        case 0: target = r; break;
        case 1: target = WrapAdd(v, r); break;
        case 2: target = WrapSub(v, r); break;
        case 3: target = WrapMul(v, r); break;
        case 4:
            if (r != 0) target = WrapDiv(v, r);
            break;
        case 5: target = r == 0 ? 0 : WrapMod(v, r); break;
        case 6: target = std::max(v, r); break;
        case 7: target = std::min(v, r); break;
        case 8: target = r < 0 ? WrapSub(0, r) : r; break;
        case 9: target = AngleOf(a, b); break;
        case 10: target = SinOf(r); break;
        case 11: target = CosOf(r); break;
        default: break;
    }
}

// The numbered variables as the plain form finds them: the normal set, most of a game's, held at
// hand for the three operands of a command; the spare sets through the store.
class PlainSlots {
public:
    explicit PlainSlots(Game_Variables& variables) : variables_(variables) {
        if (variables.numberedSets.empty()) return;
        std::vector<int32_t>& normal = variables.numberedSets.front();
        normal_ = normal.data();
        normalSize_ = static_cast<uint32_t>(std::min<size_t>(normal.size(), kNumberedSetSize));
    }

    bool IsNormal(int32_t id) const { return static_cast<uint32_t>(id) - kNumberedFirst < normalSize_; }
    // The slot of `id`, a normal variable.
    int32_t* NormalSlot(int32_t id) const { return normal_ + (static_cast<uint32_t>(id) - kNumberedFirst); }

    // The slot of the normal or spare numbered variable `id`; null past its set's end or for any
    // other ID.
    int32_t* Slot(int32_t id) const {
        if (IsNormal(id)) [[likely]]
            return NormalSlot(id);
        return variables_.NumberedSlot(id);
    }

    // An operand that is a constant, a literal below 1,000,000 or a normal variable; false, with
    // nothing read, for every other kind.
    bool NormalOperand(int32_t argument, bool constant, int32_t& value) const {
        if (constant || argument < 1000000) {
            value = argument;
            return true;
        }
        if (!IsNormal(argument)) return false;
        value = *NormalSlot(argument);
        return true;
    }

    // An operand: as NormalOperand, or a spare numbered variable (0 past its set's end, as a
    // general read gives). False for every other kind of ID.
    bool Operand(int32_t argument, bool constant, int32_t& value) const {
        if (NormalOperand(argument, constant, value)) [[likely]]
            return true;
        const int32_t* slot = variables_.NumberedSlot(argument);
        value = slot != nullptr ? *slot : 0;
        return static_cast<uint32_t>(argument) - kNumberedFirst < kNumberedCount;
    }

private:
    Game_Variables& variables_;
    int32_t* normal_ = nullptr;
    uint32_t normalSize_ = 0;
};

// The options the plain form leaves to the general one.
constexpr int32_t kOptionsNotPlain = kOptionReal | kOptionIndirectTarget | kOptionIndirectLeft | kOptionIndirectRight |
                                     kOptionRange;

bool IsLeafArithmetic(int assign, int calc) { return assign <= 3 && calc <= 2; }

// The general arithmetic of the four plain assignments (= += -= *=) and three plain calculations
// (+ - x), most of a game's.
__attribute__((always_inline)) inline int32_t LeafArithmetic(int assign, int calc, int32_t options, int64_t v,
                                                             int64_t a, int64_t b) {
    const int64_t r = ClampValue(calc == 0 ? a + b : calc == 1 ? a - b : a * b);
    const int64_t result = assign == 0 ? r : ClampValue(assign == 1 ? v + r : assign == 2 ? v - r : v * r);
    // Within 32 bits already: no further clamp to them.
    return static_cast<int32_t>((options & kOptionClamp) ? std::clamp<int64_t>(result, -999999, 999999) : result);
}

// The other operators of the plain form, through the general ones. False when nothing is written.
__attribute__((noinline)) bool OtherArithmetic(int assign, int calc, int32_t options, int64_t v, int64_t a, int64_t b,
                                               int32_t& value) {
    int64_t result = 0;
    const int64_t r = CalculateInteger(calc, a, b);
    if (!AssignInteger(assign, v, r, a, b, result)) return false;
    if ((options & kOptionClamp) && assign != kAssignAngle) result = std::clamp<int64_t>(result, -999999, 999999);
    value = ToInt32(result);
    return true;
}

// A plain form's write of `value` into variable `id` at `slot`, with what a general write does
// besides.
__attribute__((always_inline)) inline void WritePlain(int32_t id, int32_t* slot, int32_t value) {
    LogValWatchNumberWrite(id, value);
    *slot = value;
    g_WorldState.currentMap.refreshPages = 1;
}

// The commonest form, where nothing needs a call: leaf arithmetic of normal variables and
// constants into a normal variable, not precompiled, no variable watched on screen. Inline in
// the handler, which so saves no registers on its way; false, with nothing done, otherwise.
__attribute__((always_inline)) inline bool RunLeafOperation(const EventCommand& command) {
    if (!command.extras.JumpTargets().empty() || command.args.size() < 5) [[unlikely]]
        return false;
    const int32_t* args = command.args.data();
    const int32_t options = args[4];
    const int assign = (options >> 8) & 0xF;
    const int calc = (options >> 12) & 0xF;
    if ((options & kOptionsNotPlain) || !IsLeafArithmetic(assign, calc) || g_DebugWindowOpen == 1) [[unlikely]]
        return false;
    Game_Variables& variables = g_InterpreterState.variables;
    const PlainSlots slots(variables);
    int32_t a32, b32;
    if (!slots.IsNormal(args[1]) || !slots.NormalOperand(args[2], options & kOptionLeftConstant, a32) ||
        !slots.NormalOperand(args[3], options & kOptionRightConstant, b32)) [[unlikely]] {
        return false;
    }
    // The general reads leave no map chosen for the next access.
    variables.mapIdOverride = -1;
    int32_t* target = slots.NormalSlot(args[1]);
    WritePlain(args[1], target, LeafArithmetic(assign, calc, options, *target, a32, b32));
    return true;
}

// Most of a game's arithmetic: one integer operation of numbered variables and constants into a
// numbered variable that exists. The general path's arithmetic, with the slots read and written
// straight instead of through the general reads; false (nothing done) for any other form.
bool RunPlainOperation(const EventCommand& command) {
    if (command.args.size() < 5) [[unlikely]]
        return false;
    const int32_t* args = command.args.data();
    const int32_t options = args[4];
    if (options & kOptionsNotPlain) return false;
    Game_Variables& variables = g_InterpreterState.variables;
    const PlainSlots slots(variables);
    int32_t* target = slots.Slot(args[1]);
    int32_t a32, b32;
    if (target == nullptr || !slots.Operand(args[2], options & kOptionLeftConstant, a32) ||
        !slots.Operand(args[3], options & kOptionRightConstant, b32)) [[unlikely]] {
        return false;
    }
    variables.mapIdOverride = -1;
    const int assign = (options >> 8) & 0xF;
    const int calc = (options >> 12) & 0xF;
    int32_t value = 0;
    if (IsLeafArithmetic(assign, calc)) {
        value = LeafArithmetic(assign, calc, options, *target, a32, b32);
    } else if (!OtherArithmetic(assign, calc, options, *target, a32, b32, value)) {
        return true;
    }
    WritePlain(args[1], target, value);
    return true;
}

bool HasPrecompiledForm(const EventCommand& command) {
    const auto jumps = command.extras.JumpTargets();
    const auto p = command.extras.OperandPointers();
    return jumps.size() >= 3 && (jumps[0] == 1 || jumps[0] == 2) && p.size() >= 3 && p[0] != nullptr &&
           p[1] != nullptr && p[2] != nullptr;
}

// Every other form: ranges, indirection, real numbers, texts and database cells. Kept out of line
// so that the plain forms above pay for none of its set-up.
__attribute__((noinline)) void RunGeneralOperation(EventInterpreter& context, const EventCommand& command) {
    int32_t options = CommandArg(command, 4);
    int assign = (options >> 8) & 0xF;
    int calc = (options >> 12) & 0xF;
    bool range = (options & kOptionRange) != 0;
    int32_t count = range ? std::clamp(CommandArg(command, 5), 0, kMaxRangeTargets) : 0;
    int32_t first = CommandArg(command, 1);

    for (int32_t k = 0; k <= count; ++k) {
        int32_t direct;
        if (first == kDatabaseTargetForm) {
            int64_t type = context.ReadValue(CommandArg(command, 5));
            int64_t data = context.ReadValue(CommandArg(command, 6));
            int64_t item = context.ReadValue(CommandArg(command, 7));
            direct = ToInt32(kDatabaseTargetForm + type * 1000000 + data * 100 + item);
        } else {
            direct = static_cast<int32_t>(static_cast<int64_t>(first) + k);
        }
        int32_t target = direct;
        if (options & kOptionIndirectTarget) target = context.ReadValue(direct);

        if (!IsNumericVariableId(target)) {
            if (range) continue;
            RunStringTarget(context, command, target);
            return;
        }

        int64_t v = context.ReadValue(direct);
        if (options & kOptionIndirectTarget) {
            if (v < 1000000) {
                ReportOperationError(L"変数操作エラーD：999999以下の場所に格納しようとしました > %d",
                                     static_cast<int32_t>(v));
                return;
            }
            v = context.ReadValue(target);
        }

        int32_t a32;
        int32_t b32;
        if (!ReadSide(context, CommandArg(command, 2), options & kOptionLeftConstant, options & kOptionIndirectLeft,
                      L"変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d", a32)) {
            return;
        }
        if (!ReadSide(context, CommandArg(command, 3), options & kOptionRightConstant, options & kOptionIndirectRight,
                      L"変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d", b32)) {
            return;
        }
        int64_t a = a32;
        int64_t b = b32;

        int64_t result = 0;
        bool writes;
        if (options & kOptionReal) {
            double r = CalculateReal(calc, a, b);
            writes = AssignReal(assign, v, r, a, b, result);
        } else {
            int64_t r = CalculateInteger(calc, a, b);
            writes = AssignInteger(assign, v, r, a, b, result);
        }
        if (!writes) continue;
        if ((options & kOptionClamp) && assign != kAssignAngle) result = std::clamp<int64_t>(result, -999999, 999999);
        context.SetVariable(target, ToInt32(result));
        g_WorldState.currentMap.refreshPages = 1;
    }
}

// Every form but the leaf one. Out of line, so that the handler's leaf path saves no registers.
__attribute__((noinline)) uint8_t RunOtherOperation(EventInterpreter& context, const EventCommand& command) {
    if (HasPrecompiledForm(command)) {
        RunPrecompiledOperation(command);
    } else if (!RunPlainOperation(command)) {
        RunGeneralOperation(context, command);
    }
    return kCommandContinue;
}

}  // namespace

uint8_t CmdVariableCondition(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const auto jumps = command.extras.JumpTargets();
    const auto p = command.extras.OperandPointers();
    if (jumps.size() >= 11) {
        int n = std::clamp(jumps[1], 0, 4);
        if (p.size() >= 2 * static_cast<size_t>(n)) {
            context.BranchSlot(command.indent) = kBranchDone;
            for (int i = 0; i < n; ++i) {
                if (CompareVariables(jumps[2 + i], *p[2 * i], *p[2 * i + 1])) {
                    context.line = jumps[6 + i];
                    return kCommandContinue;
                }
            }
            context.line = jumps[10];
            return kCommandContinue;
        }
    }
    int n = CommandArg(command, 1) & 0xF;
    int32_t result = 0;
    for (int i = 0; i < n; ++i) {
        int32_t left = context.ReadValue(CommandArg(command, 2 + 3 * i));
        int32_t flags = CommandArg(command, 4 + 3 * i);
        int32_t right = CommandArg(command, 3 + 3 * i);
        if (!(flags & 0x10)) right = context.ReadValue(right);
        if (CompareVariables(flags & 0xF, left, right)) {
            result = i + 1;
            break;
        }
    }
    context.BranchSlot(command.indent) = result;
    return kCommandContinue;
}

uint8_t CmdVariableOperation(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    if (RunLeafOperation(command)) [[likely]]
        return kCommandContinue;
    return RunOtherOperation(context, command);
}
