#pragma once
// The game's one random generator: the minimal-standard step (x 16807 mod 2^31 - 1) with draws
// above 2,000,000,000 drawn again. Its state is saved with the game and restored by replays.
#include <cstdint>

constexpr int kGameRandomNext = 0;
constexpr int kGameRandomGet = 1;
constexpr int kGameRandomSet = 2;

// Mode 0: the next value (1 to 2,000,000,000); mode 1: the state unchanged; mode 2: the state
// becomes `value`. A result of 0 would leave the generator stuck, so the state becomes the
// millisecond tick count instead, which is returned.
int32_t GameRandom(int mode, int32_t value = 0);
