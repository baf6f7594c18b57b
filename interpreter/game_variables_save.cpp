// Save form of the variable store: one walk for measuring, writing and reading. Reading sizes
// the lists from the saved counts but keeps what the current game needs beyond them (sets as
// large as the system database makes them, rows for common events added after the save).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game_random.h"
#include "core/save_buffer_io.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "interpreter/game_variables.h"

namespace {

constexpr int32_t kMaxNumberedSets = 9999;
constexpr int32_t kMaxCommonSelfRows = 10000;
constexpr size_t kCommonSelfValueSlots = 100;
constexpr size_t kCommonSelfTextSlots = 5;
// Strings were stored with a 16-bit length before this version.
constexpr int kInt32StringLengthVersion = 111;
constexpr size_t kMaxByteCount = 255;

// A stored count: within [0, limit] and able to fit its smallest elements in what is left.
template <class Io>
bool CountAccepted(Io& io, int32_t count, int32_t limit, int minBytesEach) {
    if constexpr (Io::kReading) {
        if (!io.Ok()) return false;
        if (count < 0 || count > limit) {
            io.Refuse();
            return false;
        }
    }
    return io.Fits(count, minBytesEach);
}

template <class Io>
void WalkString(Io& io, std::string& text) {
    if (io.Since(kInt32StringLengthVersion)) {
        io.Text(text);
    } else {
        io.Text16(text);
    }
}

template <class Io>
void WalkMapSelfVariables(Io& io, std::vector<std::vector<std::vector<int32_t>>>& maps) {
    int32_t mapCount = static_cast<int32_t>(maps.size());
    io.I32(mapCount);
    if (!CountAccepted(io, mapCount, INT32_MAX, 4)) return;
    if constexpr (Io::kReading) maps.resize(static_cast<size_t>(mapCount));
    for (std::vector<std::vector<int32_t>>& events : maps) {
        int32_t eventCount = static_cast<int32_t>(events.size());
        io.I32(eventCount);
        if (!CountAccepted(io, eventCount, INT32_MAX, 1)) return;
        if constexpr (Io::kReading) events.resize(static_cast<size_t>(eventCount));
        for (std::vector<int32_t>& slots : events) {
            uint32_t slotCount = static_cast<uint32_t>(std::min(slots.size(), kMaxByteCount));
            io.Count8(slotCount);
            if (!io.Fits(slotCount, 4)) return;
            if constexpr (Io::kReading) slots.resize(slotCount, 0);
            for (uint32_t i = 0; i < slotCount; ++i) io.I32(slots[i]);
        }
    }
}

template <class Io>
void WalkNumberedSets(Io& io, std::vector<std::vector<int32_t>>& sets) {
    int32_t setCount = static_cast<int32_t>(sets.size());
    io.I32(setCount);
    if (!CountAccepted(io, setCount, kMaxNumberedSets, 4)) return;
    if constexpr (Io::kReading) sets.resize(static_cast<size_t>(setCount));
    for (std::vector<int32_t>& set : sets) {
        int32_t size = static_cast<int32_t>(set.size());
        io.I32(size);
        if (!CountAccepted(io, size, INT32_MAX, 4)) return;
        // A set keeps the size the system database gives it; what the save does not cover is 0.
        if constexpr (Io::kReading) {
            if (set.size() < static_cast<size_t>(size)) set.resize(static_cast<size_t>(size));
            std::fill(set.begin() + size, set.end(), 0);
        }
        for (int32_t i = 0; i < size; ++i) io.I32(set[static_cast<size_t>(i)]);
    }
}

template <class Io>
void WalkStringVariables(Io& io, std::vector<std::string>& strings) {
    int32_t count = static_cast<int32_t>(strings.size());
    io.I32(count);
    if (!CountAccepted(io, count, INT32_MAX, io.Since(kInt32StringLengthVersion) ? 4 : 2)) return;
    if constexpr (Io::kReading) {
        if (strings.size() < static_cast<size_t>(count)) strings.resize(static_cast<size_t>(count));
        for (size_t i = static_cast<size_t>(count); i < strings.size(); ++i) strings[i].clear();
    }
    for (int32_t i = 0; i < count; ++i) WalkString(io, strings[static_cast<size_t>(i)]);
}

// Rows of the common events' self values or strings: one per common event of the game at least,
// rows the save lacks sized to `rowSize`.
template <class Io, class T, class Each>
void WalkCommonSelfRows(Io& io, std::vector<std::vector<T>>& rows, size_t rowSize, int minBytesEach, Each each) {
    int32_t rowCount = static_cast<int32_t>(rows.size());
    io.I32(rowCount);
    if (!CountAccepted(io, rowCount, kMaxCommonSelfRows, 1)) return;
    if constexpr (Io::kReading) {
        const size_t commonEvents = g_DataState.commonEvents.size();
        if (static_cast<size_t>(rowCount) < commonEvents) {
            rows.resize(commonEvents);
            for (size_t r = static_cast<size_t>(rowCount); r < commonEvents; ++r) rows[r].resize(rowSize);
        } else {
            rows.resize(static_cast<size_t>(rowCount));
        }
    }
    for (int32_t r = 0; r < rowCount; ++r) {
        std::vector<T>& row = rows[static_cast<size_t>(r)];
        uint32_t count = static_cast<uint32_t>(std::min(row.size(), kMaxByteCount));
        io.Count8(count);
        if (!io.Fits(count, minBytesEach)) return;
        if constexpr (Io::kReading) row.resize(count);
        for (uint32_t i = 0; i < count; ++i) each(row[i]);
    }
}

template <class Io>
void WalkVariables(Io& io, Game_Variables& store, int32_t& randomState) {
    io.I32(randomState);
    WalkMapSelfVariables(io, store.mapSelfVariables);
    WalkNumberedSets(io, store.numberedSets);
    // Variables' texts may carry internal text codes.
    io.codedTexts = true;
    WalkStringVariables(io, store.stringVariables);
    WalkCommonSelfRows(io, store.commonSelfValues, kCommonSelfValueSlots, 4, [&](int32_t& v) { io.I32(v); });
    const int textBytes = io.Since(kInt32StringLengthVersion) ? 4 : 2;
    WalkCommonSelfRows(io, store.commonSelfStrings, kCommonSelfTextSlots, textBytes,
                       [&](std::string& text) { WalkString(io, text); });
    io.codedTexts = false;
}

}  // namespace

bool Game_Variables::WriteSave() {
    int32_t randomState = GameRandom(kGameRandomGet);
    SaveWriteIo io{g_SaveBuffer};
    WalkVariables(io, *this, randomState);
    return true;
}

bool Game_Variables::ReadSave(bool restoreRandom) {
    // Read into a copy, so that a damaged record leaves the store as it was.
    Game_Variables read(*this);
    int32_t randomState = 0;
    SaveReadIo io{g_SaveBuffer};
    WalkVariables(io, read, randomState);
    if (!io.Ok()) return false;
    *this = std::move(read);
    if (restoreRandom) GameRandom(kGameRandomSet, randomState);
    return true;
}
