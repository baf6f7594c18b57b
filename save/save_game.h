#pragma once
// The save command's save: the running game copied into the file's slot and written.
#include <cstdint>
#include <string>

// True when the file was written, or when an input replay runs (nothing is saved then).
bool SaveGame(int32_t slot, const std::string& prefixOrName);
