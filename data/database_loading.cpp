// Loading and linking of the three global databases.
#include "data/database_loading.h"

#include "data/data_state.h"
#include "data/database.h"

// Fills the three databases of g_DataState from their files and derives lookup data from them.
// LoadDatabases has to come before LinkDatabases, which sets the links between the databases and
// then builds the name maps from the loaded tables. Separate vectors record the variable
// database's layout as it was loaded, and ShiftDatabaseIndices keeps the row maps in step when
// rows are inserted or removed.
std::array<DatabaseNameMap, 3> g_DatabaseTypeNameMaps;
std::array<std::vector<DatabaseNameMap>, 3> g_DatabaseDataNameMaps;
std::array<std::vector<DatabaseNameMap>, 3> g_DatabaseFieldNameMaps;

// These three vectors run parallel by type number. They are rebuilt only when the variable
// database is loaded, so later row edits do not show in them.
std::vector<std::vector<int32_t>> g_VariableDbSlotClasses;
std::vector<std::vector<int32_t>> g_VariableDbFieldDefaults;
std::vector<int32_t> g_VariableDbRowCounts;

namespace {

constexpr int kSpareSoundRows = 10;

void RebuildVariableDbSnapshot() {
    const Database& db = g_DataState.variableDatabase;
    g_VariableDbSlotClasses.assign(db.types.size(), {});
    g_VariableDbFieldDefaults.assign(db.types.size(), {});
    g_VariableDbRowCounts.clear();
    for (size_t i = 0; i < db.types.size(); ++i) {
        const DatabaseTypeTable& table = db.types[i];
        // A ".project" file may hold fewer definitions or defaults than the ".dat" file has
        // types or fields: those fields default to 0.
        const std::vector<int32_t>* defaults = i < db.typeDefs.size() ? &db.typeDefs[i].fieldDefaults : nullptr;
        for (size_t j = 0; j < table.slotKinds.size(); ++j) {
            // Integer division keeps just the class: 1003 gives 1 for a number, 2000 gives 2 for a
            // text.
            g_VariableDbSlotClasses[i].push_back(table.slotKinds[j] / 1000);
            g_VariableDbFieldDefaults[i].push_back(defaults && j < defaults->size() ? (*defaults)[j] : 0);
        }
        g_VariableDbRowCounts.push_back(static_cast<int32_t>(table.rows.size()));
    }
}

void IndexDatabaseNames(int number, const Database& db) {
    DatabaseNameMap& typeNames = g_DatabaseTypeNameMaps[number];
    std::vector<DatabaseNameMap>& dataNames = g_DatabaseDataNameMaps[number];
    std::vector<DatabaseNameMap>& fieldNames = g_DatabaseFieldNameMaps[number];
    typeNames.clear();
    dataNames.assign(db.types.size(), {});
    fieldNames.assign(db.types.size(), {});
    // From the highest number down, so that a name used twice maps to its lowest number.
    for (int i = static_cast<int>(db.types.size()) - 1; i >= 0; --i) {
        typeNames[db.GetTypeName(i)] = i;
        // Rows whose name cannot be found share the placeholder text as their key, which therefore
        // leads to the lowest such row.
        for (int d = db.CountRows(i) - 1; d >= 0; --d) dataNames[i][db.GetDataName(i, d, 0)] = d;
        for (int f = db.CountFields(i) - 1; f >= 0; --f) fieldNames[i][db.GetFieldName(i, f)] = f;
    }
}

}  // namespace

int32_t LoadDatabases(bool keepVariableDb) {
    // LoadFiles reads over whatever tables are present, so it starts from empty ones. The new
    // objects have no links until ConnectDatabases runs.
    g_DataState.systemDatabase = Database();
    g_DataState.userDatabase = Database();
    g_DataState.userDatabase.kind = 0;
    g_DataState.systemDatabase.kind = 2;
    // Only a fatal result stops the loading; after a refused file it goes on and can still end
    // with kLoadRead.
    if (g_DataState.systemDatabase.LoadFiles("BasicData/SysDataBase") == kLoadFatal) return kLoadFatal;
    if (g_DataState.userDatabase.LoadFiles("BasicData/DataBase") == kLoadFatal) return kLoadFatal;
    // Ten spare rows for the sounds played by file name (BGM, BGS, SE).
    for (int t = 1; t <= 3; ++t) {
        int rows = static_cast<int>(g_DataState.systemDatabase.types.size()) > t
                       ? g_DataState.systemDatabase.CountRows(t)
                       : -1;
        // 20 rows become 30. For a missing type the call receives 9, and EnsureRows reports the
        // type and adds nothing.
        g_DataState.systemDatabase.EnsureRows(t, rows + kSpareSoundRows);
    }
    if (keepVariableDb) return kLoadRead;
    g_DataState.variableDatabase = Database();
    g_DataState.variableDatabase.kind = 1;
    if (g_DataState.variableDatabase.LoadFiles("BasicData/CDataBase") == kLoadFatal) return kLoadFatal;
    RebuildVariableDbSnapshot();
    return kLoadRead;
}

// Must run again after a database is replaced by assignment, since that overwrites its links too.
void ConnectDatabases() {
    for (Database* db : {&g_DataState.systemDatabase, &g_DataState.userDatabase, &g_DataState.variableDatabase}) {
        db->systemDb = &g_DataState.systemDatabase;
        db->userDb = &g_DataState.userDatabase;
        db->variableDb = &g_DataState.variableDatabase;
    }
}

void LinkDatabases() {
    // Comes before the indexing because GetDataName follows these links; without them, names
    // borrowed from another database would be empty.
    ConnectDatabases();
    IndexDatabaseNames(0, g_DataState.variableDatabase);
    IndexDatabaseNames(1, g_DataState.systemDatabase);
    IndexDatabaseNames(2, g_DataState.userDatabase);
}

void ShiftDatabaseIndices(int database, int type, int position, int delta) {
    if (database < 0 || database > 2 || delta == 0) return;
    std::vector<DatabaseNameMap>& maps = g_DatabaseDataNameMaps[database];
    if (type < 0 || static_cast<size_t>(type) >= maps.size()) return;
    for (auto& entry : maps[type]) {
        int& v = entry.second;
        // Entries already marked -1 stay so, as long as position is not negative.
        if (v < position) continue;
        if (delta > 0) {
            v += delta;
        } else {
            // With position 3 and delta -2, rows 3 and 4 become -1 and row 5 becomes 3. The 64-bit
            // bound keeps the subtraction from overflowing.
            v = v < static_cast<int64_t>(position) - delta ? -1 : v + delta;
        }
    }
}
