#pragma once
// A game that restarts itself runs on in a second player that the first one started: no child of
// the test, so it is found by the game folder it was started on.
#include <filesystem>
#include <string>

// Waits until the second run of `game` has written its result and ended (so that nothing of it
// writes any more), then returns the result. Both waits are hang guards only.
std::string RestartedResult(const std::filesystem::path& game);
