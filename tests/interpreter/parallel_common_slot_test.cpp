/*
 * Checks that refreshing a slot gives it one interpreter while its common event should run in
 * parallel, and removes it when the condition fails.
 */
#include "interpreter/parallel_common_slot.h"

#include <gtest/gtest.h>

#include "data/common_event.h"
#include "data/data_state.h"

namespace {

TEST(ParallelCommonSlot, StartsAndStopsItsInterpreter) {
    g_DataState.commonEvents = std::vector<CommonEvent>(3);
    g_DataState.commonEvents[0].trigger = 0x03;         // always
    g_DataState.commonEvents[1].trigger = 0x62;         // while (v AND 6) = 6
    g_DataState.commonEvents[1].conditionVariable = 7;  // a literal stands for its own number
    g_DataState.commonEvents[1].conditionValue = 6;
    g_DataState.commonEvents[2].trigger = 0x01;  // autorun: never a slot
    ParallelCommonSlot always{0, {}};
    ParallelCommonSlot conditional{1, {}};
    ParallelCommonSlot autorun{2, {}};
    always.Refresh();
    conditional.Refresh();
    autorun.Refresh();
    EXPECT_EQ(always.interpreters.size(), 1u);
    EXPECT_EQ(conditional.interpreters.size(), 1u);
    EXPECT_TRUE(autorun.interpreters.empty());
    // A second refresh must keep the running interpreter, not add another.
    always.Refresh();
    EXPECT_EQ(always.interpreters.size(), 1u);
    // 5 AND 6 is 4, not 6, so the condition that held for 7 now fails.
    g_DataState.commonEvents[1].conditionVariable = 5;
    conditional.Refresh();
    EXPECT_TRUE(conditional.interpreters.empty());
    // There is no fixture here, so the shared list is put back by hand for later tests.
    g_DataState.commonEvents = MakeCommonEventList();
}

}  // namespace
