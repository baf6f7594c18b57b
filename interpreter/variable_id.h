#pragma once
// Decoding of variable IDs shared by the store's reads and writes.
#include <cstdint>

class Database;

// Who a property ID names: a map event of the current map by its event ID, or the party
// (member 0 the hero, 1-5 the followers).
struct PropertyTarget {
    bool mapEvent = false;
    int number = 0;
};

constexpr int32_t kSelfVariableBase = 1000000;
constexpr int32_t kOldCommonSelfBase = 1500000;
constexpr int32_t kOldCommonSelfEnd = 1600000;
constexpr int32_t kNumberedBase = 2000000;
constexpr int32_t kStringBase = 3000000;
constexpr int32_t kStringEnd = 4000000;
constexpr int32_t kRandomBase = 8000000;
constexpr int32_t kSystemValueBase = 9000000;
constexpr int32_t kEventPropertyBase = 9100000;
constexpr int32_t kPartyPropertyBase = 9180000;
constexpr int32_t kPropertyEnd = 9190000;
constexpr int32_t kSystemStringBase = 9900000;
constexpr int32_t kSystemStringEnd = 10000000;
constexpr int32_t kCommonSelfBase = 15000000;
constexpr int32_t kCommonSelfEnd = 16000000;
constexpr int32_t kUserDbBase = 1000000000;
constexpr int32_t kVariableDbBase = 1100000000;
constexpr int32_t kNoDbBase = 1200000000;
constexpr int32_t kSystemDbBase = 1300000000;
constexpr int32_t kDbEnd = 1400000000;

inline bool InIdRange(int32_t id, int32_t begin, int32_t end) { return id >= begin && id < end; }

// A database cell ID: which database (0 user, 1 variable, 2 system; -1 none), type, data, item.
struct DatabaseCellId {
    int which = -1;
    int type = 0;
    int data = 0;
    int item = 0;
};

inline DatabaseCellId DecodeDatabaseCell(int32_t id) {
    DatabaseCellId cell;
    int32_t base;
    if (InIdRange(id, kUserDbBase, kVariableDbBase)) {
        cell.which = 0, base = kUserDbBase;
    } else if (InIdRange(id, kVariableDbBase, kNoDbBase)) {
        cell.which = 1, base = kVariableDbBase;
    } else if (InIdRange(id, kSystemDbBase, kDbEnd)) {
        cell.which = 2, base = kSystemDbBase;
    } else {
        return cell;
    }
    cell.type = (id - base) / 1000000;
    cell.data = id % 1000000 / 100;
    cell.item = id % 100;
    return cell;
}

// The database a decoded cell addresses; `given` replaces the variable database.
Database& DatabaseOfCell(const DatabaseCellId& cell, Database* given);

// A common self variable: common event and number 0-99 (5-9 are the text slots).
inline bool IsCommonSelfTextSlot(int32_t id) {
    int slot = id % 100;
    return slot >= 5 && slot <= 9;
}

// The character a property ID (9,100,000-9,189,999) addresses.
inline PropertyTarget PropertyTargetOf(int32_t id) {
    PropertyTarget target;
    if (id < kPartyPropertyBase) {
        target.mapEvent = true;
        target.number = (id - kEventPropertyBase) / 10;
    } else {
        target.number = (id - kPartyPropertyBase) / 10;
    }
    return target;
}
