#pragma once
// Permissions do not stop root: a test that needs the player to meet a folder it may not read or
// write runs it as the user nobody when the tests run as root.
#include <sys/types.h>

#include "tests/support/run_player.h"

constexpr uid_t kNobodyUser = 65534;

// As root, makes the player of `options` run as nobody; false when nobody cannot run the player
// here (then the test skips). Otherwise the player runs as the test's own user: true.
// `mustWrite`, when given, is a folder that nobody must be able to write for the test to mean
// anything.
bool RunPlayerUnprivileged(PlayerOptions& options, const char* mustWrite = nullptr);
