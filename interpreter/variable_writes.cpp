// Writes by variable ID: what each range stores, which lists grow and which writes are refused.
#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/string_utils.h"
#include "data/database.h"
#include "interpreter/game_variables.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "interpreter/variable_port.h"

namespace {

template <typename List>
bool Has(const List& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// Lengthens but does not shorten: a longer list keeps its size and values, and new elements start
// as zero or empty. `size` is a count, so callers pass the index plus one.
template <typename List>
void GrowTo(List& list, int size) {
    if (list.size() < static_cast<size_t>(size)) list.resize(static_cast<size_t>(size));
}

std::string TargetText(int32_t id) { return FormatString(TranslateMessageUtf8(L"格納先 %d"), id); }

// Makes room for data row d of type t before a cell write; a missing type reports itself.
void GrowRowsForWrite(Database& db, const DatabaseCellId& cell) {
    int rows = db.CountRows(cell.type);
    if (rows < 0 || rows <= cell.data) db.EnsureRows(cell.type, cell.data + 1);
}

void RefuseStringWrite(int32_t id, const std::string& value) {
    ShowErrorBox(
        true,
        FormatString(
            TranslateMessageUtf8(
                L"格納先 %d 代入値「%s」  文字列操作：「文字列」を格納すべき場所に「変数」を代入しようとしました"),
            id, value.c_str()),
        DescribeExecutionPoint(), "");
}

}  // namespace

void Game_Variables::WriteMapSelfVariable(int map, int32_t id, int32_t value) {
    // No current map and no override: there is no row to write.
    if (map < 0 || map >= kMaxSelfVariableMaps) return;
    // An ID ending in 00123 gives event 12, slot 3.
    int event = id % 100000 / 10;
    int slot = id % 10;
    GrowTo(mapSelfVariables, map + 1);
    GrowTo(mapSelfVariables[map], event + 1);
    // Taken after both outer lists have grown, since a later resize could move the rows and leave
    // it dangling.
    std::vector<int32_t>& slots = mapSelfVariables[map][event];
    GrowTo(slots, slot + 1);
    slots[slot] = value;
}

void Game_Variables::WriteDatabaseNumber(int32_t id, int32_t value, Database* database) {
    DatabaseCellId cell = DecodeDatabaseCell(id);
    // Must come before the lookups below: `which` selects the database and later indexes the
    // message table, so a negative value may not get past here.
    if (cell.which < 0) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(L"格納先 %d 代入値 %d  変数処理:エラー、代入できません"), id,
                                  value),
                     DescribeExecutionPoint(), "");
        return;
    }
    Database& db = DatabaseOfCell(cell, database);
    GrowRowsForWrite(db, cell);
    if (db.WriteNumber(cell.type, cell.data, cell.item, value)) return;
    static const wchar_t* const kMessages[3] = {
        L"ユーザDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
        L"可変DBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
        L"システムDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
    };
    ShowErrorBox(true, TranslateMessageUtf8(kMessages[cell.which]), DescribeExecutionPoint(), TargetText(id));
}

// The last digit picks the field. Field 9 holds text, which SetString writes; a number sent to it
// is dropped without a report.
void Game_Variables::WriteProperty(int32_t id, int32_t value) {
    int field = id % 10;
    if (field == 9) return;
    // Called without a null test, so the game must have installed the entry before the first
    // property write.
    g_VariablePort.writeNumber(*this, id, value);
}

// Database IDs leave first, before the current map is asked for. The other ranges differ when the
// place is missing: map self variables grow, common self values are dropped, and numbered
// variables are reported.
void Game_Variables::SetNumber(int32_t id, int32_t value, Database* database) {
    if (id >= kUserDbBase) {
        WriteDatabaseNumber(id, value, database);
        return;
    }
    // The override counts for one write: it is read, then cleared before the range tests, so a
    // write refused below cannot leave it for a later one. The current map is asked for only
    // without an override.
    int map = mapIdOverride >= 0 ? mapIdOverride : g_VariablePort.currentMapId();
    mapIdOverride = -1;

    if (InIdRange(id, kSelfVariableBase, kOldCommonSelfBase)) {
        WriteMapSelfVariable(map, id, value);
    } else if (InIdRange(id, kCommonSelfBase, kCommonSelfEnd)) {
        if (IsCommonSelfTextSlot(id)) {
            ShowErrorBox(true, TranslateMessageUtf8(L"整数をコモンセルフの文字列域に代入しようとしました"),
                         DescribeExecutionPoint(), FormatString("%d", id));
            return;
        }
        // An ID ending in 012345 gives common event 123, slot 45.
        int common = id % 1000000 / 100;
        int slot = id % 100;
        // Rows exist for the loaded common events only; others are not created by writes.
        if (Has(commonSelfValues, common) && Has(commonSelfValues[common], slot))
            commonSelfValues[common][slot] = value;
    } else if (InIdRange(id, kNumberedBase, kStringBase)) {
        // An ID 300,007 above the base gives set 3, index 7. Taking the index from the ID itself
        // relies on the base being a multiple of 100,000.
        int set = (id - kNumberedBase) / 100000;
        int index = id % 100000;
        // A write does not grow a numbered set: a missing index 7 is reported with the size that
        // would hold it, 8.
        if (Has(numberedSets, set) && Has(numberedSets[set], index)) {
            numberedSets[set][index] = value;
            return;
        }
        std::string message =
            set == 0
                ? FormatString(
                      TranslateMessageUtf8(
                          L"エラー：以下の変数の保存領域が確保されていません、通常変数のサイズを%d個に増やしてください"),
                      index + 1)
                : FormatString(
                      TranslateMessageUtf8(
                          L"エラー：以下の変数の保存領域が確保されていません、予備変数%dのサイズを%d個に増やしてください"),
                      set, index + 1);
        ShowErrorBox(true, DescribeExecutionPoint(), message, FormatString("%d", id));
    } else if (InIdRange(id, kSystemValueBase, kEventPropertyBase)) {
        SetSystemValue(id - kSystemValueBase, value);
    } else if (InIdRange(id, kEventPropertyBase, kPropertyEnd)) {
        WriteProperty(id, value);
    }
    // Literals, the old common-self form, string variables and the ranges naming nothing are
    // left alone without a report.
}

void Game_Variables::SetString(int32_t id, Database* database, std::string value) {
    // Text writes use no map, but a pending override must end here, ahead of the returns below, or
    // a later number write would take it.
    mapIdOverride = -1;
    if (value.size() > kMaxStringBytes) {
        ReportStringTooLong(value.size());
        return;
    }

    if (InIdRange(id, kOldCommonSelfBase, kOldCommonSelfEnd)) {
        ShowErrorBox(true,
                     TranslateMessageUtf8(L"格納先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数指定]です､格納できません"),
                     DescribeExecutionPoint(), "");
        return;
    }
    if (InIdRange(id, kCommonSelfBase, kCommonSelfEnd)) {
        int slot = id % 100;
        if (!IsCommonSelfTextSlot(id)) {
            ShowErrorBox(true, TranslateMessageUtf8(L"文字列をコモンセルフの整数域に代入しようとしました"),
                         DescribeExecutionPoint(), TargetText(id));
            return;
        }
        int common = id % 1000000 / 100;
        GrowTo(commonSelfStrings, common + 1);
        // Text slots start at 5: slot 5 needs one entry and goes to index 0, slot 9 needs five and
        // goes to index 4. Unlike a number write, this creates a missing row for the common event.
        GrowTo(commonSelfStrings[common], slot - 4);
        commonSelfStrings[common][slot - 5] = std::move(value);
        return;
    }
    if (InIdRange(id, kStringBase, kStringEnd)) {
        int index = id % 1000000;
        // Growth fills the gap too: writing index 500 to a list of 10 also creates 490 empty
        // strings before it.
        GrowTo(stringVariables, index + 1);
        stringVariables[index] = std::move(value);
        return;
    }
    if (InIdRange(id, kSystemStringBase, kSystemStringEnd)) {
        SetSystemString(id - kSystemStringBase, value);
        return;
    }
    if (InIdRange(id, kEventPropertyBase, kPropertyEnd)) {
        // The mirror of WriteProperty: only last digit 9 takes text, and other fields are skipped
        // without a report.
        if (id % 10 != 9) return;
        g_VariablePort.writeText(id, value);
        return;
    }
    DatabaseCellId cell = DecodeDatabaseCell(id);
    if (cell.which < 0) {
        RefuseStringWrite(id, value);
        return;
    }
    Database& db = DatabaseOfCell(cell, database);
    GrowRowsForWrite(db, cell);
    if (db.WriteString(cell.type, cell.data, cell.item, value)) return;
    static const wchar_t* const kMessages[3] = {
        L"ユーザDBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
        L"可変DBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
        L"システムDBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
    };
    // The message table follows the order of `which`: user, changeable, system database.
    ShowErrorBox(true, TranslateMessageUtf8(kMessages[cell.which]), DescribeExecutionPoint(), TargetText(id));
}

void ReportStringTooLong(size_t wantedBytes) {
    ShowErrorBox(true,
                 FormatString(TranslateMessageUtf8(L"文字列が上限の %d バイトを超えるため、操作を行いませんでした"),
                              static_cast<int>(kMaxStringBytes)),
                 std::to_string(wantedBytes), DescribeExecutionPoint());
}
