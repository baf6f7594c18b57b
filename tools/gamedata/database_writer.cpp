/*
 * Turns readable type descriptions into database records and writes these as a ".dat" and a
 * ".project" file. DescribeDatabase fills types and typeDefs in step, so the same index in both
 * means the same type. The two byte builders then pass the records through the shared record walks
 * with a WriteIo, which emits each field instead of reading it.
 */
#include "tools/gamedata/database_writer.h"

#include "data/database_walk.h"

DatabaseFiles DescribeDatabase(const std::vector<DatabaseTypeDesc>& types) {
    DatabaseFiles files;
    for (const DatabaseTypeDesc& desc : types) {
        DatabaseTypeTable table;
        DatabaseTypeDef def;
        table.dataNameSource = desc.dataNameSource;
        table.slotKinds.clear();
        def.typeName = desc.name;
        def.fieldNames.clear();
        def.fieldDefaults.clear();
        int numbers = 0;
        int texts = 0;
        for (const DatabaseFieldDesc& field : desc.fields) {
            // Numbers and texts are counted apart, because a row keeps them in separate lists: the
            // fields number, text, number get the slots 1000, 2000 and 1001, so the third field is
            // numbers[1] of the row.
            table.slotKinds.push_back(field.isText ? 2000 + texts++ : 1000 + numbers++);
            def.fieldNames.push_back(field.name);
            def.fieldDefaults.push_back(field.isText ? 0 : field.defaultValue);
        }
        size_t fieldCount = desc.fields.size();
        def.fieldTexts.assign(fieldCount, std::string());
        def.fieldTextLists.assign(fieldCount, {});
        def.fieldNumberLists.assign(fieldCount, {});
        table.rows.clear();
        def.dataNames.clear();
        for (const DatabaseRowDesc& rowDesc : desc.rows) {
            DatabaseRow row;
            row.numbers.clear();
            row.strings.clear();
            for (size_t i = 0; i < fieldCount; ++i) {
                const DatabaseFieldDesc& field = desc.fields[i];
                // A row may have fewer cells than the type has fields. A missing cell, or one
                // holding the wrong kind of value, falls back to the field's default or the empty
                // text, so that the row's lists still match the slot kinds.
                const DatabaseCell* cell = i < rowDesc.cells.size() ? &rowDesc.cells[i] : nullptr;
                if (field.isText) {
                    row.strings.push_back(cell && std::holds_alternative<std::string>(*cell)
                                              ? std::get<std::string>(*cell)
                                              : std::string());
                } else {
                    row.numbers.push_back(cell && std::holds_alternative<int32_t>(*cell) ? std::get<int32_t>(*cell)
                                                                                         : field.defaultValue);
                }
            }
            table.rows.push_back(std::move(row));
            def.dataNames.push_back(rowDesc.name);
        }
        files.types.push_back(std::move(table));
        files.typeDefs.push_back(std::move(def));
    }
    return files;
}

std::vector<uint8_t> DatabaseDatBytes(const DatabaseFiles& files) {
    ByteWriter out(files.form);
    WriteIo io{out};
    out.U8(files.version);
    out.I32(static_cast<int32_t>(files.types.size()));
    // The table is copied because the walk takes its record by non-const reference, as it also
    // serves reading.
    for (DatabaseTypeTable table : files.types) WalkDatabaseTypeTable(io, table);
    out.U8(files.trailer);
    return FinishDataFile(kDatabaseFileKind, files.form, out.bytes);
}

std::vector<uint8_t> DatabaseProjectBytes(const DatabaseFiles& files) {
    // Only the encoding is taken over: the ".project" bytes are returned as they are, without
    // header, seeds or check byte.
    FileForm textForm;
    textForm.utf8 = files.form.utf8;
    textForm.codePage = files.form.codePage;
    ByteWriter out(textForm);
    WriteIo io{out};
    out.I32(static_cast<int32_t>(files.typeDefs.size()));
    // The definitions are as long as the ".dat" file's version says.
    int32_t savedVersion = g_DatabaseFormatVersion;
    // The walk takes the version from this global, not from a parameter, so it is set just for the
    // loop and then put back for other users of the walk.
    g_DatabaseFormatVersion = files.version;
    for (DatabaseTypeDef def : files.typeDefs) WalkDatabaseTypeDef(io, def);
    g_DatabaseFormatVersion = savedVersion;
    return out.bytes;
}

std::string DatabaseBaseName(int kind) {
    switch (kind) {
        case 0: return "DataBase";
        case 1: return "CDataBase";
        default: return "SysDataBase";
    }
}

bool WriteDatabaseFiles(const std::string& dataFolder, int kind, const DatabaseFiles& files) {
    std::string base = dataFolder + "BasicData/" + DatabaseBaseName(kind);
    // The ".project" file is not attempted when the ".dat" file fails.
    return WriteBytesToFile(base + ".dat", DatabaseDatBytes(files)) &&
           WriteBytesToFile(base + ".project", DatabaseProjectBytes(files));
}
