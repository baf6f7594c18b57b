#pragma once
// The variable store: every command argument, text code, page condition and move-route
// reference names its value by a 32-bit variable ID that is decoded here. The store owns the
// game's own variables and forwards the other ranges to their owners (random numbers, system
// values, characters, database cells).
#include <cstdint>
#include <string>
#include <vector>

struct Game_SystemState;
class Database;

// Map self variables are kept for map IDs below this bound: a larger ID (from a corrupted
// override or map number) reads 0 and is not written, so no write allocates unbounded memory.
constexpr int kMaxSelfVariableMaps = 100000;

// The longest text a string variable holds, far above any real game's use: a runaway text (one
// appended to itself again and again) is stopped here instead of taking all memory.
constexpr size_t kMaxStringBytes = size_t{64} << 20;
// Reports through the error report that a text would pass kMaxStringBytes; the caller then
// leaves its target as it was.
void ReportStringTooLong(size_t wantedBytes);

// The numbered variables: IDs from kNumberedFirst on, kNumberedCount of them, in sets of
// kNumberedSetSize (set 0 the normal variables, 1-9 the spare sets).
constexpr uint32_t kNumberedFirst = 2000000;
constexpr uint32_t kNumberedCount = 1000000;
constexpr uint32_t kNumberedSetSize = 100000;

struct Game_Variables {
    // The state record whose system values this store reads and writes: the live one, or a
    // save slot's own copy.
    Game_SystemState* systemState;
    // Map whose self variables the next access uses; -1 the current map.
    int32_t mapIdOverride = -1;
    // [map][event][slot 0-9]
    std::vector<std::vector<std::vector<int32_t>>> mapSelfVariables;
    // Set 0 the normal variables, 1-9 the spare sets; sized from the system database.
    std::vector<std::vector<int32_t>> numberedSets;
    std::vector<std::string> stringVariables;
    // One row of 100 numbers and one of 5 texts per common event.
    std::vector<std::vector<int32_t>> commonSelfValues;
    std::vector<std::vector<std::string>> commonSelfStrings;

    Game_Variables();
    // For the process-wide instance built before any game data exists: empty, no Reset (the
    // common events and databases it would size from may not be constructed yet).
    struct Unsized {};
    explicit Game_Variables(Unsized);

    // Empties the store and sizes it from the common-event list and the system database.
    void Reset();

    // `database` replaces the variable database for variable-database IDs (a save slot's);
    // null uses the live one.
    int32_t GetNumber(int32_t id, Database* database = nullptr);
    std::string GetString(int32_t id, Database* database = nullptr);
    void SetNumber(int32_t id, int32_t value, Database* database = nullptr);
    void SetString(int32_t id, Database* database, std::string value);
    // The normal or spare numbered variable `id` (2,000,000-2,999,999); 0 past a set's end.
    // Inline: page conditions read these on nearly every frame.
    int32_t NumberedValue(int32_t id) const {
        const uint32_t set = (static_cast<uint32_t>(id) - kNumberedFirst) / kNumberedSetSize;
        const uint32_t index = static_cast<uint32_t>(id) % kNumberedSetSize;
        if (set >= numberedSets.size() || index >= numberedSets[set].size()) return 0;
        return numberedSets[set][index];
    }
    // The slot of the normal or spare numbered variable `id`; null past a set's end or for any
    // other ID. One division: the variable commands ask on every operand.
    int32_t* NumberedSlot(int32_t id) {
        const uint32_t offset = static_cast<uint32_t>(id) - kNumberedFirst;
        if (offset >= kNumberedCount) return nullptr;
        // The normal set, most of a game's variables, without the division.
        if (offset < kNumberedSetSize && !numberedSets.empty()) {
            std::vector<int32_t>& normal = numberedSets.front();
            return offset < normal.size() ? normal.data() + offset : nullptr;
        }
        const uint32_t set = offset / kNumberedSetSize;
        const uint32_t index = offset - set * kNumberedSetSize;
        if (set >= numberedSets.size() || index >= numberedSets[set].size()) return nullptr;
        return &numberedSets[set][index];
    }
    // The slot holding the ID's number for the common-event precompiler, or null.
    int32_t* GetNumberPointer(int32_t id, int commonEventIndex);

    // Save form (interpreter/game_variables_save.cpp). restoreRandom: the saved generator
    // state becomes the game's. False on a damaged record, which leaves the store as it was.
    bool WriteSave();
    bool ReadSave(bool restoreRandom);

    // System value n (0-146) of this store's state record and the live game.
    int32_t GetSystemValue(int n);
    void SetSystemValue(int n, int32_t value);
    bool operator==(const Game_Variables&) const = default;

private:
    int32_t ReadDatabaseNumber(int32_t id, Database* database);
    std::string ReadDatabaseString(int32_t id, Database* database);
    void WriteDatabaseNumber(int32_t id, int32_t value, Database* database);
    void WriteMapSelfVariable(int map, int32_t id, int32_t value);
    void WriteProperty(int32_t id, int32_t value);
};

// Whether the ID names a number (false for the string ranges and for database cells whose
// type or item is missing or holds text).
bool IsNumericVariableId(int32_t id);
