#pragma once
// The field walks of the database records: the ".dat" type tables with their rows and the
// ".project" type definitions. `Io` is the data-file reader (kReading true: values are filled)
// or our game-data writer (values are emitted); both meet the same bytes in the same order.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/database.h"

// Rows of a type without number or text fields take no bytes in the file, so their count
// cannot be checked against the file's size; no game has more rows than this.
constexpr uint32_t kMaxRowsWithoutCells = 10000;
// Smallest stored forms: what a declared count of them needs at least.
constexpr int kMinTypeTableBytes = 8;  // field count and row count
constexpr int kMinTypeDefBytes = 16;   // name, field count, data count, type text

template <class Io>
bool WalkDatabaseRow(Io& io, DatabaseRow& row, int numberCount, int textCount) {
    // The writer enlarges a short row to its type's counts, as the reader sizes it.
    row.numbers.resize(static_cast<size_t>(numberCount), 0);
    row.strings.resize(static_cast<size_t>(textCount));
    for (int32_t& number : row.numbers) io.I32(number);
    for (std::string& text : row.strings) io.Text(text);
    return true;
}

template <class Io>
bool WalkDatabaseTypeTable(Io& io, DatabaseTypeTable& table) {
    // A table opens with its negative tag (from -2 down followed by the row-name source), or,
    // in older files, directly with its field count; a writer's tag of 0 or more means the latter.
    int32_t lead = table.headerTag < 0 ? table.headerTag : static_cast<int32_t>(table.slotKinds.size());
    io.I32(lead);
    uint32_t fieldCount = static_cast<uint32_t>(lead);
    if (lead < 0) {
        if (lead <= -2) io.I32(table.dataNameSource);
        table.headerTag = lead;
        fieldCount = static_cast<uint32_t>(table.slotKinds.size());
        io.Count32(fieldCount);
    }
    if (!io.Fits(fieldCount, 4)) return false;
    if constexpr (Io::kReading) table.slotKinds.assign(fieldCount, 0);
    for (int32_t& slot : table.slotKinds) io.I32(slot);
    uint32_t rowCount = static_cast<uint32_t>(table.rows.size());
    io.Count32(rowCount);
    int numberCount = table.CountNumberFields();
    int textCount = table.CountTextFields();
    int64_t rowBytes = 4 * (static_cast<int64_t>(numberCount) + textCount);
    if (rowBytes == 0 ? rowCount > kMaxRowsWithoutCells
                      : rowBytes > std::numeric_limits<int>::max() || !io.Fits(rowCount, static_cast<int>(rowBytes))) {
        return false;
    }
    if constexpr (Io::kReading) {
        // Each row starts empty and is sized once by its walk: no blank row copied first.
        table.rows.clear();
        table.rows.reserve(rowCount);
        for (uint32_t r = 0; r < rowCount; ++r) {
            DatabaseRow& row = table.rows.emplace_back(DatabaseRow{{}, {}});
            if (!WalkDatabaseRow(io, row, numberCount, textCount)) return false;
        }
        return true;
    }
    for (DatabaseRow& row : table.rows) {
        if (!WalkDatabaseRow(io, row, numberCount, textCount)) return false;
    }
    return true;
}

// A list stored with its own count into a list of fixed size: stored entries beyond the size
// are read past and dropped (a writer stores the list as it stands).
template <class Io, class T, class Each>
bool WalkCountedList(Io& io, std::vector<T>& list, int minBytesEach, Each each) {
    uint32_t count = static_cast<uint32_t>(list.size());
    io.Count32(count);
    if (!io.Fits(count, minBytesEach)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (i < list.size()) {
            if (!each(list[i])) return false;
        } else {
            T surplus{};
            if (!each(surplus)) return false;
        }
    }
    return true;
}

template <class Io>
bool WalkDatabaseTypeDef(Io& io, DatabaseTypeDef& def) {
    io.Text(def.typeName);
    uint32_t fieldCount = static_cast<uint32_t>(def.fieldNames.size());
    io.Count32(fieldCount);
    if (!io.Fits(fieldCount, 4)) return false;
    if constexpr (Io::kReading) def.fieldNames.assign(fieldCount, std::string());
    for (std::string& name : def.fieldNames) io.Text(name);
    uint32_t dataCount = static_cast<uint32_t>(def.dataNames.size());
    io.Count32(dataCount);
    if (!io.Fits(dataCount, 4)) return false;
    if constexpr (Io::kReading) {
        def.dataNames.assign(dataCount, std::string());
        def.fieldTexts.resize(fieldCount);
        def.fieldTextLists.resize(fieldCount);
        def.fieldNumberLists.resize(fieldCount);
        def.fieldDefaults.resize(fieldCount, 0);
    }
    for (std::string& name : def.dataNames) io.Text(name);
    io.Text(def.typeText);
    if (g_DatabaseFormatVersion == 0xC0) return true;

    auto byte = [&](uint8_t& b) {
        io.U8(b);
        return true;
    };
    auto number = [&](int32_t& n) {
        io.I32(n);
        return true;
    };
    auto text = [&](std::string& t) {
        io.Text(t);
        return true;
    };
    auto textList = [&](std::vector<std::string>& list) {
        uint32_t count = static_cast<uint32_t>(list.size());
        io.Count32(count);
        if (!io.Fits(count, 4)) return false;
        if constexpr (Io::kReading) list.assign(count, std::string());
        for (std::string& t : list) io.Text(t);
        return true;
    };
    auto numberList = [&](std::vector<int32_t>& list) {
        uint32_t count = static_cast<uint32_t>(list.size());
        io.Count32(count);
        if (!io.Fits(count, 4)) return false;
        if constexpr (Io::kReading) list.assign(count, 0);
        for (int32_t& n : list) io.I32(n);
        return true;
    };
    return WalkCountedList(io, def.fieldBytes, 1, byte) && WalkCountedList(io, def.fieldTexts, 4, text) &&
           WalkCountedList(io, def.fieldTextLists, 4, textList) &&
           WalkCountedList(io, def.fieldNumberLists, 4, numberList) &&
           WalkCountedList(io, def.fieldDefaults, 4, number);
}
