#include "interpreter/event_page_condition.h"

#include <gtest/gtest.h>

#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/world_state.h"

namespace {

bool PageHolds(const EventPage& page, int32_t eventId) {
    PageConditionTable table;
    table.Build({page}, eventId);
    return table.HighestHoldingPage() == 0;
}

TEST(PageConditionTable, OperatorTable) {
    struct Case {
        const char* name;
        uint8_t op;
        int32_t left, right;
        bool holds;
    };
    // Operands below 1,000,000 are their own values.
    // clang-format off
    const Case cases[] = {
        {"greater", 0x01, 5, 4, true},   {"greater fails", 0x01, 4, 4, false}, {"at least", 0x11, 4, 4, true},
        {"equal", 0x21, 4, 4, true},     {"at most", 0x31, 5, 4, false},       {"less", 0x41, 3, 4, true},
        {"differs", 0x51, 3, 4, true},   {"bits 0 and 2 set", 0x61, 7, 5, true},
        {"bit 2 missing", 0x61, 3, 5, false}, {"operator 7 never", 0x71, 1, 1, false},
        {"negative literals", 0x41, -5, -4, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventPage page;
        page.conditionOperators[0] = c.op;
        page.conditionLeft[0] = c.left;
        page.conditionRight[0] = c.right;
        EXPECT_EQ(PageHolds(page, 1), c.holds);
    }
}

TEST(PageConditionTable, StopsAtTheFirstUnusedCondition) {
    EventPage page;
    page.conditionOperators = {0x21, 0x20, 0x01, 0x01};  // the third would fail, but 1 is unused
    page.conditionLeft = {3, 0, 0, 0};
    page.conditionRight = {3, 0, 9, 9};
    EXPECT_TRUE(PageHolds(page, 0));
    page.conditionOperators[1] = 0x21;
    EXPECT_FALSE(PageHolds(page, 0));
    page.conditionOperators = {0x20, 0x01, 0x01, 0x01};
    EXPECT_TRUE(PageHolds(page, 0));
}

TEST(PageConditionTable, SelfVariablesAreThoseOfTheEvent) {
    Game_Variables saved = g_InterpreterState.variables;
    const int savedMap = g_WorldState.currentMap.mapId;
    g_WorldState.currentMap.mapId = 1;
    g_InterpreterState.variables.SetNumber(1000073, 9);  // self variable 3 of event 7
    g_InterpreterState.variables.SetNumber(1000523, 4);  // self variable 3 of event 52
    EventPage page;
    page.conditionOperators[0] = 0x21;  // equal
    page.conditionLeft[0] = 1000523;    // on event 7's page: its own slot 3
    page.conditionRight[0] = 9;
    EXPECT_TRUE(PageHolds(page, 7));
    page.conditionLeft[0] = 4;
    page.conditionRight[0] = 1000523;  // outside 1,100,000-1,199,999: read as it stands
    EXPECT_TRUE(PageHolds(page, 7));
    page.conditionRight[0] = 1100003;  // the event's own slot 3 again
    page.conditionLeft[0] = 9;
    EXPECT_TRUE(PageHolds(page, 7));
    g_InterpreterState.variables = saved;
    g_WorldState.currentMap.mapId = savedMap;
}

TEST(PageConditionTable, NumberedVariablesReadAsTheStoreReadsThem) {
    Game_Variables saved = g_InterpreterState.variables;
    g_InterpreterState.variables.numberedSets.assign(3, std::vector<int32_t>(10, 0));
    g_InterpreterState.variables.numberedSets[0][4] = 11;
    g_InterpreterState.variables.numberedSets[2][9] = -6;
    // Set 0, a spare set, an index past the set's end, a set past the last one.
    for (const int32_t id : {2000004, 2200009, 2000010, 2999999, 2000000}) {
        SCOPED_TRACE(id);
        const int32_t value = g_InterpreterState.variables.GetNumber(id);
        EventPage page;
        page.conditionOperators[0] = 0x21;  // equal
        page.conditionLeft[0] = id;
        page.conditionRight[0] = value;
        EXPECT_TRUE(PageHolds(page, 0));
        page.conditionRight[0] = value + 1;
        EXPECT_FALSE(PageHolds(page, 0));
    }
    // A pending map override is spent by the read, as any read of the store spends it.
    g_InterpreterState.variables.mapIdOverride = 3;
    EventPage page;
    page.conditionOperators[0] = 0x21;
    page.conditionLeft[0] = 2000004;
    page.conditionRight[0] = 11;
    EXPECT_TRUE(PageHolds(page, 0));
    EXPECT_EQ(g_InterpreterState.variables.mapIdOverride, -1);
    g_InterpreterState.variables = saved;
}

// The table reads the variables at each test: a value changed after it was built counts.
TEST(PageConditionTable, ChoosesTheHighestHoldingPageFromLiveValues) {
    Game_Variables saved = g_InterpreterState.variables;
    g_InterpreterState.variables.numberedSets.assign(1, std::vector<int32_t>(10, 0));
    std::vector<EventPage> pages(3);
    pages[1].conditionOperators[0] = 0x21;  // page 1: variable 2 == 1
    pages[1].conditionLeft[0] = 2000002;
    pages[1].conditionRight[0] = 1;
    pages[2].conditionOperators[0] = 0x11;  // page 2: variable 2 >= 5
    pages[2].conditionLeft[0] = 2000002;
    pages[2].conditionRight[0] = 5;
    pages[0].conditionOperators[0] = 0x01;  // page 0: variable 3 > 0
    pages[0].conditionLeft[0] = 2000003;
    pages[0].conditionRight[0] = 0;
    PageConditionTable table;
    table.Build(pages, 4);
    EXPECT_EQ(table.HighestHoldingPage(), -1);
    const struct {
        int32_t v2, v3;
        int page;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {7, 1, 2}, {3, 0, -1}};
    for (const auto& c : cases) {
        g_InterpreterState.variables.numberedSets[0][2] = c.v2;
        g_InterpreterState.variables.numberedSets[0][3] = c.v3;
        EXPECT_EQ(table.HighestHoldingPage(), c.page) << c.v2 << "," << c.v3;
    }
    table.Build({}, 4);
    EXPECT_EQ(table.HighestHoldingPage(), -1);
    g_InterpreterState.variables = saved;
}

}  // namespace
