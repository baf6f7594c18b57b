/*
 * Resets the spare sound slots against a resized global system database and checks the starting
 * rows and ring position.
 */
#include "sound/spare_sound_slots.h"

#include <gtest/gtest.h>

#include "core/game_runtime.h"
#include "data/data_state.h"
#include "data/database.h"

namespace {

TEST(SpareSoundSlots, SitAtTheEndOfEachSoundType) {
    Database saved = g_DataState.systemDatabase;
    g_DataState.systemDatabase.types.resize(2);
    g_DataState.systemDatabase.types[1].rows.resize(25);
    SpareSoundRows rows;
    rows.ringPosition[0] = 4;
    ResetSpareSoundSlots(rows);
    // Ten rows before the end of type 1's 25.
    EXPECT_EQ(rows.start[0], 15);
    EXPECT_EQ(rows.start[1], -11);  // types 2 and 3 do not exist
    EXPECT_EQ(rows.start[2], -11);
    EXPECT_EQ(rows.ringPosition[0], 0);
    // The database is global, so tests run later would otherwise see the resized types.
    g_DataState.systemDatabase = saved;
}

}  // namespace
