#pragma once
// The conditions of a map event page, read from the variable store.
#include <cstdint>

#include "data/map_file.h"

// Whether the page's conditions hold for the live event `eventId`.
bool CheckEventPageCondition(const EventPage& page, int32_t eventId);
