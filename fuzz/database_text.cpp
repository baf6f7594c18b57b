// Feeds arbitrary bytes to the database text (CSV) import, as a dry run that counts the rows and
// as a run that stores them into a type of one number and one text field.
#include "data/database_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/database.h"
#include "fuzz/writer_seeds.h"

namespace {

// Rows 0-3 of one number field and one text field.
Database& TwoFieldType() {
    static Database db = [] {
        Database made;
        DatabaseTypeTable table;
        table.slotKinds = {1000, 2000};
        DatabaseRow row;
        row.numbers = {0};
        row.strings = {std::string()};
        table.rows.assign(4, row);
        DatabaseTypeDef def;
        def.fieldNames = {"number", "text"};
        def.dataNames.assign(4, "");
        def.fieldDefaults = {0, 0};
        made.types = {table};
        made.typeDefs = {def};
        return made;
    }();
    return db;
}

}  // namespace

// The seed is what the export writes: a quoted text with a quote, a comma and a line break.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Database& db = TwoFieldType();
    db.WriteNumber(0, 1, 0, -7);
    db.WriteString(0, 1, 1, "a \"b\",\r\nc");
    const std::string text = BuildDatabaseExportText(db, 0, 0, 3);
    AddSeedsToCorpus(*argc, *argv, {std::vector<uint8_t>(text.begin(), text.end())});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Database& db = TwoFieldType();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int32_t rows = ParseDatabaseText(db, bytes, 0, 1, 100, 0);
    ParseDatabaseText(db, bytes, 0, 1, rows, 1);
    return 0;
}
