#include "sound/spare_sound_slots.h"

#include "core/game_runtime.h"
#include "data/database.h"

void ResetSpareSoundSlots(SpareSoundRows& rows) {
    for (int kind = 0; kind < 3; ++kind) {
        int type = kind + 1;
        bool exists = type < static_cast<int>(g_SystemDatabase.types.size());
        rows.start[kind] = exists ? g_SystemDatabase.CountRows(type) - 10 : -11;
        rows.ringPosition[kind] = 0;
    }
}
