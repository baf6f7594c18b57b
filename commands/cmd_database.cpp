// The database operation: one cell of a database read into a variable or written from one,
// with the eight calculation operators, plus the count, name and reset forms.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/game_variables.h"
#include "interpreter/text_codes.h"
#include "interpreter/variable_id.h"
#include "commands/command_handlers.h"

namespace {

// The three markers are compared with the raw data and item operands, and which of the two carries
// one picks the form. On a read, -3 in both asks about the type, in the item alone about the data
// row, and in the data alone about the field.
constexpr int32_t kByName = -3;
// As item operand it counts the fields of the type, as data operand alone the rows.
constexpr int32_t kCount = -1;
// Only the write direction tests for this marker; in the data operand it resets all rows of a
// type, in the item operand alone one row.
constexpr int32_t kReset = -2;
// Largest type, data and item numbers a cell ID can carry without spilling into the next digit.
constexpr int32_t kMaxCellType = 99;
// Data is multiplied by 100 in a cell ID and type by 1000000, so data 10000 would give the same
// number as data 0 of the next type.
constexpr int32_t kMaxCellData = 9999;
constexpr int32_t kMaxCellItem = 99;

// One decoded command. It is filled by position in CmdDatabaseOperation, so the order of the first
// eight fields must match the initializer there. It holds references and must not outlive the
// context or the command.
struct Operation {
    EventInterpreter& context;
    const EventCommand& command;
    // On a write, 0 takes operand 5 as the source, 1 takes the ID that operand 5 reads as, and 2
    // takes the command's own text. On a read, 1 makes operand 5 name the destination indirectly,
    // and other values use it directly.
    int form;
    // Numbers accept 0 to 7; texts accept only 0 to replace and 1 to append.
    int op;
    int database;   // 0 variable, 1 system, 2 user (name maps and reads)
    int direction;  // 0 write, 1 read
    // The operands as stored in the command, kept beside the read values because the markers -1,
    // -2 and -3 are recognised here.
    int32_t rawData;
    int32_t rawItem;
    // The read values of the operands. ResolveNames overwrites each one whose name flag is set.
    int32_t type = 0;
    int32_t data = 0;
    int32_t item = 0;
};

// Calculation operators on numbers: 32-bit arithmetic that wraps; false for codes 8-15.
bool Calculate(int op, int32_t current, int32_t value, int32_t& result) {
    // When the code is unknown, result is left untouched and false is returned, so callers skip
    // the store and the target keeps its value.
    switch (op) {
        case 0: result = value; return true;
        case 1: result = WrapAdd(current, value); return true;
        case 2: result = WrapSub(current, value); return true;
        case 3: result = WrapMul(current, value); return true;
        // A zero divisor is replaced by 1: 7 divided by 0 stays 7, and the remainder below becomes
        // 0.
        case 4: result = WrapDiv(current, value == 0 ? 1 : value); return true;
        case 5: result = WrapMod(current, value == 0 ? 1 : value); return true;
        case 6: result = current > value ? current : value; return true;
        case 7: result = current < value ? current : value; return true;
        default: return false;
    }
}

// Packs the three numbers into decimal digits: type 3, data 12, item 5 gives base + 3001205.
// Nothing is checked here, so Read and Write call IndicesValid first.
int32_t CellId(int32_t base, int32_t type, int32_t data, int32_t item) {
    return base + type * 1000000 + data * 100 + item;
}

// Type, data and item that a cell ID can address; anything larger would land on another cell.
bool Addressable(const Operation& o) {
    // Only the upper limits are tested; negative numbers pass and have to be rejected before this
    // call.
    return o.type <= kMaxCellType && o.data <= kMaxCellData && o.item <= kMaxCellItem;
}

// Bits 16-18: type, data and item given by name. A name that is not found is reported.
bool ResolveNames(Operation& o) {
    const int32_t options = CommandArg(o.command, 4);
    // The names sit in texts 1 to 3. With fewer than four texts the name flags are ignored and the
    // numbers read from the operands stand.
    if (o.command.texts.size() < 4) return true;
    // There are three sets of name maps, so a database code above 2 must not be used as an index;
    // every name is then reported as not found.
    const bool known = o.database >= 0 && o.database <= 2;
    // The type has to be settled first, because the data and item names below are looked up in the
    // maps of that type.
    if (options & 0x10000) {
        const std::string name(o.command.texts[1]);
        bool found = false;
        if (known) {
            auto entry = g_DatabaseTypeNameMaps[o.database].find(name);
            found = entry != g_DatabaseTypeNameMaps[o.database].end();
            if (found) o.type = entry->second;
        }
        if (!found) {
            ShowErrorBox(true, TranslateMessageUtf8(L"【DB操作】 以下のタイプ名は存在しません"),
                         DescribeExecutionPoint(), name);
            return false;
        }
    }
    // Leaves result unchanged on failure. The type may come straight from a variable, so it is
    // checked against both ends of the map list before indexing.
    auto lookUpInType = [&](const std::array<std::vector<DatabaseNameMap>, 3>& maps, const std::string& name,
                            int32_t& result) {
        if (!known || o.type < 0 || static_cast<size_t>(o.type) >= maps[o.database].size()) return false;
        const DatabaseNameMap& map = maps[o.database][o.type];
        auto found = map.find(name);
        if (found == map.end()) return false;
        result = found->second;
        return true;
    };
    if (options & 0x20000) {
        const std::string name(o.command.texts[2]);
        if (!lookUpInType(g_DatabaseDataNameMaps, name, o.data)) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(L"【DB操作】 タイプ%d  には以下のデータ名は存在しません"),
                                      o.type),
                         DescribeExecutionPoint(), name);
            return false;
        }
    }
    if (options & 0x40000) {
        const std::string name(o.command.texts[3]);
        if (!lookUpInType(g_DatabaseFieldNameMaps, name, o.item)) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(
                                          L"【DB操作】 タイプ%d データ%d には以下の項目名は存在しません"),
                                      o.type, o.data),
                         DescribeExecutionPoint(), name);
            return false;
        }
    }
    return true;
}

// Negative type, data or item: each is reported; false when any was. `writing` chooses the
// lines of the write form.
bool IndicesValid(const Operation& o, bool writing) {
    // A bad type does not end the checks, so one command can report type, data and item in turn.
    bool valid = true;
    if (o.type < 0) {
        if (writing) {
            ShowErrorBox(true, TranslateMessageUtf8(L"DB操作：タイプ番号がマイナスです！"), IntToTextRing(o.type),
                         DescribeExecutionPoint());
        } else {
            ShowErrorBox(true, TranslateMessageUtf8(L"DB操作：タイプ番号がマイナスです！"), DescribeExecutionPoint(),
                         "");
        }
        valid = false;
    }
    if (o.data < 0) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(L"DB操作：データ番号がマイナスです！ => データ %d"), o.data),
                     DescribeExecutionPoint(), "");
        valid = false;
    }
    if (o.item < 0) {
        if (writing) {
            ShowErrorBox(true, TranslateMessageUtf8(L"DB操作：内容番号がマイナスです！"), IntToTextRing(o.item),
                         DescribeExecutionPoint());
        } else {
            ShowErrorBox(true, TranslateMessageUtf8(L"DB操作：内容番号がマイナスです！"), DescribeExecutionPoint(), "");
        }
        return false;
    }
    // Negative numbers must be out before the size check, which would let them through.
    if (!valid) return false;
    // A number beyond what a cell ID holds would address another cell: the run loop reports it
    // as a read outside the database.
    if (!Addressable(o)) {
        g_DataState.databaseOutOfRangeFlag = 1;
        return false;
    }
    return true;
}

// Whole-type or single-row reset of the variable database.
void ResetRows(Operation& o) {
    const int32_t t = o.type;
    // This tests the read value, not the raw operand: if only the item is -2 but the data operand
    // reads as -2, the whole type is still reset.
    if (o.context.ReadValue(o.rawData) == kReset) {
        // The type must exist both in the recorded row counts and in the live database, since both
        // are indexed with it below.
        const bool stored = t >= 0 && static_cast<size_t>(t) < g_VariableDbRowCounts.size();
        if (!stored || static_cast<size_t>(t) >= g_DataState.variableDatabase.types.size()) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(L"DB初期化:初期化しようとしたタイプ番号%dがありません"), t),
                         DescribeExecutionPoint(), "");
            return;
        }
        // A type with fewer live rows than recorded is extended first. With 3 live and 5 recorded,
        // 5 are requested; with 8 live, all 8 are reset, because the count is taken again
        // afterwards.
        if (g_DataState.variableDatabase.CountRows(t) < g_VariableDbRowCounts[t])
            g_DataState.variableDatabase.EnsureRows(t, g_VariableDbRowCounts[t]);
        const int32_t rows = g_DataState.variableDatabase.CountRows(t);
        for (int32_t d = 0; d < rows; ++d) ResetVariableDbRow(t, d);
        return;
    }
    if (o.context.ReadValue(o.rawItem) == kReset) ResetVariableDbRow(t, o.data);
}

void Write(Operation& o) {
    // The reset forms leave before IndicesValid, which would report their negative operands as
    // errors.
    if (o.rawData == kReset || o.rawItem == kReset) {
        ResetRows(o);
        return;
    }
    if (!IndicesValid(o, true)) return;
    EventInterpreter& context = o.context;
    const int32_t source = CommandArg(o.command, 5);
    // Writes always go to the variable database; the database code only chose the name maps.
    const int32_t id = CellId(kVariableDbBase, o.type, o.data, o.item);
    // The kind of the cell, not of the source, decides between number and text handling, and a
    // source of the other kind is reported and nothing is stored.
    if (IsNumericVariableId(id)) {
        int32_t value = 0;
        if (o.form == 0) {
            if (!IsNumericVariableId(source)) {
                ShowErrorBox(true,
                             TranslateMessageUtf8(L"DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました"),
                             DescribeExecutionPoint(), "");
                return;
            }
            value = context.ReadValue(source);
        } else if (o.form == 1) {
            // One step of indirection: if the operand reads as 2000010, the value stored is the
            // one read from ID 2000010.
            const int32_t named = context.ReadValue(source);
            if (!IsNumericVariableId(named)) {
                ShowErrorBox(true,
                             TranslateMessageUtf8(
                                 L"DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"),
                             FormatString(TranslateMessageUtf8(L"代入先 %d"), id), DescribeExecutionPoint());
                return;
            }
            value = context.ReadValue(named);
        } else if (o.form == 2) {
            ShowErrorBox(true,
                         TranslateMessageUtf8(L"DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました"),
                         DescribeExecutionPoint(), "");
            return;
        } else {
            return;
        }
        int32_t result = 0;
        // The cell is read, combined and stored back: 10 with operator 2 and value 3 becomes 7.
        if (Calculate(o.op, context.ReadValue(id), value, result)) context.SetVariable(id, result);
        return;
    }

    std::string text;
    if (o.form == 0) {
        if (IsNumericVariableId(source)) {
            ShowErrorBox(true,
                         TranslateMessageUtf8(L"DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました"),
                         DescribeExecutionPoint(), IntToTextRing(id));
            return;
        }
        text = context.ReadString(source);
    } else if (o.form == 1) {
        const int32_t named = context.ReadValue(source);
        if (IsNumericVariableId(named)) {
            ShowErrorBox(true,
                         TranslateMessageUtf8(L"DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました"),
                         DescribeExecutionPoint(), "");
            return;
        }
        text = context.ReadString(named);
    } else if (o.form == 2) {
        // Only the command's own text has its codes expanded; strings taken from a source ID are
        // stored as read.
        text = ExpandTextCodes(context, std::string(o.command.Text(0)));
    } else {
        return;
    }
    if (o.op == 0) {
        context.SetString(id, text);
    } else if (o.op == 1) {
        context.SetString(id, context.ReadString(id) + text);
    }
}

// Reading: where the result goes and what it is combined with.
struct Destination {
    // The ID to store into, with any indirection of form 1 already followed.
    int32_t id = 0;
    // Stays 0 for a text destination; BringText reads the present text itself when it appends.
    int32_t current = 0;
};

void BringNumber(Operation& o, const Destination& to, int32_t value) {
    int32_t result = 0;
    if (Calculate(o.op, to.current, value, result)) o.context.SetVariable(to.id, result);
}

void BringText(Operation& o, const Destination& to, const std::string& text) {
    EventInterpreter& context = o.context;
    // Only the incoming text is expanded; when appending, the text already in the destination is
    // kept as it stands.
    std::string expanded = ExpandTextCodes(context, text);
    if (o.op == 0) {
        context.SetString(to.id, expanded);
    } else if (o.op == 1) {
        context.SetString(to.id, context.ReadString(to.id) + expanded);
    }
}

// A number query result: only into a number.
void BringQueriedNumber(Operation& o, const Destination& to, int32_t value) {
    if (!IsNumericVariableId(to.id)) {
        ShowErrorBox(true, TranslateMessageUtf8(L"DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"),
                     DescribeExecutionPoint(), "");
        return;
    }
    BringNumber(o, to, value);
}

// A name query result: only into a text.
void BringQueriedName(Operation& o, const Destination& to, const std::string& name, const wchar_t* error) {
    if (IsNumericVariableId(to.id)) {
        // The message passed as error must hold one %d, which receives the destination ID.
        ShowErrorBox(true, FormatString(TranslateMessageUtf8(error), to.id), DescribeExecutionPoint(), "");
        return;
    }
    BringText(o, to, name);
}

// "\d[n]" in a field name numbers the item: it becomes n + the item number.
std::string NumberFieldName(const std::string& name, int32_t item) {
    // With item 4, "Slot\d[1]" becomes "Slot5". Several codes in one name are replaced from left
    // to right, and an unclosed one keeps its bracket: "HP\d[3" gives "HP[3".
    std::string result;
    size_t position = 0;
    for (;;) {
        size_t code = name.find("\\d[", position);
        if (code == std::string::npos) break;
        result.append(name, position, code - position);
        size_t close = name.find(']', code + 3);
        if (close == std::string::npos) {
            // Without its closing bracket the code loses its first two characters.
            position = code + 2;
            continue;
        }
        int64_t n = ReadLeadingNumber(name.substr(code + 3, close - code - 3));
        // The number is widened to 64 bits before the item is added, so the sum does not wrap at
        // the 32-bit limit.
        result += std::to_string(n + item);
        position = close + 1;
    }
    result.append(name, position, std::string::npos);
    return result;
}

// The default stands for database 2; Read has already left for codes without a database.
int32_t CellBaseOf(int database) {
    switch (database) {
        case 0: return kVariableDbBase;
        case 1: return kSystemDbBase;
        default: return kUserDbBase;
    }
}

void Read(Operation& o) {
    EventInterpreter& context = o.context;
    // Database codes 3-15 name no database: nothing is read.
    Database* db = DatabaseByNumber(o.database);
    if (db == nullptr) return;
    const int32_t source = CommandArg(o.command, 5);
    const int32_t options = CommandArg(o.command, 4);
    Destination to;
    // In form 1 the operand holds the ID of the destination rather than being it.
    to.id = o.form == 1 ? context.ReadValue(source) : source;
    // The current value is what the number operators combine with. A text destination has none:
    // reading a string variable as a number would report it as misused.
    if (IsNumericVariableId(to.id)) {
        to.current = context.ReadValue(source);
        // The first read gave the destination's ID in form 1, so a second one is needed to reach
        // its value.
        if (o.form == 1) to.current = context.ReadValue(to.current);
    }

    // The test for both markers must come first, since each of the two single tests below would
    // also match it.
    if (o.rawData == kByName && o.rawItem == kByName) {
        // The flag means the name was given and ResolveNames has turned it into a number, so the
        // number is the answer; without it the number was given and the name is the answer. The
        // data and item queries work the same way.
        if (options & 0x10000) {
            BringQueriedNumber(o, to, o.type);
        } else {
            BringQueriedName(o, to, db->GetTypeName(context.ReadValue(CommandArg(o.command, 1))),
                             L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)");
        }
        return;
    }
    if (o.rawItem == kByName) {
        if (options & 0x20000) {
            BringQueriedNumber(o, to, o.data);
        } else {
            BringQueriedName(o, to, db->GetDataName(o.type, o.data, 0),
                             L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (データ名を%dに)");
        }
        return;
    }
    if (o.rawData == kByName) {
        if (options & 0x40000) {
            BringQueriedNumber(o, to, o.item);
        } else {
            BringQueriedName(o, to, NumberFieldName(db->GetFieldName(o.type, o.item), context.ReadValue(o.rawItem)),
                             L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (項目名を%dに)");
        }
        return;
    }
    if (o.rawData == kCount || o.rawItem == kCount) {
        int32_t count = 0;
        // If both operands are -1, the fields are counted, not the rows.
        if (o.rawItem == kCount) {
            count = db->CountFields(o.type);
        } else {
            count = db->CountRows(o.type);
            if (count == -1) {
                // Indexed by the database code, which is in range because Read stopped earlier
                // when no database matched.
                static const wchar_t* const kNames[3] = {L"可変DB タイプ%d", L"ｼｽﾃﾑDB タイプ%d", L"ユーザDB タイプ%d"};
                ShowErrorBox(true, TranslateMessageUtf8(L"DB読込 ERROR：読み込もうとしたタイプ番号が存在しません "),
                             FormatString(TranslateMessageUtf8(kNames[o.database]), o.type), DescribeExecutionPoint());
                return;
            }
            // The system database's sound types carry ten spare rows the game never sees.
            if (o.database == 1 && o.type >= 1 && o.type <= 3) count -= 10;
        }
        // A count goes through the operator too: with operator 1, a destination holding 5 and a
        // count of 12 end up as 17.
        BringNumber(o, to, count);
        return;
    }

    // Must follow the query forms, whose negative markers would be reported here as bad numbers.
    if (!IndicesValid(o, false)) return;
    const int32_t id = CellId(CellBaseOf(o.database), o.type, o.data, o.item);
    if (!IsNumericVariableId(id)) {
        if (IsNumericVariableId(to.id)) {
            ShowErrorBox(
                true,
                FormatString(TranslateMessageUtf8(
                                 L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (%dを%dに)"),
                             id, to.id),
                DescribeExecutionPoint(), "");
            return;
        }
        // The destination is known to be a text here, so string cells go only into strings and,
        // below, number cells only into numbers.
        BringText(o, to, context.ReadString(id));
        return;
    }
    if (!IsNumericVariableId(to.id)) {
        ShowErrorBox(true, TranslateMessageUtf8(L"DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました"),
                     FormatString(TranslateMessageUtf8(L"代入先 %d 代入元 %d"), to.id, id), DescribeExecutionPoint());
        return;
    }
    BringNumber(o, to, context.ReadValue(id));
}

}  // namespace

uint8_t CmdDatabaseOperation(EventInterpreter& context) {
    // Every path returns kCommandContinue, also after a reported error.
    if (context.currentCommand == nullptr) return kCommandContinue;
    const EventCommand& command = *context.currentCommand;
    const int32_t options = CommandArg(command, 4);
    // Operand 4 packs four fields of four bits, with the name flags above them. 0x1210 means form
    // 0, operator 1, database 2, direction 1: a cell of the user database is read and added to the
    // destination.
    Operation o{context,
                command,
                options & 0xF,
                (options >> 4) & 0xF,
                (options >> 8) & 0xF,
                (options >> 12) & 0xF,
                CommandArg(command, 2),
                CommandArg(command, 3)};
    // Directions 2 to 15 do nothing, and leave before any operand is read.
    if (o.direction > 1) return kCommandContinue;
    o.type = context.ReadValue(CommandArg(command, 1));
    o.data = context.ReadValue(o.rawData);
    o.item = context.ReadValue(o.rawItem);
    // Runs after the operands are read, so that a found name replaces the number; a missing name
    // ends the command before anything is stored.
    if (!ResolveNames(o)) return kCommandContinue;
    if (o.direction == 0) {
        Write(o);
    } else {
        Read(o);
    }
    return kCommandContinue;
}
