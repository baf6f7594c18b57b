#include "save/system_state_record.h"

#include <cstdint>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/save_buffer_io.h"
#include "world/screen_filters.h"
#include "screen/mouse_cursor.h"

void WriteSystemStateRecord(Game_SystemState& state) {
    SaveWriteIo io{g_SaveBuffer};
    system_state_walk::WalkSystemState(io, state);
}

bool ReadSystemStateRecord(Game_SystemState& state) {
    SaveBuffer& buffer = g_SaveBuffer;
    if (buffer.overrun != 0) return false;
    // A damaged record must not leave this one half replaced: the fields are first read into a
    // copy, and only a record read whole is read again into this one.
    const int32_t start = buffer.position;
    {
        Game_SystemState trial(state);
        SaveReadIo io{buffer};
        system_state_walk::WalkSystemState(io, trial);
        if (!io.Ok()) return false;
    }
    buffer.position = start;
    SaveReadIo io{buffer};
    system_state_walk::WalkSystemState(io, state);

    if (io.Since(109)) ApplyMouseCursorShown(state.mouseCursorShown != 0);
    // Only the live record draws: a save slot's copy holding a screen would leak it.
    const bool live = &state == &g_CoreState.systemState;
    if (io.Since(137) && state.filtersOn != 0 && state.filterScreen == -1 && live) MakeFilterScreen(state);
    if (io.Since(138) && state.savedUiLanguage != -1) g_UiLanguage = state.savedUiLanguage > 0 ? 1 : 0;
    return true;
}
