/*
 * Checks how Game_Variables turns one integer ID into a storage place, and what reads and writes
 * do when the ID names nothing usable. The range of the ID picks the store: literals, map self
 * variables, numbered sets, strings, random numbers, character properties, common event slots or
 * database cells. The tests go through GetNumber, GetString, SetNumber, SetString and
 * GetNumberPointer, then look into the containers behind them. Two pieces of shared state matter
 * throughout: the current map, which self variables depend on, and mapIdOverride, which replaces
 * it for one access. Reports are read from the error log, which each TakeErrorLog call empties.
 */
#include <climits>
#include <set>

#include "i18n/message_dictionary.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "world/world_state.h"
#include "variables_fixture.h"

namespace {

struct NumberCase {
    int32_t id;
    int32_t expected;
};

// Each ID gets its own fixture, so no case can see values, grown containers or reports of another.
class VariableNumberReads : public VariableStoreTest, public testing::WithParamInterface<NumberCase> {};

// The empty log matters as much as the value: these reads fall back silently, unlike the old
// common self form and string variables read as numbers, which have tests of their own.
TEST_P(VariableNumberReads, RangesThatHoldNothingReadTheirSafeValue) {
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(GetParam().id), GetParam().expected);
    EXPECT_EQ(TakeErrorLog(), "");
}

// IDs below 1000000, negative ones included, are literals and return themselves. Many of the
// others are the first or last ID of a range, where an off-by-one in the range checks would show.
// 2099999 is index 99999 of set 0, which has 100 entries.
INSTANTIATE_TEST_SUITE_P(Store, VariableNumberReads,
                         testing::Values(NumberCase{-5, -5}, NumberCase{0, 0}, NumberCase{999999, 999999},
                                         NumberCase{INT_MIN, INT_MIN}, NumberCase{1000000, 0},
                                         NumberCase{1499999, 0},  // self variables never written
                                         NumberCase{1600000, 0}, NumberCase{1999999, 0}, NumberCase{4000000, 0},
                                         NumberCase{7999999, 0}, NumberCase{8000000, 0}, NumberCase{9190000, 0},
                                         NumberCase{9899999, 0},
                                         NumberCase{9900000, 0},  // a system string read as a number
                                         NumberCase{9999999, 0}, NumberCase{10000000, 0}, NumberCase{14999999, 0},
                                         NumberCase{15000205, 0},  // a common self text slot
                                         NumberCase{15999999, 0},  // no such common event
                                         NumberCase{16000000, 0}, NumberCase{999999999, 0}, NumberCase{1200000000, 0},
                                         NumberCase{1299999999, 0}, NumberCase{1400000000, 0}, NumberCase{INT_MAX, 0},
                                         NumberCase{2099999, 0}, NumberCase{2999999, 0},  // outside every numbered set
                                         NumberCase{9180031, -1},                         // follower 3 does not exist
                                         NumberCase{9100005, 0}));                        // no map event 0

struct StringCase {
    int32_t id;
    const char* expected;
};

class VariableStringReads : public VariableStoreTest, public testing::WithParamInterface<StringCase> {};

// Two fallbacks are told apart: "<<ERROR>>" where the range or slot holds no text at all, and an
// empty string where it holds texts but this one was never written.
TEST_P(VariableStringReads, RangesThatHoldNoTextReadTheirSafeValue) {
    EXPECT_EQ(g_InterpreterState.variables.GetString(GetParam().id), GetParam().expected);
    EXPECT_EQ(TakeErrorLog(), "");
}

// 15000204 and 15000205 are neighbouring slots on both sides of the border between numbers and
// texts, so one gives the error text and the other an empty string.
INSTANTIATE_TEST_SUITE_P(Store, VariableStringReads,
                         testing::Values(StringCase{-5, "<<ERROR>>"}, StringCase{123, "<<ERROR>>"},
                                         StringCase{999999, "<<ERROR>>"}, StringCase{1000123, "<<ERROR>>"},
                                         StringCase{1600005, "<<ERROR>>"}, StringCase{2000000, "<<ERROR>>"},
                                         StringCase{3000000, ""}, StringCase{3999999, ""},
                                         StringCase{8000005, "<<ERROR>>"}, StringCase{9000001, "<<ERROR>>"},
                                         StringCase{9180008, "<<ERROR>>"}, StringCase{9100129, "<<ERROR>>"},
                                         StringCase{9190009, "<<ERROR>>"}, StringCase{9900008, ""},
                                         StringCase{15000204, "<<ERROR>>"}, StringCase{15000205, ""},
                                         StringCase{15999909, ""},  // a common event without a row
                                         StringCase{16000000, "<<ERROR>>"}, StringCase{1250000000, "<<ERROR>>"},
                                         StringCase{1400000000, "<<ERROR>>"}, StringCase{INT_MAX, "<<ERROR>>"}));

// Both ends of the range are used, 1500000 and 1599999. Each check empties the log, so a report
// can only come from the call just before it.
TEST_F(VariableStoreTest, OldCommonSelfFormIsReportedOnEveryAccess) {
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1500000), 0);
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(L"読込先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません")),
              std::string::npos);
    EXPECT_EQ(g_InterpreterState.variables.GetString(1599999), "<<ERROR>>");
    EXPECT_NE(TakeErrorLog(), "");
    g_InterpreterState.variables.SetString(1500001, nullptr, "x");
    EXPECT_NE(TakeErrorLog().find(
                  TranslateMessageUtf8(L"格納先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数指定]です､格納できません")),
              std::string::npos);
    g_InterpreterState.variables.SetNumber(1500001, 3);  // refused without a report
    EXPECT_EQ(TakeErrorLog(), "");
}

// Unlike the silent ranges, this read returns -1 and writes a report. The expected text is
// formatted with the ID, so a report naming another ID would fail.
TEST_F(VariableStoreTest, StringVariableReadAsNumberReportsTheId) {
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(3000001), -1);
    std::string expected =
        FormatString(TranslateMessageUtf8(L"「変数」呼び出し時の呼び出しIDが不適切です => ID %d"), 3000001);
    EXPECT_NE(TakeErrorLog().find(expected), std::string::npos);
}

TEST_F(VariableStoreTest, MapSelfVariablesGrowOnWriteAndIgnoreTheHundredThousandsDigit) {
    // The ID splits into event 25 and slot 3; the map is not part of it and comes from the current
    // map, 4. The containers grow just far enough: 5 maps, 26 events, 4 slots.
    g_InterpreterState.variables.SetNumber(1000253, 7);
    // ASSERT rather than EXPECT, because the lines below index into these vectors and would read
    // out of bounds if they were shorter.
    ASSERT_EQ(g_InterpreterState.variables.mapSelfVariables.size(), 5u);
    ASSERT_EQ(g_InterpreterState.variables.mapSelfVariables[4].size(), 26u);
    EXPECT_EQ(g_InterpreterState.variables.mapSelfVariables[4][25], (std::vector<int32_t>{0, 0, 0, 7}));
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1000253), 7);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1200253), 7);
    // Slot 4 lies past the end of the row written above; reading it gives 0 and does not need the
    // row to grow.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1000254), 0);
    // The same ID now means another map's variable, one that was never written.
    g_WorldState.currentMap.mapId = 3;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1000253), 0);
}

// The override serves exactly one access, so it has to be set directly before the access it is
// meant for. Any number access in between, even of a literal, uses it up, and the intended one
// then falls back to the current map.
TEST_F(VariableStoreTest, MapOverrideIsConsumedByTheNextNumberAccessBelowTheDatabases) {
    g_InterpreterState.variables.SetNumber(1000001, 11);  // map 4
    g_InterpreterState.variables.mapIdOverride = 2;
    g_InterpreterState.variables.SetNumber(1000001, 5);
    EXPECT_EQ(g_InterpreterState.variables.mapIdOverride, -1);
    EXPECT_EQ(g_InterpreterState.variables.mapSelfVariables[2][0][1], 5);
    // The override is gone, so this reads map 4 again: 11, not the 5 just written to map 2.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1000001), 11);

    g_InterpreterState.variables.mapIdOverride = 2;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(42), 42);  // even a literal consumes it
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1000001), 11);

    g_InterpreterState.variables.mapIdOverride = 2;
    g_InterpreterState.variables.GetNumber(1000000000);  // a database read leaves it
    g_InterpreterState.variables.GetString(1000001);     // so does every string read
    EXPECT_EQ(g_InterpreterState.variables.mapIdOverride, 2);
    // The override set before the two reads above is still in force, so this finds the 5 stored
    // for map 2.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1000001), 5);

    g_InterpreterState.variables.mapIdOverride = 2;
    // The ID is a literal and the write is refused, but the override is cleared all the same.
    // String writes thus differ from string reads, which leave it alone.
    g_InterpreterState.variables.SetString(-3, nullptr, "refused");
    EXPECT_EQ(g_InterpreterState.variables.mapIdOverride, -1);
}

// Self variables grow on write, so an unchecked map number would ask for that many rows. A missing
// map and numbers from the bound upwards must be dropped before anything is resized.
TEST_F(VariableStoreTest, SelfVariableWritesWithoutAMapOrBeyondTheBoundAllocateNothing) {
    g_WorldState.currentMap.mapId = -1;
    g_InterpreterState.variables.SetNumber(1099999, 1);
    // Set again before each access, since the previous one has used it up.
    g_InterpreterState.variables.mapIdOverride = 2000000000;
    g_InterpreterState.variables.SetNumber(1099999, 1);
    // The bound itself is already refused; the highest map number that can be stored is one less.
    g_InterpreterState.variables.mapIdOverride = kMaxSelfVariableMaps;
    g_InterpreterState.variables.SetNumber(1000000, 1);
    EXPECT_TRUE(g_InterpreterState.variables.mapSelfVariables.empty());
    g_InterpreterState.variables.mapIdOverride = 2000000000;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1099999), 0);
    EXPECT_EQ(TakeErrorLog(), "");
}

// The digits after the leading 8 are the inclusive upper limit: 8000006 gives 0 to 6, and 8000000
// can only give 0.
TEST_F(VariableStoreTest, RandomNumbersStayWithinTheirRange) {
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(g_InterpreterState.variables.GetNumber(8000000), 0);
        int32_t value = g_InterpreterState.variables.GetNumber(8000006);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 6);
        seen.insert(value);
        int32_t wide = g_InterpreterState.variables.GetNumber(8999999);
        ASSERT_GE(wide, 0);
        ASSERT_LE(wide, 999999);
    }
    // All seven values must turn up, which catches a limit that is never reached. Missing one in
    // 400 even draws is so unlikely that the test does not fail by chance.
    EXPECT_EQ(seen.size(), 7u);
}

// Set n takes its size from the row count of system type 14 + n when the store is constructed:
// type 14 has 100 rows, type 17 has 5 and type 23 none.
TEST_F(VariableStoreTest, NumberedSetsAreSizedFromTheSystemDatabaseAndNeverGrow) {
    ASSERT_EQ(g_InterpreterState.variables.numberedSets.size(), 10u);
    EXPECT_EQ(g_InterpreterState.variables.numberedSets[0].size(), 100u);
    EXPECT_EQ(g_InterpreterState.variables.numberedSets[1].size(), 1u);
    EXPECT_EQ(g_InterpreterState.variables.numberedSets[3].size(), 5u);
    EXPECT_TRUE(g_InterpreterState.variables.numberedSets[9].empty());

    // The last valid index of sets 0 and 3, so the failing writes further down start exactly one
    // past the end.
    g_InterpreterState.variables.SetNumber(2000099, 1);
    g_InterpreterState.variables.SetNumber(2300004, -8);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000099), 1);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2300004), -8);
    EXPECT_EQ(TakeErrorLog(), "");

    // Index 100 needs 101 entries, and that is the size the report asks for. For 2300005 it is
    // index 5 of set 3, hence the 3 and the 6 in the second message.
    g_InterpreterState.variables.SetNumber(2000100, 1);
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(FormatString(
                  TranslateMessageUtf8(
                      L"エラー：以下の変数の保存領域が確保されていません、通常変数のサイズを%d個に増やしてください"),
                  101)),
              std::string::npos);
    EXPECT_NE(log.find("2000100"), std::string::npos);
    g_InterpreterState.variables.SetNumber(2300005, 1);
    EXPECT_NE(TakeErrorLog().find(FormatString(
                  TranslateMessageUtf8(
                      L"エラー：以下の変数の保存領域が確保されていません、予備変数%dのサイズを%d個に増やしてください"),
                  3, 6)),
              std::string::npos);
    // A refused write must not enlarge the set; only the database decides its size.
    EXPECT_EQ(g_InterpreterState.variables.numberedSets[0].size(), 100u);
    EXPECT_EQ(g_InterpreterState.variables.numberedSets[3].size(), 5u);
}

// Type 14, which would size set 0, still exists among the fifteen that remain, yet even that set
// stays empty.
TEST_F(VariableStoreTest, FifteenSystemTypesLeaveEveryNumberedSetEmpty) {
    g_DataState.systemDatabase.types.resize(15);
    // The sizes are taken at construction, so the store has to be built anew after the database
    // changes.
    g_InterpreterState.variables = Game_Variables();
    for (const auto& set : g_InterpreterState.variables.numberedSets) EXPECT_TRUE(set.empty());
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000000), 0);
}

// The ID is 15000000 + event * 100 + slot. Slots 5 to 9 are texts, kept apart from the 100 numbers
// of each event, so 15000104 is a number and 15000105 a text of event 1.
TEST_F(VariableStoreTest, CommonSelfVariablesSplitNumbersAndTexts) {
    ASSERT_EQ(g_InterpreterState.variables.commonSelfValues.size(), 2u);
    EXPECT_EQ(g_InterpreterState.variables.commonSelfValues[1].size(), 100u);
    EXPECT_EQ(g_InterpreterState.variables.commonSelfStrings[1].size(), 5u);

    g_InterpreterState.variables.SetNumber(15000199, 9);
    g_InterpreterState.variables.SetNumber(15000104, 4);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(15000199), 9);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(15000104), 4);
    g_InterpreterState.variables.SetString(15000105, nullptr, "first");
    EXPECT_EQ(g_InterpreterState.variables.GetString(15000105), "first");
    // Reading a text slot as a number gives 0 without a report, although writing a number there is
    // reported.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(15000105), 0);
    EXPECT_EQ(TakeErrorLog(), "");

    // Writes to events without a row: numbers are dropped silently, texts grow the rows.
    g_InterpreterState.variables.SetNumber(15099900, 1);
    EXPECT_EQ(g_InterpreterState.variables.commonSelfValues.size(), 2u);
    // Event 3 makes four text rows, and its row gets just one entry because slot 5 is stored at
    // index 0.
    g_InterpreterState.variables.SetString(15000305, nullptr, "grown");
    ASSERT_EQ(g_InterpreterState.variables.commonSelfStrings.size(), 4u);
    EXPECT_EQ(g_InterpreterState.variables.commonSelfStrings[3].size(), 1u);
    EXPECT_EQ(g_InterpreterState.variables.GetString(15000305), "grown");
    EXPECT_EQ(TakeErrorLog(), "");

    // The slot decides before the event does: event 2 has no row of numbers, but slot 5 is a text,
    // so this is reported and not silently dropped.
    g_InterpreterState.variables.SetNumber(15000205, 1);
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(L"整数をコモンセルフの文字列域に代入しようとしました")),
              std::string::npos);
    // Slot 10 is the first number after the texts.
    g_InterpreterState.variables.SetString(15000310, nullptr, "x");
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(L"文字列をコモンセルフの整数域に代入しようとしました")), std::string::npos);
    EXPECT_NE(log.find("15000310"), std::string::npos);
}

TEST_F(VariableStoreTest, StringVariablesKeepEveryByte) {
    // The explicit length keeps the zero byte; without it the string would end after the "a".
    const std::string bytes("a\0b\xff\x01\x02\x01", 7);
    g_InterpreterState.variables.SetString(3000010, nullptr, bytes);
    // Index 10 is written, so the vector holds 11 entries, and the ones skipped over read as empty
    // strings.
    EXPECT_EQ(g_InterpreterState.variables.stringVariables.size(), 11u);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000010), bytes);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000009), "");
    g_InterpreterState.variables.SetNumber(3000000, 1);  // ignored without a report
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "");
    EXPECT_EQ(TakeErrorLog(), "");
}

class RefusedStringWrites : public VariableStoreTest, public testing::WithParamInterface<int32_t> {};

TEST_P(RefusedStringWrites, ReportTheTargetAndTheText) {
    // A full copy, so the checks below also notice containers that grew without receiving the
    // text.
    Game_Variables before = g_InterpreterState.variables;
    g_InterpreterState.variables.SetString(GetParam(), nullptr, "txt");
    std::string expected = FormatString(
        TranslateMessageUtf8(
            L"格納先 %d 代入値「%s」  文字列操作：「文字列」を格納すべき場所に「変数」を代入しようとしました"),
        GetParam(), "txt");
    EXPECT_NE(TakeErrorLog().find(expected), std::string::npos);
    EXPECT_EQ(g_InterpreterState.variables.stringVariables, before.stringVariables);
    EXPECT_EQ(g_InterpreterState.variables.commonSelfStrings, before.commonSelfStrings);
}

// One or more IDs from each kind of place that refuses texts with this message. The old common
// self form has a message of its own, and text written to a hero property that is no text is
// ignored without any, so neither belongs here.
INSTANTIATE_TEST_SUITE_P(Store, RefusedStringWrites,
                         testing::Values(-1, 0, 999999, 1000001, 1600000, 2000000, 4000000, 8000001, 9000001, 9190009,
                                         9899999, 10000000, 16000000, 1200000000, 1400000000, INT_MAX));

TEST_F(VariableStoreTest, DatabaseCellsReadAndWriteThroughTheirDatabase) {
    // A cell ID is the database base + type * 1000000 + data * 100 + item, so 1003000201 is type
    // 3, data 2, item 1. Items 0 and 1 are the two numbers and item 2 is strings[0], because each
    // kind is counted separately.
    g_DataState.userDatabase.types[3].rows[2].numbers[1] = 77;
    g_DataState.systemDatabase.types[5].rows[0].strings[0] = "sys";
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1003000201), 77);
    EXPECT_EQ(g_InterpreterState.variables.GetString(1305000002), "sys");

    // A write past the last row first extends the type: data 12, item 5 -> 13 rows.
    g_InterpreterState.variables.SetNumber(1003001201, 40);
    EXPECT_EQ(g_DataState.userDatabase.types[3].rows.size(), 13u);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1003001201), 40);
    // The variable database, type 1, data 1, item 2: a text cell.
    g_InterpreterState.variables.SetString(1101000102, nullptr, "cell");
    EXPECT_EQ(g_InterpreterState.variables.GetString(1101000102), "cell");
    g_InterpreterState.variables.SetNumber(1305000001, -3);
    EXPECT_EQ(g_DataState.systemDatabase.types[5].rows[0].numbers[1], -3);
    EXPECT_EQ(TakeErrorLog(), "");
}

// The item's kind is fixed by the type, so a value of the other kind is reported and not
// converted. The message names the database, and the ID shows which cell was meant.
TEST_F(VariableStoreTest, DatabaseWritesOfTheWrongKindAndOutsideTheDatabasesAreReported) {
    g_InterpreterState.variables.SetNumber(1003000002, 5);  // item 2 is a text
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(
                  TranslateMessageUtf8(L"ユーザDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました")),
              std::string::npos);
    EXPECT_NE(log.find(FormatString(TranslateMessageUtf8(L"格納先 %d"), 1003000002)), std::string::npos);
    g_InterpreterState.variables.SetString(1100000001, nullptr, "x");  // item 1 is a number
    EXPECT_NE(TakeErrorLog().find(
                  TranslateMessageUtf8(L"可変DBの「変数」を格納すべき場所に「文字列」を代入しようとしました")),
              std::string::npos);
    // This ID lies between the variable and the system database. There is no cell to name, so the
    // general message is used, with the target and the value.
    g_InterpreterState.variables.SetNumber(1250000000, 1);
    EXPECT_NE(TakeErrorLog().find(
                  FormatString(TranslateMessageUtf8(L"格納先 %d 代入値 %d  変数処理:エラー、代入できません"),
                               1250000000, 1)),
              std::string::npos);
}

TEST_F(VariableStoreTest, VariableDatabaseReadsGrowRowsOnlyForOlderGames) {
    // With 319 here the read leaves the rows alone; with 318 the same read extends them. The ID
    // names data 5, so three rows become six.
    g_GameInfo.Values[15] = 319;
    g_InterpreterState.variables.GetNumber(1100000500);
    EXPECT_EQ(g_DataState.variableDatabase.types[0].rows.size(), 3u);
    g_GameInfo.Values[15] = 318;
    g_InterpreterState.variables.GetNumber(1100000500);
    EXPECT_EQ(g_DataState.variableDatabase.types[0].rows.size(), 6u);
}

TEST_F(VariableStoreTest, AGivenDatabaseReplacesOnlyTheVariableDatabase) {
    // A copy, so both databases have the same shape and differ only in the values written below.
    Database slot = g_DataState.variableDatabase;
    slot.types[1].rows[0].numbers[0] = 9;
    g_DataState.userDatabase.types[1].rows[0].numbers[0] = 4;
    // Only IDs of the variable database are redirected. The user database read further down gets
    // the same pointer and still returns the global 4.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1101000000, &slot), 9);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1101000000), 0);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1001000000, &slot), 4);
    g_InterpreterState.variables.SetNumber(1101000000, 12, &slot);
    g_InterpreterState.variables.SetString(1101000002, &slot, "slot text");
    EXPECT_EQ(slot.types[1].rows[0].numbers[0], 12);
    EXPECT_EQ(slot.types[1].rows[0].strings[0], "slot text");
    // The write through the pointer must leave the global database as it was.
    EXPECT_EQ(g_DataState.variableDatabase.types[1].rows[0].numbers[0], 0);
}

// The pointer leads straight into the containers, so it is valid only until the vector it points
// into is resized or replaced, for example by a database write that adds rows.
TEST_F(VariableStoreTest, NumberPointersReachTheSlotsTheIdsName) {
    int32_t* common = g_InterpreterState.variables.GetNumberPointer(15000103, 0);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common, &g_InterpreterState.variables.commonSelfValues[1][3]);
    // The 1600000 form carries no event number; the second argument supplies it. Slot 3 of event 1
    // is the same place as 15000103.
    EXPECT_EQ(g_InterpreterState.variables.GetNumberPointer(1600003, 1), common);
    EXPECT_EQ(g_InterpreterState.variables.GetNumberPointer(2000042, -1),
              &g_InterpreterState.variables.numberedSets[0][42]);
    EXPECT_EQ(g_InterpreterState.variables.GetNumberPointer(1003000201, -1),
              &g_DataState.userDatabase.types[3].rows[2].numbers[1]);
    // Null stands for everything without a number slot: text slots and text items, an event index
    // of -1 or past the end, an index past a numbered set, and ranges with no store. Map self
    // variables also give null, so callers must test the result before using it.
    for (auto [id, index] : std::vector<std::pair<int32_t, int>>{{1600007, 1},
                                                                 {1600003, -1},
                                                                 {1600003, 5},
                                                                 {15000107, 0},
                                                                 {15000503, 0},
                                                                 {2000100, 0},
                                                                 {3000000, 0},
                                                                 {1003000202, 0},
                                                                 {1250000000, 0},
                                                                 {16000001, 0},
                                                                 {1000001, 0}}) {
        EXPECT_EQ(g_InterpreterState.variables.GetNumberPointer(id, index), nullptr) << id << " " << index;
    }
}

// The answer comes from the ID and the database layout, not from stored values. True does not
// promise a place to read: 1250000000 and 1400000000 count as numeric although they belong to no
// database.
TEST_F(VariableStoreTest, NumericIdsAreToldFromTextIds) {
    struct Case {
        int32_t id;
        bool numeric;
    };
    for (Case c :
         {Case{-7, true}, Case{1600004, true}, Case{1600007, false}, Case{1600010, true}, Case{3000000, false},
          Case{15000205, false}, Case{15000210, true}, Case{9100019, false}, Case{9199999, false}, Case{9100018, true},
          Case{9900000, false}, Case{1003000001, true}, Case{1003000002, false},  // text item
          Case{1003000003, false},                                                // item beyond the type
          Case{1009000000, false},                                                // type beyond the database
          Case{1003999901, true},                                                 // the data number is not checked
          Case{1300000000, true}, Case{1250000000, true}, Case{1400000000, true}}) {
        EXPECT_EQ(IsNumericVariableId(c.id), c.numeric) << c.id;
    }
}

// The last digit 9 selects the graphic name, a text. Read as a number it gives 0.
TEST_F(VariableStoreTest, HeroPropertiesReachThePlayer) {
    g_WorldState.player.SetGraphic("CharaChip/hero.png");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9180009), "CharaChip/hero.png");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9180009), 0);
    g_InterpreterState.variables.SetString(9180009, nullptr, "CharaChip/other.png");
    EXPECT_EQ(g_WorldState.player.graphicName, "CharaChip/other.png");
    // Digit 8 is no text property and 9180019 is not the hero's slot. Neither write may change the
    // hero's graphic, and neither is reported.
    g_InterpreterState.variables.SetString(9180008, nullptr, "ignored.png");
    g_InterpreterState.variables.SetString(9180019, nullptr, "no follower.png");
    EXPECT_EQ(g_WorldState.player.graphicName, "CharaChip/other.png");
    EXPECT_EQ(TakeErrorLog(), "");
}

// Values outside 1 to 9 act as the nearest limit: 12 counts as 9 and -4 as 1. Without eight-way
// graphics the hero's 7 and 9 fold to 8 and 1 and 3 to 2, while a map event folds 7 and 9 to 2. 5
// becomes 2 in each case tried here.
TEST(VariableDirection, PropertyWritesFoldDirectionsTheChipCannotShow) {
    struct Case {
        int value;
        bool mapEvent, eightWay;
        int expected;
    };
    for (Case c : {Case{7, false, false, 8}, Case{9, false, false, 8}, Case{1, false, false, 2},
                   Case{3, false, false, 2}, Case{5, false, false, 2}, Case{12, false, false, 8},
                   Case{-4, false, false, 2}, Case{7, true, false, 2}, Case{9, true, false, 2}, Case{4, true, false, 4},
                   Case{7, false, true, 7}, Case{5, false, true, 2}, Case{5, true, true, 2}, Case{12, true, true, 9}}) {
        // The three inputs are printed because all cases share this one check.
        EXPECT_EQ(NormalisePropertyDirection(c.value, c.mapEvent, c.eightWay), c.expected)
            << c.value << " " << c.mapEvent << " " << c.eightWay;
    }
}

}  // namespace
