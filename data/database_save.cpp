// Save form of the variable database's values. Saves carry the values only: the definitions are
// the game's own, and a save written before the game gained types or fields is brought up to the
// game's current layout when read.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/save_buffer_io.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/database_walk.h"

namespace {

// The byte the save writer puts before the values.
constexpr int32_t kLeadByteWidth = 1;
constexpr int32_t kNumberClass = 1;
constexpr int32_t kTextClass = 2;

// While the database codecs work on the save buffer, the reading-mode switch is on.
struct SaveBufferTarget {
    SaveBufferTarget() { g_SaveBuffer.databaseTarget = 1; }
    ~SaveBufferTarget() { g_SaveBuffer.databaseTarget = 0; }
};

}  // namespace

bool DatabaseRow::WriteSave(int numberCount, int textCount) {
    SaveBufferTarget target;
    SaveWriteIo io{g_SaveBuffer};
    return WalkDatabaseRow(io, *this, numberCount, textCount);
}

bool DatabaseTypeTable::WriteSave() {
    SaveBufferTarget target;
    headerTag = -2;
    SaveWriteIo io{g_SaveBuffer};
    return WalkDatabaseTypeTable(io, *this);
}

bool Database::ReadSave() {
    std::vector<DatabaseTypeTable> read;
    {
        SaveBufferTarget target;
        SaveBuffer& buffer = g_SaveBuffer;
        int32_t typeCount = 0;
        if (!buffer.Skip(kLeadByteWidth) || !buffer.ReadInt(typeCount)) return false;
        if (!buffer.Fits(typeCount, kMinTypeTableBytes)) return false;
        read = types;
        read.resize(static_cast<size_t>(typeCount));
        SaveReadIo io{buffer};
        // Row texts may carry internal text codes.
        io.codedTexts = true;
        for (DatabaseTypeTable& table : read) {
            if (!WalkDatabaseTypeTable(io, table)) io.Refuse();
            if (!io.Ok()) return false;
        }
    }
    types = std::move(read);
    const size_t savedTypes = types.size();

    // The definitions come from the game's own files, read as the start-up reads them.
    Database game;
    game.kind = 1;
    const int32_t loaded = game.LoadFiles("BasicData/CDataBase");
    if (loaded == kLoadRead) typeDefs = std::move(game.typeDefs);
    // The save is whole; the game's own files are not, and nothing more of this game may run.
    if (loaded == kLoadFatal) g_CoreState.runtime.request.EndOnError();
    const size_t definedTypes = typeDefs.size();
    if (savedTypes == 0) return true;

    // Types the game gained after the save start with one row and no fields, so that the
    // extension below gives them the game's fields and defaults.
    if (definedTypes > savedTypes) {
        DatabaseTypeTable added;
        added.slotKinds.clear();
        added.rows.assign(1, DatabaseRow());
        added.rows[0].strings.clear();
        types.resize(definedTypes, added);
    }
    for (size_t i = 0; i < definedTypes; ++i) {
        if (i >= g_VariableDbSlotClasses.size()) break;
        const std::vector<int32_t>& classes = g_VariableDbSlotClasses[i];
        if (classes.size() > types[i].slotKinds.size()) {
            const std::vector<int32_t> none;
            ExtendTypeFields(static_cast<int>(i), classes, static_cast<int>(classes.size()),
                             i < g_VariableDbFieldDefaults.size() ? g_VariableDbFieldDefaults[i] : none);
        }
    }
    return true;
}

void Database::ExtendTypeFields(int type, const std::vector<int32_t>& classes, int count,
                                const std::vector<int32_t>& defaults) {
    if (type < 0 || static_cast<size_t>(type) >= types.size() || count < 0) return;
    DatabaseTypeTable& table = types[static_cast<size_t>(type)];
    const size_t fields = static_cast<size_t>(count);
    const size_t oldFields = table.slotKinds.size();
    table.slotKinds.resize(fields, 0);
    if (static_cast<size_t>(type) < typeDefs.size()) {
        DatabaseTypeDef& def = typeDefs[static_cast<size_t>(type)];
        def.fieldNames.resize(fields);
        def.fieldTextLists.resize(fields);
        def.fieldNumberLists.resize(fields);
        def.fieldTexts.resize(fields);
        def.fieldDefaults.resize(fields, 0);
    }
    int32_t numbers = 0;
    int32_t texts = 0;
    for (size_t i = 0; i < fields; ++i) {
        const int32_t fieldClass = i < classes.size() ? classes[i] : 0;
        if (fieldClass == kNumberClass) {
            table.slotKinds[i] = 1000 + numbers++;
        } else if (fieldClass == kTextClass) {
            table.slotKinds[i] = 2000 + texts++;
        } else {
            table.slotKinds[i] = fieldClass * 1000;
        }
    }
    for (DatabaseRow& row : table.rows) {
        for (size_t i = oldFields; i < fields; ++i) {
            const int32_t fieldClass = i < classes.size() ? classes[i] : 0;
            if (fieldClass == kNumberClass) row.numbers.push_back(i < defaults.size() ? defaults[i] : 0);
            if (fieldClass == kTextClass) row.strings.emplace_back();
        }
        // Old fields whose class changed would leave the row out of step with its slot kinds.
        row.numbers.resize(static_cast<size_t>(numbers), 0);
        row.strings.resize(static_cast<size_t>(texts));
    }
}
