// String condition: up to 15 tests on strings; the number of the first that holds (0 for none)
// selects the case block at the command's indent.
#include <string>

#include "core/string_utils.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/text_codes.h"
#include "commands/command_handlers.h"

namespace {

// Comparison codes above 3 never hold, so such a test is passed over and the next one is tried.
bool Holds(int comparison, const std::string& left, const std::string& right) {
    switch (comparison) {
        case 0: return left == right;
        case 1: return left != right;
        case 2: return FindSubstring(left, right, 0) >= 0;
        // Only a first match at position 0 counts, so "abc" passes for "ab" but not for "bc".
        case 3: return FindSubstring(left, right, 0) == 0;
        default: return false;
    }
}

}  // namespace

uint8_t CmdStringCondition(EventInterpreter& context) {
    if (!context.currentCommand) return kCommandContinue;
    const EventCommand& command = *context.currentCommand;
    const int count = CommandArg(command, 1) & 0xF;
    int32_t result = 0;
    for (int i = 0; i < count; ++i) {
        // One word packs a test: 0x2100000A compares by code 2, takes the right side from a
        // variable and the left from ID 10.
        const uint32_t condition = static_cast<uint32_t>(CommandArg(command, 2 + i));
        const std::string left = context.ReadString(static_cast<int32_t>(condition & 0xFFFFFF));
        std::string right;
        if (((condition >> 24) & 0xF) == 0) {
            right = command.Text(static_cast<size_t>(i));
        } else {
            // These IDs follow all condition words: with count 3, the test at i = 1 reads argument
            // 6.
            right = context.ReadString(CommandArg(command, 2 + count + i));
        }
        // Codes are expanded on the right side only; the left is compared as ReadString returns
        // it.
        right = ExpandTextCodes(context, right);
        if (Holds(static_cast<int>(condition >> 28), left, right)) {
            result = i + 1;
            break;
        }
    }
    // Written even when nothing held, so no earlier result stays in the slot.
    context.BranchSlot(command.indent) = result;
    return kCommandContinue;
}
