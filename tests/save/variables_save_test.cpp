/*
 * Builds small variable stores, writes them through WriteSave and reads them back through
 * ReadSave, comparing both the bytes and the resulting lists. Records laid by hand with SaveBytes
 * pin the layout independently of the writer, so a mistake made alike in writer and reader still
 * shows. The tests share the global save buffer, the common event list and the random generator,
 * so a generator value is set before it is checked, and BeginReading must come before a ReadSave.
 * The later tests load records whose sizes, version or bytes do not match the current store.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_random.h"
#include "core/save_buffer.h"
#include "core/text_conversion.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "interpreter/game_variables.h"
#include "tests/save/save_bytes.h"

namespace {

// A store with nothing in it, sized by hand.
Game_Variables EmptyStore() {
    // Ten empty sets, so that tests can assign sets 0 to 9 by index without growing the list
    // first.
    Game_Variables store{Game_Variables::Unsized{}};
    store.numberedSets.assign(10, {});
    return store;
}

std::vector<uint8_t> WriteStore(Game_Variables& store) {
    // EXPECT_TRUE reports a refused write without leaving the lambda early, so the caller still
    // gets whatever bytes were made and the comparison shows how they differ.
    return WriteTwoPasses([&] { EXPECT_TRUE(store.WriteSave()); });
}

class VariablesSaveTest : public ::testing::Test {
protected:
    void SetUp() override { savedCommonEvents_ = g_DataState.commonEvents; }
    // Reading as version 110 or 125 must not carry over into a later test, so the buffer goes back
    // to the current version and UTF-8 text.
    void TearDown() override {
        g_DataState.commonEvents = savedCommonEvents_;
        g_SaveBuffer.version = kCurrentSaveVersion;
        g_SaveBuffer.utf8Text = 1;
    }
    // Only the number of events matters here; each is a default one, and the previous list is
    // dropped.
    void SetCommonEventCount(size_t count) { g_DataState.commonEvents.assign(count, CommonEvent()); }

private:
    std::vector<CommonEvent> savedCommonEvents_;
};

TEST_F(VariablesSaveTest, WriterLaysOutTheStoreAsTheTableSays) {
    GameRandom(kGameRandomSet, 31337);
    Game_Variables store = EmptyStore();
    // The nesting is map, then event, then slot: -3 is slot 0 of event 1 on map 2. Event 0 there
    // has no slots but still takes a count byte.
    store.mapSelfVariables = {{{1, 2}}, {}, {{}, {-3}}};
    store.numberedSets.assign(10, {});
    store.numberedSets[0] = {7, 8};
    store.stringVariables = {"", "ab"};
    store.commonSelfValues = {{5}};
    store.commonSelfStrings = {{"x", ""}};
    SaveBytes expected;
    expected.I32(31337);
    expected.I32(3).I32(1).U8(2).I32s({1, 2});  // map 0: one event with two slots
    expected.I32(0);                            // map 1: no events and nothing else
    expected.I32(2).U8(0).U8(1).I32(-3);        // map 2
    expected.I32(10).I32(2).I32s({7, 8});
    // An empty set still writes its 32-bit count, so the reader can find the set after it.
    for (int set = 1; set < 10; ++set) expected.I32(0);
    expected.I32(2).Text32("").Text32("ab");
    // Common rows are counted in 32 bits, but the cells within a row in one byte, as with the
    // slots of a map event.
    expected.I32(1).U8(1).I32(5);
    expected.I32(1).U8(2).Text32("x").Text32("");
    EXPECT_EQ(WriteStore(store), expected.bytes);
}

TEST_F(VariablesSaveTest, RoundTripRestoresTheStoreAndOnlyOptionallyTheGenerator) {
    SetCommonEventCount(2);
    Game_Variables store = EmptyStore();
    store.mapSelfVariables = {{}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    // A large negative value fills all four bytes and the sign; together with set 9 below it
    // leaves eight empty sets between, so a shifted set shows.
    store.numberedSets[0] = {1, -2000000000, 3};
    store.numberedSets[9] = {42};
    store.stringVariables = {"まほう", "", "\x01\x02\x01x"};
    store.commonSelfValues.assign(2, std::vector<int32_t>(100, 6));
    store.commonSelfStrings.assign(2, std::vector<std::string>(5, "s"));
    GameRandom(kGameRandomSet, 2024);
    std::vector<uint8_t> image = WriteStore(store);

    for (bool restoreRandom : {false, true}) {
        SCOPED_TRACE(restoreRandom);
        // The saved generator value is 2024; starting from 99 tells a restored generator from one
        // left alone.
        GameRandom(kGameRandomSet, 99);
        Game_Variables loaded = EmptyStore();
        BeginReading(image);
        ASSERT_TRUE(loaded.ReadSave(restoreRandom));
        EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
        EXPECT_EQ(loaded.mapSelfVariables, store.mapSelfVariables);
        EXPECT_EQ(loaded.numberedSets, store.numberedSets);
        EXPECT_EQ(loaded.stringVariables, store.stringVariables);
        EXPECT_EQ(loaded.commonSelfValues, store.commonSelfValues);
        EXPECT_EQ(loaded.commonSelfStrings, store.commonSelfStrings);
        EXPECT_EQ(GameRandom(kGameRandomGet), restoreRandom ? 2024 : 99);
    }
}

TEST_F(VariablesSaveTest, SavedListsMeetTheSizesOfTheCurrentGame) {
    SetCommonEventCount(5);
    // Saved: set 0 of 50 values, set 1 of 50 values, 4 strings, 3 common events' rows.
    SaveBytes b;
    // Generator value 1, then no maps.
    b.I32(1).I32(0);
    b.I32(2).I32(50);
    for (int i = 0; i < 50; ++i) b.I32(i + 1);
    b.I32(50);
    for (int i = 0; i < 50; ++i) b.I32(-1);
    b.I32(4).Text32("a").Text32("b").Text32("c").Text32("d");
    b.I32(3);
    for (int r = 0; r < 3; ++r) b.U8(1).I32(r + 10);
    b.I32(3);
    for (int r = 0; r < 3; ++r) b.U8(1).Text32("r");

    Game_Variables store = EmptyStore();
    // The nines are stale on purpose: after the load, entry 49 must be the saved 50 and entries 50
    // to 99 must be 0, so leftovers of the old list would fail.
    store.numberedSets[0].assign(100, 9);  // sized 100 by the system database
    store.numberedSets[1].assign(20, 9);
    store.stringVariables.assign(6, "old");
    store.commonSelfValues.assign(5, std::vector<int32_t>(100, 0));
    store.commonSelfStrings.assign(5, std::vector<std::string>(5));
    BeginReading(b.bytes);
    ASSERT_TRUE(store.ReadSave(false));
    EXPECT_EQ(g_SaveBuffer.position, b.size());
    // The number of sets follows the save, dropping from ten to two, while a set is never cut
    // below its current size and grows when the save holds more.
    ASSERT_EQ(store.numberedSets.size(), 2u);
    ASSERT_EQ(store.numberedSets[0].size(), 100u);
    EXPECT_EQ(store.numberedSets[0][49], 50);
    EXPECT_EQ(store.numberedSets[0][50], 0);
    EXPECT_EQ(store.numberedSets[0][99], 0);
    EXPECT_EQ(store.numberedSets[1], std::vector<int32_t>(50, -1));
    EXPECT_EQ(store.stringVariables, (std::vector<std::string>{"a", "b", "c", "d", "", ""}));
    ASSERT_EQ(store.commonSelfValues.size(), 5u);
    // Row 2 was saved as 2 + 10 = 12. A saved row keeps its own length of one value and is not
    // padded to 100; only rows 3 and 4, which the save lacks, have the full size.
    EXPECT_EQ(store.commonSelfValues[2], std::vector<int32_t>{12});
    EXPECT_EQ(store.commonSelfValues[3], std::vector<int32_t>(100, 0));
    EXPECT_EQ(store.commonSelfValues[4].size(), 100u);
    EXPECT_EQ(store.commonSelfStrings[0], std::vector<std::string>{"r"});
    EXPECT_EQ(store.commonSelfStrings[4], std::vector<std::string>(5));
}

TEST_F(VariablesSaveTest, OldStringFormsAreReadByVersion) {
    // Version 110: a 16-bit length of 6 holding three letters and three zeros; the backslash code
    // in its older form (0x01 0x01) is widened too.
    SaveBytes b;
    b.I32(1).I32(0).I32(0);
    // The 16-bit length counts the closing zeros too: 4 is three bytes of text and one zero. The
    // text ends at the first zero, but the reader must still step over the rest of the 6 bytes to
    // find the next string.
    b.I32(2).I16(6).Raw("abc").U8(0).U8(0).U8(0).I16(4).Raw("\x01\x01z").U8(0);
    b.I32(0).I32(0);
    Game_Variables store = EmptyStore();
    BeginReading(b.bytes, 110);
    ASSERT_TRUE(store.ReadSave(false));
    EXPECT_EQ(g_SaveBuffer.position, b.size());
    EXPECT_EQ(store.stringVariables, (std::vector<std::string>{"abc", "\x01\x02\x01z"}));

    // Version 125 with texts in the game's code page: converted, codes already wide.
    SetGameCharset(0);
    SaveBytes c;
    c.I32(1).I32(0).I32(0);
    // The first two bytes are one kana in the code page and become its UTF-8 form; the three code
    // bytes after it must pass through unchanged, not be widened a second time.
    c.I32(1).Text32(std::string("\x82\xA0\x01\x02\x01", 5));
    c.I32(0).I32(0);
    BeginReading(c.bytes, 125, 0);
    ASSERT_TRUE(store.ReadSave(false));
    EXPECT_EQ(store.stringVariables[0], "あ\x01\x02\x01");
}

TEST_F(VariablesSaveTest, DamagedRecordsFailAndLeaveTheStoreAsItWas) {
    SetCommonEventCount(1);
    Game_Variables store = EmptyStore();
    store.mapSelfVariables = {{{4, 4}}};
    store.numberedSets[0] = {1, 2, 3};
    store.stringVariables = {"keep"};
    store.commonSelfValues = {std::vector<int32_t>(100, 7)};
    store.commonSelfStrings = {std::vector<std::string>(5, "k")};
    GameRandom(kGameRandomSet, 555);
    const std::vector<uint8_t> image = WriteStore(store);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The records start with a plausible generator value of 1, so the fault comes only after that
    // value could have been read.
    std::vector<Case> cases = {
        {"negative map count", SaveBytes().I32(1).I32(-1).bytes},
        {"map count beyond the bytes", SaveBytes().I32(1).I32(100000000).bytes},
        {"10,000 sets", SaveBytes().I32(1).I32(0).I32(10000).Append(SaveBytes().I32s({0, 0, 0, 0})).bytes},
        {"negative set size", SaveBytes().I32(1).I32(0).I32(1).I32(-5).bytes},
        {"10,001 common rows", SaveBytes().I32(1).I32(0).I32(0).I32(0).I32(10001).bytes},
        {"negative string rows", SaveBytes().I32(1).I32(0).I32(0).I32(0).I32(0).I32(-1).bytes},
    };
    // Steps of 3 against 4-byte numbers make cuts fall inside fields as well as between them; cut
    // 0 is an empty record, and the whole image is never among them.
    for (int32_t cut = 0; cut < static_cast<int32_t>(image.size()); cut += 3) {
        cases.push_back({"truncated", std::vector<uint8_t>(image.begin(), image.begin() + cut)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " (" << c.bytes.size() << " bytes)");
        // A new copy for each case, so damage done by one failed load cannot hide in or spoil the
        // next.
        Game_Variables target = store;
        GameRandom(kGameRandomSet, 77);
        BeginReading(c.bytes);
        // Restoring the generator is asked for, yet it must stay at 77: its value comes first in
        // the record, so it may be applied only once the rest has been read.
        EXPECT_FALSE(target.ReadSave(true));
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_EQ(target.mapSelfVariables, store.mapSelfVariables);
        EXPECT_EQ(target.numberedSets, store.numberedSets);
        EXPECT_EQ(target.stringVariables, store.stringVariables);
        EXPECT_EQ(target.commonSelfValues, store.commonSelfValues);
        EXPECT_EQ(GameRandom(kGameRandomGet), 77);
    }
}

}  // namespace
