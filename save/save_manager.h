#pragma once
// The save manager: cached save slots and pending writes.
struct SaveManager {};

extern SaveManager g_SaveManager;
