#pragma once
// The input update's side of the replay recording: each frame's basic keys as a code, gathered
// into runs of equal codes.
#include <cstdint>
#include <vector>

struct InputStateRecord;

constexpr int kMaxInputRunLength = 240;

// Bit 0 up, 1 down, 2 left, 3 right, 4 decide, 5 cancel, 6 sub, 7 button 4.
uint8_t BasicInputCode(const InputStateRecord& state);
// Adds one frame's code to the run being recorded (`runCode`, `runLength`). A changed code
// closes the run as the entry (length, code); a run reaching 240 frames is closed likewise.
void RecordInputCode(uint8_t code, uint8_t& runCode, int32_t& runLength, std::vector<uint8_t>& entryCodes,
                     std::vector<int32_t>& entryValues);
