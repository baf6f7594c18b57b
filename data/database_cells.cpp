// Cell access and row editing of the databases: reads report a bad address and give a safe
// value, writes check only the field's kind, and row growth gives new rows their defaults.
#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"

namespace {

// Addresses every cell by type t, row d and field f, and turns f into an index of the row's number
// or text vector through the field's slot kind. A read of a type, row or field outside the tables
// shows an error box and sets databaseOutOfRangeFlag in g_DataState, except for a missing row of
// the variable database; a refused write only returns false. Growth and insertion first size the
// cells of the rows and then store the number defaults through WriteNumber, which refuses a cell
// that does not exist yet.
constexpr int kMaxVariableDbRows = 10000;
constexpr int kMaxNameDepth = 50;

std::string DatabaseName(int kind) {
    switch (kind) {
        case 0: return TranslateMessageUtf8(L"ユーザDB");
        case 1: return TranslateMessageUtf8(L"可変DB");
        case 2: return TranslateMessageUtf8(L"システムDB");
        default: return "Error DB";
    }
}

// Field number and cell index differ when a type mixes classes: with slot kinds {1000, 2000,
// 1001}, field 2 is numbers[1] and field 1 is strings[0].
bool IsNumberSlot(int32_t slotKind) { return slotKind >= 1000 && slotKind <= 1999; }
bool IsTextSlot(int32_t slotKind) { return slotKind >= 2000 && slotKind <= 2999; }

// Also checks derived indices such as slot - 1000, which can lie past the end of a short row. An
// empty list has no valid index.
template <typename List>
bool InRange(const List& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// Needs no value table, so ReadNumber can use it for a row that does not exist. A type without a
// definition, or a definition with too few defaults, gives 0.
int32_t FieldDefault(const std::vector<DatabaseTypeDef>& defs, int t, int f) {
    if (!InRange(defs, t) || !InRange(defs[t].fieldDefaults, f)) return 0;
    return defs[t].fieldDefaults[f];
}

// The three report helpers only show the message; the reading method sets databaseOutOfRangeFlag
// itself afterwards.
void ReportMissingType(const std::string& dbName, int t) {
    ShowErrorBox(true,
                 FormatString(TranslateMessageUtf8(L"【%s】エラー：存在しないタイプ番号 %d を読みに行っています"),
                              dbName.c_str(), t),
                 DescribeExecutionPoint(), "");
}

void ReportMissingRow(const std::string& dbName, int t, int d) {
    ShowErrorBox(true,
                 FormatString(TranslateMessageUtf8(
                                  L"【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています"),
                              dbName.c_str(), t, d),
                 DescribeExecutionPoint(), "");
}

// fieldCount is the number of fields, not the highest one: a type with 5 fields is shown as Max5
// and accepts fields 0 to 4.
void ReportMissingField(const std::string& dbName, int t, int d, int f, int fieldCount) {
    ShowErrorBox(true, TranslateMessageUtf8(L"エラー：存在しない内容番号を読みに行っています"),
                 FormatString(TranslateMessageUtf8(L"【%s】タイプ %d データ番号%d 項目%d(Max%d種)"), dbName.c_str(), t,
                              d, f, fieldCount),
                 DescribeExecutionPoint());
}

// Gives every row of the table exactly as many numbers and texts as its slot kinds call for.
void SizeRowCells(DatabaseTypeTable& table) {
    size_t numbers = static_cast<size_t>(table.CountNumberFields());
    size_t texts = static_cast<size_t>(table.CountTextFields());
    for (DatabaseRow& row : table.rows) {
        // Existing values survive the resize, so this may run over rows already in use. A new
        // DatabaseRow starts with no numbers and one empty text, which rarely fits its type.
        row.numbers.resize(numbers, 0);
        row.strings.resize(texts);
    }
}

}  // namespace

// True only for a variable database without any type. The accessors ask this first and return at
// once, so one failed access does not also report a missing type.
bool Database::ReportMissingVariableDb() {
    if (kind != 1 || !types.empty()) return false;
    ShowErrorBox(true, TranslateMessageUtf8(L"【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！"),
                 TranslateMessageUtf8(
                     L"※Tips:「セーブデータへの書き込み」機能で無から作成したセーブデータには可変DBが保存されません"),
                 DescribeExecutionPoint());
    g_DataState.databaseOutOfRangeFlag = 1;
    return true;
}

// -1 tells a missing type from one with no rows, so a caller that does arithmetic with the count
// must handle it. CountFields gives 0 in both cases.
int32_t Database::CountRows(int t) const {
    if (!InRange(types, t)) return -1;
    return static_cast<int32_t>(types[t].rows.size());
}

int32_t Database::CountFields(int t) const {
    if (!InRange(types, t)) return 0;
    return static_cast<int32_t>(types[t].slotKinds.size());
}

// Shows no message and leaves the out-of-range flag alone; the caller must test for null. The
// pointer leads into the row's own vector, so resizing the rows or their cells can invalidate it.
int32_t* Database::GetNumberCellPointer(int t, int d, int f) {
    if (!InRange(types, t)) return nullptr;
    DatabaseTypeTable& table = types[t];
    if (!InRange(table.rows, d) || !InRange(table.slotKinds, f)) return nullptr;
    int32_t slot = table.slotKinds[f];
    if (!IsNumberSlot(slot)) return nullptr;
    std::vector<int32_t>& numbers = table.rows[d].numbers;
    if (!InRange(numbers, slot - 1000)) return nullptr;
    return &numbers[slot - 1000];
}

int32_t Database::ReadNumber(int t, int d, int f) {
    if (ReportMissingVariableDb()) return 0;
    if (!InRange(types, t)) {
        ReportMissingType(DatabaseName(kind), t);
        g_DataState.databaseOutOfRangeFlag = 1;
        return 0;
    }
    const DatabaseTypeTable& table = types[t];
    if (!InRange(table.rows, d)) {
        // The variable database gives a missing row its defaults without a report.
        if (kind != 1) {
            ReportMissingRow(DatabaseName(kind), t, d);
            g_DataState.databaseOutOfRangeFlag = 1;
        }
        // Reached by all three kinds, after the report for user and system. With 5 rows and a
        // default of 30 for the field, reading row 7 gives 30. The field is not checked against
        // the slot kinds here, and one without a default gives 0.
        return FieldDefault(typeDefs, t, f);
    }
    if (!InRange(table.slotKinds, f)) {
        ReportMissingField(DatabaseName(kind), t, d, f, static_cast<int>(table.slotKinds.size()));
        g_DataState.databaseOutOfRangeFlag = 1;
        return 0;
    }
    int32_t slot = table.slotKinds[f];
    // Reading a text field as a number is no reported error: it gives 0 and leaves the flag as it
    // is.
    if (!IsNumberSlot(slot)) return 0;
    const std::vector<int32_t>& numbers = table.rows[d].numbers;
    return InRange(numbers, slot - 1000) ? numbers[slot - 1000] : 0;
}

// The destination is assigned only when a stored text is found. On every error, and for the empty
// text of a missing variable row, it keeps its old content, so the return value is what tells the
// outcome.
std::string Database::ReadString(int t, int d, int f, std::string* destination) {
    static const std::string kError = "<<ERROR>>";
    if (ReportMissingVariableDb()) return kError;
    if (!InRange(types, t)) {
        ReportMissingType(DatabaseName(kind), t);
        g_DataState.databaseOutOfRangeFlag = 1;
        return kError;
    }
    const DatabaseTypeTable& table = types[t];
    if (!InRange(table.rows, d)) {
        if (kind == 1) {
            // As in ReadNumber, a missing row of the variable database is not reported. The slot
            // kind still decides the result: empty for a text field, the error text for a number
            // field or a field that does not exist.
            bool textField = InRange(table.slotKinds, f) && IsTextSlot(table.slotKinds[f]);
            return textField ? std::string() : kError;
        }
        ReportMissingRow(DatabaseName(kind), t, d);
        g_DataState.databaseOutOfRangeFlag = 1;
        return kError;
    }
    if (!InRange(table.slotKinds, f)) {
        ReportMissingField(DatabaseName(kind), t, d, f, static_cast<int>(table.slotKinds.size()));
        g_DataState.databaseOutOfRangeFlag = 1;
        return kError;
    }
    int32_t slot = table.slotKinds[f];
    const std::vector<std::string>& strings = table.rows[d].strings;
    if (!IsTextSlot(slot) || !InRange(strings, slot - 2000)) return kError;
    if (destination) *destination = strings[slot - 2000];
    return strings[slot - 2000];
}

bool Database::WriteNumber(int t, int d, int f, int32_t value) {
    // True here does not mean that the value was stored: the missing database has been reported
    // and the flag set. False is left for an address or field class that is refused without a
    // message.
    if (ReportMissingVariableDb()) return true;
    // Callers grow the rows first; an address outside storage is refused, not written.
    if (!InRange(types, t)) return false;
    DatabaseTypeTable& table = types[t];
    if (!InRange(table.rows, d) || !InRange(table.slotKinds, f)) return false;
    int32_t slot = table.slotKinds[f];
    if (!IsNumberSlot(slot)) return false;
    std::vector<int32_t>& numbers = table.rows[d].numbers;
    if (!InRange(numbers, slot - 1000)) return false;
    numbers[slot - 1000] = value;
    return true;
}

bool Database::WriteString(int t, int d, int f, const std::string& text) {
    if (ReportMissingVariableDb()) return true;
    if (!InRange(types, t)) return false;
    DatabaseTypeTable& table = types[t];
    if (!InRange(table.rows, d) || !InRange(table.slotKinds, f)) return false;
    int32_t slot = table.slotKinds[f];
    // A number field is refused, not converted, so the text never reaches a cell of the other
    // class.
    if (!IsTextSlot(slot)) return false;
    std::vector<std::string>& strings = table.rows[d].strings;
    if (!InRange(strings, slot - 2000)) return false;
    strings[slot - 2000] = text;
    return true;
}

std::string Database::GetTypeName(int t) const {
    if (!InRange(typeDefs, t)) return TranslateMessageUtf8(L"×NoData");
    return typeDefs[t].typeName;
}

std::string Database::GetFieldName(int t, int f) const {
    if (!InRange(typeDefs, t) || !InRange(typeDefs[t].fieldNames, f)) return TranslateMessageUtf8(L"×NoData");
    return typeDefs[t].fieldNames[f];
}

std::string Database::GetDataName(int t, int d, int depth) const {
    // Callers start at depth 0 and each hop to another type adds 1. Two types that take their
    // names from each other would recurse without end; this stops them once the depth reaches 51.
    if (depth > kMaxNameDepth) return TranslateMessageUtf8(L"×LoopError");
    // The row is checked against this type's own name list before the source is looked at, so a
    // row beyond that list has no name even if the source type could supply one.
    if (!InRange(typeDefs, t) || !InRange(typeDefs[t].dataNames, d)) return TranslateMessageUtf8(L"×NoData");
    // A definition without a value table names its rows itself, as a new table does.
    int32_t source = InRange(types, t) ? types[t].dataNameSource : 0;
    if (source == 0) return typeDefs[t].dataNames[d];
    if (source == 1) {
        if (!InRange(types, t) || !InRange(types[t].rows, d)) return std::string();
        const std::vector<std::string>& strings = types[t].rows[d].strings;
        return strings.empty() ? std::string() : strings[0];
    }
    if (source == 2) {
        // Skips back over a run of types that all refer to their predecessor. If types 4 and 5
        // have source 2 and type 3 has source 0, a name of type 5 comes from type 3 in one hop.
        int u = t - 1;
        while (u >= 0 && InRange(types, u) && types[u].dataNameSource == 2) --u;
        if (u < 0 || !InRange(typeDefs, u) || !InRange(typeDefs[u].dataNames, d)) {
            return TranslateMessageUtf8(L"×NoData");
        }
        return GetDataName(u, d, depth + 1);
    }
    const Database* target = nullptr;
    if (source >= 10000 && source <= 19999) target = systemDb;
    else if (source >= 20000 && source <= 29999) target = userDb;
    else if (source >= 30000 && source <= 39999) target = variableDb;
    // Covers a source outside the known ranges and also links that ConnectDatabases has not set
    // yet; both give an empty name.
    if (!target) return std::string();
    // The last four digits are the type number: 20003 means type 3 of the user database.
    int e = source % 10000;
    // A target with the same source value refers to itself, which is caught here without running
    // up to the depth limit.
    if (!InRange(target->typeDefs, e) || !InRange(target->typeDefs[e].dataNames, d) ||
        (InRange(target->types, e) && target->types[e].dataNameSource == source)) {
        return TranslateMessageUtf8(L"×NoData");
    }
    return target->GetDataName(e, d, depth + 1);
}

void Database::EnsureRows(int t, int n) {
    if (!InRange(types, t)) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(
                                      L"このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい"),
                                  t),
                     DescribeExecutionPoint(), "");
        return;
    }
    // A negative count changes nothing, while 0 is valid and removes all rows.
    if (n < 0) return;
    DatabaseTypeTable& table = types[t];
    DatabaseTypeDef* def = InRange(typeDefs, t) ? &typeDefs[t] : nullptr;
    int r = static_cast<int>(table.rows.size());
    // Names grow by the number of added rows. In the other branch, which also takes n equal to r,
    // they are set to exactly n.
    if (r < n) {
        table.rows.resize(static_cast<size_t>(n));
        if (def) def->dataNames.resize(def->dataNames.size() + static_cast<size_t>(n - r));
    } else {
        table.rows.resize(static_cast<size_t>(n));
        if (def) def->dataNames.resize(static_cast<size_t>(n));
    }
    // Must come before the defaults are written: a row fresh from resize has no number cells, and
    // WriteNumber would refuse each one.
    SizeRowCells(table);
    int fieldCount = table.CountNumberFields() + table.CountTextFields();
    // Only rows from the old count on are filled, so existing values stay, and nothing runs when
    // the table shrank.
    for (int row = r; row < n; ++row) {
        for (int i = 0; i < fieldCount && InRange(table.slotKinds, i); ++i) {
            if (IsNumberSlot(table.slotKinds[i])) WriteNumber(t, row, i, FieldDefault(typeDefs, t, i));
        }
    }
}

bool InsertVariableDbRows(int t, int position, int count) {
    Database& db = g_DataState.variableDatabase;
    if (t < 0 || position < 0 || count < 0) return false;
    int rowCount = db.CountRows(t) < 0 ? 0 : db.CountRows(t);
    // The type is first grown up to `position`, so that growth counts against the limit too.
    int64_t total = static_cast<int64_t>(rowCount > position ? rowCount : position) + count;
    // With 40 rows, position 60 and count 5 the total is 65. The sum is 64-bit, so large arguments
    // cannot wrap around and pass the limit.
    if (total > kMaxVariableDbRows) return false;
    // A missing type is passed on as well, so that EnsureRows reports it; the next check then
    // returns false.
    if (t >= static_cast<int>(db.types.size()) || position >= rowCount) db.EnsureRows(t, position);
    if (t >= static_cast<int>(db.types.size())) return false;
    DatabaseTypeTable& table = db.types[t];
    size_t at = static_cast<size_t>(position) < table.rows.size() ? static_cast<size_t>(position) : table.rows.size();
    // Rows from the insertion point on move up by count: inserting 2 rows at 3 turns row 3 into
    // row 5.
    table.rows.insert(table.rows.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(count), DatabaseRow());
    SizeRowCells(table);
    int fieldCount = table.CountNumberFields() + table.CountTextFields();
    for (int row = static_cast<int>(at); row < static_cast<int>(at) + count; ++row) {
        for (int i = 0; i < fieldCount && InRange(table.slotKinds, i); ++i) {
            if (IsNumberSlot(table.slotKinds[i])) db.WriteNumber(t, row, i, FieldDefault(db.typeDefs, t, i));
        }
    }
    return true;
}

void ResetVariableDbRow(int t, int d) {
    Database& db = g_DataState.variableDatabase;
    if (t >= static_cast<int>(db.types.size())) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(L"DB初期化:初期化しようとしたタイプ番号%dがありません"), t),
                     DescribeExecutionPoint(), "");
    }
    if (d < 0) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(L"DB初期化:初期化しようとしたデータ番号 %d はマイナスです"), d),
                     DescribeExecutionPoint(), "");
    }
    // Ends the call after either report above. A negative type or a row past the end returns here
    // without a message.
    if (!InRange(db.types, t) || !InRange(db.types[t].rows, d)) return;
    DatabaseTypeTable& table = db.types[t];
    DatabaseRow& row = table.rows[d];
    // Everything is cleared first, so that a number field without a default ends at 0.
    for (int32_t& number : row.numbers) number = 0;
    for (std::string& text : row.strings) text.clear();
    int fieldCount = static_cast<int>(row.numbers.size() + row.strings.size());
    for (int i = 0; i < fieldCount && InRange(table.slotKinds, i); ++i) {
        // Defaults are listed by field, not by cell: with slot kinds {2000, 1000}, default 1 goes
        // to numbers[0], a mapping WriteNumber makes.
        if (IsNumberSlot(table.slotKinds[i]) && InRange(db.typeDefs, t) && InRange(db.typeDefs[t].fieldDefaults, i)) {
            db.WriteNumber(t, d, i, db.typeDefs[t].fieldDefaults[i]);
        }
    }
}
