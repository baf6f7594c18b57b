#pragma once
// Every screen-wide effect of the state record has its file here: tone (world/screen_tone.h),
// flash (world/screen_flash.h), filters (world/screen_filters.h) and captures
// (world/screen_captures.h). The screen shake moves the map's view and stays with the map
// (world/map_update.cpp).
struct Game_SystemState;

// Once per update pass: every effect's countdown.
void UpdateScreenEffects(Game_SystemState& state);
