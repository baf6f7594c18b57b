/*
 * Takes the spare-row starts from the system database's current row counts, so they hold only
 * until those counts change.
 */
#include "sound/spare_sound_slots.h"

#include "core/game_runtime.h"
#include "data/data_state.h"
#include "data/database.h"

void ResetSpareSoundSlots(SpareSoundRows& rows) {
    for (int kind = 0; kind < 3; ++kind) {
        int type = kind + 1;
        bool exists = type < static_cast<int>(g_DataState.systemDatabase.types.size());
        // 30 rows give 20; zero rows give -10, still distinct from -11.
        rows.start[kind] = exists ? g_DataState.systemDatabase.CountRows(type) - 10 : -11;
        rows.ringPosition[kind] = 0;
    }
}
