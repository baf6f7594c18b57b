/*
 * Defines the process-wide message list that loaders fill and callers show.
 */
#include "data/load_result.h"

std::vector<LoadMessage> g_LoadMessages;
