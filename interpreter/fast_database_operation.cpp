// The precompiled database operation: one numeric cell of a known type and item, read or
// written with plain 32-bit arithmetic.
#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/string_utils.h"
#include "data/database.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/flow_control.h"

namespace {

// Rows a fast write may add at once: a data number read from a variable must not make the
// table allocate without bound.
constexpr int32_t kMaxFastRows = 100000;

// Null when the type, row or slot is out of range. The pointer goes into the live table, so it
// must not be kept across a change of the table's size.
int32_t* CellOf(Database& db, int32_t type, int32_t data, int32_t slot) {
    if (type < 0 || static_cast<size_t>(type) >= db.types.size()) return nullptr;
    DatabaseTypeTable& table = db.types[type];
    if (data < 0 || static_cast<size_t>(data) >= table.rows.size()) return nullptr;
    std::vector<int32_t>& numbers = table.rows[data].numbers;
    if (slot < 0 || static_cast<size_t>(slot) >= numbers.size()) return nullptr;
    return &numbers[slot];
}

// A zero divisor leaves the target as it was for 4 but sets it to 1 for 5. 6 keeps the larger and
// 7 the smaller of the two; an unknown operator changes nothing.
void Apply(int op, int32_t& target, int32_t value) {
    switch (op) {
        case 0: target = value; break;
        case 1: target = WrapAdd(target, value); break;
        case 2: target = WrapSub(target, value); break;
        case 3: target = WrapMul(target, value); break;
        case 4:
            if (value != 0) target = WrapDiv(target, value);
            break;
        case 5: target = value == 0 ? 1 : WrapMod(target, value); break;
        case 6: target = target > value ? target : value; break;
        case 7: target = target < value ? target : value; break;
        default: break;
    }
}

}  // namespace

// Codes 250100 (cell op= value) and 250101 (variable op= cell).
uint8_t RunFastDatabaseOperation(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const auto jumps = command.extras.JumpTargets();
    const auto p = command.extras.OperandPointers();
    // The jump list also carries the fixed parts of the operation: the slot at 1, the operator at
    // 2, the row mark at 4 and the database number at 5.
    if (jumps.size() < 6 || p.size() < 4 || p[1] == nullptr || p[2] == nullptr || p[3] == nullptr) {
        return kCommandContinue;
    }
    Database* db = DatabaseByNumber(jumps[5]);
    if (db == nullptr) return kCommandContinue;
    int32_t type = CommandArg(command, 1);
    int32_t slot = jumps[1];
    int op = jumps[2];
    bool rowKnown = jumps[4] == 1;
    int32_t data = *p[1];
    if (data < 0) {
        ShowErrorBox(true, FormatString(TranslateMessageUtf8(L"DB操作：データ番号がマイナスです！ => データ %d"), data),
                     DescribeExecutionPoint(), "");
        return kCommandContinue;
    }
    int32_t* cell = CellOf(*db, type, data, slot);
    if (command.args[0] == kFastDatabaseWrite) {
        // Only a write may grow the table, and not for a row marked as known. Data number 99999
        // can still ask for 100000 rows; a write to a missing row 100000 is dropped.
        if (cell == nullptr && !rowKnown && data < kMaxFastRows) {
            db->EnsureRows(type, data + 1);
            // Looked up again because the row may exist now; a slot the row lacks still gives
            // null, and the write is skipped.
            cell = CellOf(*db, type, data, slot);
        }
        if (cell != nullptr) Apply(op, *cell, *p[2]);
        return kCommandContinue;
    }
    // A missing cell is no error for a read: the value behind p[3] takes its place, and no row is
    // added.
    int32_t source = cell != nullptr ? *cell : *p[3];
    // p[2] is the value in a write but the target here: with operator 1, a variable of 5 and a
    // cell of 3 give 8.
    Apply(op, *p[2], source);
    return kCommandContinue;
}
