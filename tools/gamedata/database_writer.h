#pragma once
// Our writer of the database files: readable descriptions of types with their fields and rows,
// turned into the records the player reads and written as the ".dat" and ".project" files.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "data/database.h"
#include "tools/gamedata/byte_writer.h"

struct DatabaseFieldDesc {
    std::string name;
    bool isText = false;
    int32_t defaultValue = 0;  // number fields only
};

// One cell, in field order: a number for a number field, a text for a text field.
using DatabaseCell = std::variant<int32_t, std::string>;

struct DatabaseRowDesc {
    std::string name;
    std::vector<DatabaseCell> cells;  // missing cells take the default / the empty text
};

struct DatabaseTypeDesc {
    std::string name;
    std::vector<DatabaseFieldDesc> fields;
    std::vector<DatabaseRowDesc> rows;
    int32_t dataNameSource = 0;
};

// Both files of one database as records; tests may change them (odd slot kinds, tags, lists)
// before writing.
struct DatabaseFiles {
    std::vector<DatabaseTypeTable> types;
    std::vector<DatabaseTypeDef> typeDefs;
    uint8_t version = 0xC2;  // version byte of the ".dat" file; 0xC0 shortens the definitions
    uint8_t trailer = 0xC2;
    FileForm form;  // of the ".dat" file; the ".project" file's texts follow its encoding
};

DatabaseFiles DescribeDatabase(const std::vector<DatabaseTypeDesc>& types);
std::vector<uint8_t> DatabaseDatBytes(const DatabaseFiles& files);
std::vector<uint8_t> DatabaseProjectBytes(const DatabaseFiles& files);
// "DataBase", "CDataBase" or "SysDataBase" by kind 0 user, 1 variable, 2 system.
std::string DatabaseBaseName(int kind);
// Writes dataFolder + "BasicData/" + the base name + ".dat" and ".project" (dataFolder ends in "/").
bool WriteDatabaseFiles(const std::string& dataFolder, int kind, const DatabaseFiles& files);
