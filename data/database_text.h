#pragma once
// Rows of one database type as comma-separated text: the export writes a header line of field
// names and one line per row; the import reads such a text back into the rows.
#include <cstdint>
#include <string>

class Database;

// The whole export text: UTF-8 signature, header line, rows firstRow .. firstRow + rowCount - 1.
std::string BuildDatabaseExportText(Database& database, int t, int firstRow, int rowCount);
// Writes that text to `path`, replacing the file; a file that cannot be written is left alone.
void ExportDatabaseToFile(Database& database, const std::string& path, int t, int firstRow, int rowCount);

// Parses file bytes. With apply 0 nothing is stored and the result is the number of rows the
// text holds; with apply 1 the values go into rows firstRow, firstRow + 1, ... of type t. A text
// with the UTF-8 signature is UTF-8, one without it when all of it is valid UTF-8, else it is in
// the game's code page.
int32_t ParseDatabaseText(Database& database, const std::string& bytes, int t, int firstRow, int rowCount, int apply);
// Reads the file at `path` through the file layer and parses it. 0 when the file is missing
// (reported, and `failed` set); nothing is then stored.
int32_t ImportDatabaseFromFile(Database& database, const std::string& path, int t, int firstRow, int rowCount,
                               int apply, bool* failed = nullptr);
