#pragma once
// The three game databases (user, variable, system): type tables with their rows of number
// and text cells, type definitions with names and defaults, the ".dat"/".project" loader and
// cell access for the interpreter.
#include <cstdint>
#include <string>
#include <vector>

#include "data/load_result.h"

// One data row: the number cells and the text cells of its type, in slot order.
struct DatabaseRow {
    std::vector<int32_t> numbers;
    std::vector<std::string> strings{std::string()};

    // Reads exactly numberCount numbers and textCount texts at the data-file reader's cursor.
    // False when the file ran out.
    bool Read(int numberCount, int textCount);
    // Save form (data/database_save.cpp); a short row is first enlarged to the counts.
    bool WriteSave(int numberCount, int textCount);
    bool operator==(const DatabaseRow&) const = default;
};

// The values of one type. A slot kind 1000 + k is a number held in numbers[k] of every row,
// 2000 + k a text held in strings[k]; any other value holds nothing.
struct DatabaseTypeTable {
    std::vector<int32_t> slotKinds{2000};
    std::vector<DatabaseRow> rows{DatabaseRow()};
    int32_t headerTag = -2;      // the negative value that opened the type in the file
    int32_t dataNameSource = 0;  // 0 names, 1 first text, 2 as the earlier type, 10000+/20000+/30000+ t

    int CountNumberFields() const;
    int CountTextFields() const;
    // Reads one table at the data-file reader's cursor. False when the file ran out or
    // declared more than it holds.
    bool Read();
    // Save form (data/database_save.cpp): always opens with the tag -2.
    bool WriteSave();
    bool operator==(const DatabaseTypeTable&) const = default;
};

// The definition of one type as the ".project" file holds it.
struct DatabaseTypeDef {
    std::string typeName;
    std::string typeText;
    std::vector<std::string> dataNames{std::string()};
    std::vector<std::string> fieldNames{std::string()};
    std::vector<uint8_t> fieldBytes = std::vector<uint8_t>(100, 0);
    std::vector<std::string> fieldTexts{std::string()};
    std::vector<std::vector<std::string>> fieldTextLists{std::vector<std::string>()};
    std::vector<std::vector<int32_t>> fieldNumberLists{std::vector<int32_t>()};
    std::vector<int32_t> fieldDefaults{0};

    // Reads one definition at the data-file reader's cursor. False when the file ran out.
    bool Read();
    bool operator==(const DatabaseTypeDef&) const = default;
};

class Database {
public:
    int32_t kind = 1;  // 0 user, 1 variable, 2 system
    Database* systemDb = nullptr;
    Database* userDb = nullptr;
    Database* variableDb = nullptr;
    std::vector<DatabaseTypeTable> types;
    std::vector<DatabaseTypeDef> typeDefs;

    Database();
    bool operator==(const Database&) const = default;

    // Loads DataFolderName + baseName + ".dat" and ".project". kLoadRead when both were read,
    // kLoadRefused when a file was refused, kLoadFatal when one is missing or broken (reported;
    // the program must stop).
    [[nodiscard]] int32_t LoadFiles(const std::string& baseName);

    int32_t CountRows(int t) const;
    int32_t CountFields(int t) const;
    // Storage of a number cell, or null when the address is outside the type or not a number.
    int32_t* GetNumberCellPointer(int t, int d, int f);
    int32_t ReadNumber(int t, int d, int f);
    std::string ReadString(int t, int d, int f, std::string* destination = nullptr);
    bool WriteNumber(int t, int d, int f, int32_t value);
    bool WriteString(int t, int d, int f, const std::string& text);
    std::string GetTypeName(int t) const;
    std::string GetFieldName(int t, int f) const;
    std::string GetDataName(int t, int d, int depth) const;
    // Gives type t exactly n rows; new rows take the field defaults.
    void EnsureRows(int t, int n);
    // A variable database's values from a save (data/database_save.cpp), its definitions from
    // the game's files, brought to the game's current layout. False on a damaged record, which
    // leaves the database as it was.
    bool ReadSave();
    // Gives type `type` `count` fields of the classes listed (1 number, 2 text); fields beyond
    // the old count get `defaults` in every row.
    void ExtendTypeFields(int type, const std::vector<int32_t>& classes, int count,
                          const std::vector<int32_t>& defaults);

private:
    bool ReportMissingVariableDb();
};

// Version byte of the last ".dat" file read (0xC0, 0xC1 or 0xC2); the ".project" reader ends a
// definition after its type text when it is 0xC0.
extern int32_t g_DatabaseFormatVersion;

// A fresh database of that kind (0 user, 1 variable, 2 system).
Database MakeDatabaseOfKind(int32_t kind);
// The database the commands name by number: 0 variable, 1 system, 2 user; nullptr for another.
Database* DatabaseByNumber(int number);

// Row editing of the variable database used by the database commands.
bool InsertVariableDbRows(int t, int position, int count);
void ResetVariableDbRow(int t, int d);
