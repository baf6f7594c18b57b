/*
 * Turns a 32-bit variable ID into a value, a text or a direct pointer by testing it against ID
 * ranges and taking its digits apart. Reset sizes the store from the loaded common events and
 * system database; reads after that check their indexes against those sizes. GetNumber and
 * GetString answer from the store's own lists or pass the ID on to the random generator, the
 * system values, the variable port or a database cell. GetNumberPointer and IsNumericVariableId
 * decode the same ranges without reading a value, so a change to the ID layout has to be made in
 * all four.
 */
#include "interpreter/game_variables.h"

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_random.h"
#include "core/game_system_state.h"
#include "core/string_utils.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "interpreter/variable_port.h"

namespace {

const char* const kErrorText = "<<ERROR>>";

// A row covers the full two-digit slot range, so id % 100 indexes it directly; the reads below
// refuse the text slots, whose contents live in the separate five-text rows.
constexpr int kCommonSelfValueSlots = 100;
constexpr int kCommonSelfTextSlots = 5;
constexpr int kNumberedSets = 10;
constexpr int kFirstNumberedSetType = 14;

template <typename List>
bool Has(const List& list, int index) {
    // Callers test the outer list first and rely on && or || to stop before indexing a missing
    // row.
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

void ReportOldCommonSelfRead() {
    ShowErrorBox(true, TranslateMessageUtf8(L"読込先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません"),
                 DescribeExecutionPoint(), "");
}

}  // namespace

// Callers must reject a negative `which` first, since anything other than 0 or 2 ends up in the
// variable database. `given` replaces that one only, never the user or system database.
Database& DatabaseOfCell(const DatabaseCellId& cell, Database* given) {
    if (cell.which == 0) return g_DataState.userDatabase;
    if (cell.which == 2) return g_DataState.systemDatabase;
    return given != nullptr ? *given : g_DataState.variableDatabase;
}

Game_Variables::Game_Variables() : systemState(&g_CoreState.systemState) { Reset(); }

Game_Variables::Game_Variables(Unsized) : systemState(&g_CoreState.systemState) {}

// The common events and system database must be loaded before this runs. It rebuilds the lists, so
// pointers handed out earlier by GetNumberPointer into them are no longer valid.
void Game_Variables::Reset() {
    mapIdOverride = -1;
    mapSelfVariables.clear();
    numberedSets.clear();
    stringVariables.clear();
    size_t commonEvents = g_DataState.commonEvents.size();
    commonSelfValues.assign(commonEvents, std::vector<int32_t>(kCommonSelfValueSlots, 0));
    commonSelfStrings.assign(commonEvents, std::vector<std::string>(kCommonSelfTextSlots));
    numberedSets.resize(kNumberedSets);
    // With too few types all ten sets stay empty, and their variables read 0 through
    // NumberedValue.
    if (g_DataState.systemDatabase.types.size() <= 15) return;
    for (int set = 0; set < kNumberedSets; ++set) {
        // A type missing from a short system database leaves its set empty.
        int rows = g_DataState.systemDatabase.CountRows(kFirstNumberedSetType + set);
        if (rows > 0) numberedSets[set].assign(static_cast<size_t>(rows), 0);
    }
}

int32_t Game_Variables::ReadDatabaseNumber(int32_t id, Database* database) {
    DatabaseCellId cell = DecodeDatabaseCell(id);
    if (cell.which < 0) return 0;
    Database& db = DatabaseOfCell(cell, database);
    // For data older than this version, reading past the end of the live variable database adds
    // the missing rows: with 3 rows, a read of row 5 grows the type to 6. A database passed in by
    // the caller is not grown, and neither is a type whose count comes back negative.
    if (cell.which == 1 && database == nullptr && g_GameInfo.DataVersion() < kDataVersion3_19) {
        int rows = db.CountRows(cell.type);
        if (rows >= 0 && rows <= cell.data) db.EnsureRows(cell.type, cell.data + 1);
    }
    return db.ReadNumber(cell.type, cell.data, cell.item);
}

std::string Game_Variables::ReadDatabaseString(int32_t id, Database* database) {
    DatabaseCellId cell = DecodeDatabaseCell(id);
    if (cell.which < 0) return kErrorText;
    Database& db = DatabaseOfCell(cell, database);
    if (cell.which == 1 && database == nullptr && g_GameInfo.DataVersion() < kDataVersion3_19) {
        int rows = db.CountRows(cell.type);
        if (rows >= 0 && rows <= cell.data) db.EnsureRows(cell.type, cell.data + 1);
    }
    return db.ReadString(cell.type, cell.data, cell.item);
}

int32_t Game_Variables::GetNumber(int32_t id, Database* database) {
    if (id >= kUserDbBase) return ReadDatabaseNumber(id, database);
    int map = mapIdOverride >= 0 ? mapIdOverride : g_VariablePort.currentMapId();
    // The override serves one access and is cleared even when the ID turns out not to be a map
    // self variable. Database IDs return above this point and leave it pending.
    mapIdOverride = -1;

    if (InIdRange(id, kOldCommonSelfBase, kOldCommonSelfEnd)) {
        ReportOldCommonSelfRead();
        return 0;
    }
    // Below the first variable range an ID is a plain number and stands for itself, negatives
    // included.
    if (id < kSelfVariableBase) return id;
    if (id < kOldCommonSelfBase) {
        // Last five digits 00123 give event 12, slot 3.
        int event = id % 100000 / 10;
        int slot = id % 10;
        if (!Has(mapSelfVariables, map) || !Has(mapSelfVariables[map], event)) return 0;
        const std::vector<int32_t>& slots = mapSelfVariables[map][event];
        return Has(slots, slot) ? slots[slot] : 0;
    }
    if (InIdRange(id, kCommonSelfBase, kCommonSelfEnd)) {
        if (IsCommonSelfTextSlot(id)) return 0;
        // Last six digits 001234 give common event 12, slot 34.
        int common = id % 1000000 / 100;
        int slot = id % 100;
        if (!Has(commonSelfValues, common) || !Has(commonSelfValues[common], slot)) return 0;
        return commonSelfValues[common][slot];
    }
    if (id < kNumberedBase) return 0;
    if (id < kStringBase) return NumberedValue(id);
    if (id < kStringEnd) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(L"「変数」呼び出し時の呼び出しIDが不適切です => ID %d"), id),
                     DescribeExecutionPoint(), "");
        return -1;
    }
    if (id < kRandomBase) return 0;
    if (id < kSystemValueBase) {
        // The offset is the highest result, inclusive: offset 5 gives a range of 6 and results 0
        // to 5. The unsigned arithmetic keeps the remainder from being negative.
        uint32_t range = static_cast<uint32_t>(id - kRandomBase) + 1;
        return static_cast<int32_t>(static_cast<uint32_t>(GameRandom(kGameRandomNext)) % range);
    }
    if (id < kEventPropertyBase) return GetSystemValue(id - kSystemValueBase);
    if (id < kPropertyEnd) return g_VariablePort.readNumber(*this, id);
    return 0;
}

// An ID that names no text yields the error text, while a text slot or string variable outside its
// list yields an empty string. Unlike GetNumber, this leaves mapIdOverride alone.
std::string Game_Variables::GetString(int32_t id, Database* database) {
    if (InIdRange(id, kOldCommonSelfBase, kOldCommonSelfEnd)) {
        ReportOldCommonSelfRead();
        return kErrorText;
    }
    if (InIdRange(id, kCommonSelfBase, kCommonSelfEnd) && IsCommonSelfTextSlot(id)) {
        int common = id % 1000000 / 100;
        // Text slots start at 5, so slot 7 is text 2 of the row.
        int slot = id % 100 - 5;
        if (!Has(commonSelfStrings, common) || !Has(commonSelfStrings[common], slot)) return std::string();
        return commonSelfStrings[common][slot];
    }
    if (InIdRange(id, kStringBase, kStringEnd)) {
        int index = id % 1000000;
        return Has(stringVariables, index) ? stringVariables[index] : std::string();
    }
    if (InIdRange(id, kSystemStringBase, kSystemStringEnd)) return GetSystemString(id - kSystemStringBase);
    if (id >= kUserDbBase) return ReadDatabaseString(id, database);
    // Among the property IDs only those ending in 9 can hold text; if the port has none to give,
    // the error text is returned.
    if (InIdRange(id, kEventPropertyBase, kPropertyEnd) && id % 10 == 9) {
        std::string fileName;
        if (g_VariablePort.readText(id, fileName)) return fileName;
    }
    return kErrorText;
}

// The pointer goes straight into the store or database, so it must not be kept across anything
// that resizes them. Null means the ID has no number cell here, as with plain numbers, text slots
// and map self variables.
int32_t* Game_Variables::GetNumberPointer(int32_t id, int commonEventIndex) {
    if (id > kCommonSelfEnd) {
        DatabaseCellId cell = DecodeDatabaseCell(id);
        if (cell.which < 0) return nullptr;
        return DatabaseOfCell(cell, nullptr).GetNumberCellPointer(cell.type, cell.data, cell.item);
    }
    if (InIdRange(id, kNumberedBase, kStringBase)) {
        int set = (id - kNumberedBase) / 100000;
        int index = id % 100000;
        if (!Has(numberedSets, set) || !Has(numberedSets[set], index)) return nullptr;
        return &numberedSets[set][index];
    }
    // A negative index rules out both common-event forms below, even the one that carries its own
    // event number.
    if (commonEventIndex < 0) return nullptr;
    int common = -1;
    int slot = -1;
    // This short form names a slot of the event passed in: 1600034 with index 12 is slot 34 of
    // common event 12.
    if (InIdRange(id, 1600000, 1600100)) {
        if (IsCommonSelfTextSlot(id)) return nullptr;
        common = commonEventIndex;
        slot = id % 100;
    } else if (InIdRange(id, kCommonSelfBase, kCommonSelfEnd)) {
        if (IsCommonSelfTextSlot(id)) return nullptr;
        common = id % 1000000 / 100;
        slot = id % 100;
    } else {
        return nullptr;
    }
    if (!Has(commonSelfValues, common) || !Has(commonSelfValues[common], slot)) return nullptr;
    return &commonSelfValues[common][slot];
}

bool IsNumericVariableId(int32_t id) {
    if (InIdRange(id, 1600005, 1600010)) return false;
    if (InIdRange(id, kStringBase, kStringEnd)) return false;
    if (InIdRange(id, kCommonSelfBase, kCommonSelfEnd) && IsCommonSelfTextSlot(id)) return false;
    if (InIdRange(id, kEventPropertyBase, 9200000) && id % 10 == 9) return false;
    if (InIdRange(id, kSystemStringBase, kSystemStringEnd)) return false;
    DatabaseCellId cell = DecodeDatabaseCell(id);
    // Whatever is neither text nor a database cell counts as a number, plain values included.
    if (cell.which < 0) return true;
    const Database& db = DatabaseOfCell(cell, nullptr);
    if (!Has(db.types, cell.type) || !Has(db.types[cell.type].slotKinds, cell.item)) return false;
    int32_t kind = db.types[cell.type].slotKinds[cell.item];
    // A database item is numeric only when its slot kind lies in 1000 to 1999.
    return kind >= 1000 && kind <= 1999;
}
