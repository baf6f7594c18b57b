// The system-value and system-string tables: one row per number, and each field row reaching
// its own field of the state record.
#include "commands/system_value_table.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/game_system_state.h"
#include "interpreter/system_values.h"

namespace {

// Every field a row names, read from `state`: the rows' field values by number.
std::map<int, int32_t> FieldValues(Game_SystemState& state) {
    std::map<int, int32_t> values;
    for (const SystemValueRow& row : SystemValueRows()) {
        if (row.field != nullptr) values[row.n] = ReadSystemStateField(row.field(state));
    }
    return values;
}

TEST(SystemValueTable, EveryNumberUpToTheLastHasExactlyOneRow) {
    std::vector<int> rows(kLastSystemValue + 1, 0);
    for (const SystemValueRow& row : SystemValueRows()) {
        ASSERT_GE(row.n, 0);
        ASSERT_LE(row.n, kLastSystemValue);
        ++rows[static_cast<size_t>(row.n)];
    }
    for (int n = 0; n <= kLastSystemValue; ++n) EXPECT_EQ(rows[static_cast<size_t>(n)], 1) << n;

    int previous = 0;
    for (const SystemStringRow& row : SystemStringRows()) {
        EXPECT_GT(row.n, previous);
        EXPECT_EQ(FindSystemStringRow(row.n), &row);
        previous = row.n;
    }
    EXPECT_EQ(FindSystemStringRow(8), nullptr);
}

TEST(SystemValueTable, NoTwoRowsShareAField) {
    Game_SystemState state;
    std::map<void*, int> owner;
    for (const SystemValueRow& row : SystemValueRows()) {
        if (row.field == nullptr) continue;
        const auto [it, fresh] = owner.emplace(row.field(state).address, row.n);
        EXPECT_TRUE(fresh) << "values " << it->second << " and " << row.n;
    }
    std::map<std::string*, int> textOwner;
    for (const SystemStringRow& row : SystemStringRows()) {
        if (row.text == nullptr) continue;
        const auto [it, fresh] = textOwner.emplace(row.text(state), row.n);
        EXPECT_TRUE(fresh) << "strings " << it->second << " and " << row.n;
    }
}

// A plain field value (no write of its own) written twice takes two values, and no other
// value's field moves: a row pointing at a neighbour's field, or a clamp that swallows
// every value, shows here.
TEST(SystemValueTable, APlainWriteChangesItsOwnFieldOnly) {
    for (const SystemValueRow& row : SystemValueRows()) {
        if (row.field == nullptr || row.write != nullptr || row.readOnly) continue;
        Game_SystemState state;
        std::map<int, int32_t> before = FieldValues(state);
        WriteSystemValue(state, row.n, -7);
        const int32_t low = ReadSystemValue(state, row.n);
        WriteSystemValue(state, row.n, 7777);
        EXPECT_NE(ReadSystemValue(state, row.n), low) << row.n;
        std::map<int, int32_t> after = FieldValues(state);
        before.erase(row.n);
        after.erase(row.n);
        EXPECT_EQ(after, before) << row.n;
    }
}

TEST(SystemValueTable, ReadOnlyValuesIgnoreWrites) {
    for (const SystemValueRow& row : SystemValueRows()) {
        const bool clock = row.n >= 76 && row.n <= 82;  // may pass a second's boundary
        if (!row.readOnly || clock) continue;
        Game_SystemState state;
        const int32_t before = ReadSystemValue(state, row.n);
        const std::map<int, int32_t> fields = FieldValues(state);
        WriteSystemValue(state, row.n, before + 12345);
        EXPECT_EQ(ReadSystemValue(state, row.n), before) << row.n;
        EXPECT_EQ(FieldValues(state), fields) << row.n;
    }
}

}  // namespace
