/*
 * Holds the one process-wide copy of the running data version.
 */
#include "core/data_version.h"

int g_GameDataVersion = -1;
