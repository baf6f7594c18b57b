#pragma once
#include <cstdint>

// The sound effect of a route's sound code: the sound manager sits above the map world, so the
// game installs the player of system-database sound effects here. Null plays nothing.
extern void (*g_RouteSoundPort)(int32_t index);
