#pragma once
// Results of the data-file loaders. A refused file has been reported and the game goes on
// without it; a fatal one (a broken file, a missing database file) has been reported and the
// program must stop, which only the game does (with exit status 1).
#include <cstdint>

constexpr int32_t kLoadRead = 1;
constexpr int32_t kLoadRefused = 0;
constexpr int32_t kLoadFatal = -1;
