/*
 * Steps tone, flash, filters and captures once per pass. A divider of zero or less counts as 1,
 * and it reaches just tone and flash.
 */
#include "world/screen_effects.h"

#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "world/screen_captures.h"
#include "world/screen_filters.h"
#include "world/screen_flash.h"
#include "world/screen_tone.h"

void UpdateScreenEffects(Game_SystemState& state) {
    const int divider = g_UpdateDivider > 0 ? g_UpdateDivider : 1;
    UpdateScreenTone(state, divider);
    UpdateScreenFlash(state, divider);
    UpdateScreenFilters(state);
    UpdateScreenCaptures(state);
}
