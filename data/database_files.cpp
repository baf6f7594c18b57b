// The database records and their two files: values from the scrambled ".dat" file, type
// definitions from the plain ".project" file.
#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_file_io.h"
#include "data/data_file_reader.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_walk.h"

// Reads a database from its two files through the one shared g_DataFileReader. LoadFiles takes the
// ".dat" file first, because its version byte and text encoding govern how the ".project" file is
// read. The Read methods leave the layout to the walk functions and signal failure through the
// reader's overrun flag. Tables and definitions are read into local copies and moved in
// separately, so a refused ".project" file leaves new tables beside the earlier definitions.
int32_t g_DatabaseFormatVersion = 0xC1;

Database MakeDatabaseOfKind(int32_t kind) {
    Database db;
    db.kind = kind;
    return db;
}

namespace {

bool IsDatabaseVersion(uint8_t version) { return version >= 0xC0 && version <= 0xC2; }

// The message of a database file that cannot be opened, which the program does not outlive.
int32_t ReportUnopenedFile(const DataFileReader& reader, const std::string& path) {
    std::string text = reader.DescribeUnopened(
        L"データベースファイル読み込みに失敗、強制終了します。\n\r\n\r%s\r\nのファイルがあるか確認してください", path);
    AddLoadMessage(TranslateMessageUtf8(L"読み込みエラー"), text);
    return kLoadFatal;
}

void ReportDamagedFile(const std::string& baseName) {
    AddLoadMessage("MsgBox", FillPlaceholder(
                                 TranslateMessageUtf8(
                                     L"データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。"),
                                 baseName));
}

}  // namespace

// This numbering is not the kind field: number 0 is the variable database, whose kind is 1. The
// pointers lead to members of g_DataState, so the caller does not own them.
Database* DatabaseByNumber(int number) {
    switch (number) {
        case 0: return &g_DataState.variableDatabase;
        case 1: return &g_DataState.systemDatabase;
        case 2: return &g_DataState.userDatabase;
        default: return nullptr;
    }
}

// Constructing any database resets the global version. LoadFiles sets it again after that, so no
// Database may be default-constructed between its reading of the version byte and of the
// definitions.
Database::Database() { g_DatabaseFormatVersion = 0xC1; }

int DatabaseTypeTable::CountNumberFields() const {
    int count = 0;
    for (int32_t slot : slotKinds) count += slot >= 1000 && slot <= 1999;
    return count;
}

int DatabaseTypeTable::CountTextFields() const {
    int count = 0;
    for (int32_t slot : slotKinds) count += slot >= 2000 && slot <= 2999;
    return count;
}

bool DatabaseRow::Read(int numberCount, int textCount) {
    DataFileIo io{g_DataFileReader};
    WalkDatabaseRow(io, *this, numberCount, textCount);
    return !g_DataFileReader.overrun;
}

bool DatabaseTypeTable::Read() {
    DataFileIo io{g_DataFileReader};
    // A table the walk rejects is marked as an overrun too. LoadFiles can then leave its loop at
    // the first failure and test a single flag afterwards.
    if (!WalkDatabaseTypeTable(io, *this)) g_DataFileReader.overrun = true;
    return !g_DataFileReader.overrun;
}

bool DatabaseTypeDef::Read() {
    DataFileIo io{g_DataFileReader};
    if (!WalkDatabaseTypeDef(io, *this)) g_DataFileReader.overrun = true;
    return !g_DataFileReader.overrun;
}

int32_t Database::LoadFiles(const std::string& baseName) {
    DataFileReader& reader = g_DataFileReader;
    std::string datPath = g_DataFolderName + baseName + ".dat";
    if (!reader.Open(datPath)) return ReportUnopenedFile(reader, datPath);
    reader.BeginFile(kDatabaseFileKind, datPath);
    g_DatabaseFormatVersion = 0xC0;
    uint8_t version = reader.ReadByte();
    // An empty file is refused here as well as one with an unknown version byte, in both cases
    // without a message from this method.
    if (reader.overrun || !IsDatabaseVersion(version)) {
        reader.Release();
        return kLoadRefused;
    }
    g_DatabaseFormatVersion = version;

    // Tables are read over copies of the current ones (a table without a tag keeps its tag and
    // name source); a damaged file leaves the database as it was.
    int32_t typeCount = reader.ReadInt();
    std::vector<DatabaseTypeTable> tables;
    // The declared count is checked against the smallest possible table size before the resize, so
    // a damaged number does not lead to a huge allocation.
    bool intact = reader.CountFits(typeCount, kMinTypeTableBytes);
    if (intact) {
        tables = types;
        tables.resize(static_cast<size_t>(typeCount));
        for (DatabaseTypeTable& table : tables) {
            if (!table.Read()) break;
        }
    }
    uint8_t trailer = reader.ReadByte();
    if (reader.overrun) {
        reader.Release();
        ReportDamagedFile(baseName);
        return kLoadRefused;
    }
    types = std::move(tables);
    if (!IsDatabaseVersion(trailer)) {
        reader.Release();
        ReportDamagedFile(baseName);
        return kLoadRefused;
    }
    if (!reader.CheckFileSum(kDatabaseFileKind, datPath)) {
        reader.Release();
        return kLoadFatal;
    }
    // Kept in a local because the reader is released and opened again before the definitions are
    // read.
    int32_t textIsUtf8 = reader.textIsUtf8;
    reader.Release();

    // The ".project" file has no header; its texts follow the ".dat" file's encoding.
    std::string projectPath = g_DataFolderName + baseName + ".project";
    if (!reader.Open(projectPath)) return ReportUnopenedFile(reader, projectPath);
    reader.textIsUtf8 = textIsUtf8;
    int32_t defCount = reader.ReadInt();
    std::vector<DatabaseTypeDef> defs;
    if (reader.CountFits(defCount, kMinTypeDefBytes)) {
        defs = typeDefs;
        defs.resize(static_cast<size_t>(defCount));
        for (DatabaseTypeDef& def : defs) {
            if (!def.Read()) break;
        }
    }
    bool projectIntact = !reader.overrun;
    reader.Release();
    if (!projectIntact) {
        ReportDamagedFile(baseName + ".project");
        return kLoadRefused;
    }
    // Reached only after the whole file was read, so broken definitions never replace the current
    // ones.
    typeDefs = std::move(defs);
    return kLoadRead;
}
