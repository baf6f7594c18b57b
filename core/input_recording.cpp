/*
 * Packs a frame's eight basic held flags into one byte and gathers equal bytes into counted runs,
 * appending each closed run to two parallel vectors of the caller.
 */
#include "core/input_recording.h"

#include "core/input_state.h"

uint8_t BasicInputCode(const InputStateRecord& s) {
    return static_cast<uint8_t>((s.upHeld ? 1 : 0) | (s.downHeld ? 2 : 0) | (s.leftHeld ? 4 : 0) |
                                (s.rightHeld ? 8 : 0) | (s.decideHeld ? 16 : 0) | (s.cancelHeld ? 32 : 0) |
                                (s.subHeld ? 64 : 0) | (s.button4Held ? 128 : 0));
}

void RecordInputCode(uint8_t code, uint8_t& runCode, int32_t& runLength, std::vector<uint8_t>& entryCodes,
                     std::vector<int32_t>& entryValues) {
    if (code != runCode) {
        if (runLength > 0) {
            entryCodes.push_back(static_cast<uint8_t>(runLength));
            entryValues.push_back(runCode);
        }
        runCode = code;
        runLength = 1;
        return;
    }
    if (++runLength >= kMaxInputRunLength) {
        entryCodes.push_back(static_cast<uint8_t>(kMaxInputRunLength));
        entryValues.push_back(code);
        // Length 0 means no open run: the same code starts again at 1, and a different one
        // replaces it without adding an empty entry.
        runLength = 0;
    }
}
