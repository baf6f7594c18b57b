#pragma once
// Reading and writing one variable of a save file without loading it into the running game. A
// write changes the cached slot only; the file is written at the frame's end.
#include <cstdint>
#include <string>

int32_t ReadSaveSlotVariable(int32_t slot, int32_t id, const std::string& prefixOrName);
std::string ReadSaveSlotStringVariable(int32_t slot, int32_t id, const std::string& prefixOrName);
void WriteSaveSlotVariable(int32_t slot, int32_t id, int32_t value, const std::string& prefixOrName);
void WriteSaveSlotStringVariable(int32_t slot, int32_t id, const std::string& value, const std::string& prefixOrName);
