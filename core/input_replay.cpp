/*
 * Plays recorded input back frame by frame, restores a record from a save and compares the random
 * generator's state on the way. Codes and values are parallel vectors: runs carry input bits, seed
 * entries the generator's state. readPosition only moves forward, and running out of entries
 * raises the stop flag, on which UpdateInput stops working during playback.
 */
#include "core/input_replay.h"

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/game_random.h"
#include "core/save_buffer.h"
#include "core/string_utils.h"

// process-wide: a replay started by loading a save plays on through the reset that starts it.
int g_ReplayPlaying = 0;
int g_ReplayStopRequested = 0;

namespace {

// Seed checks among the first entries belong to the start of the recording and are not compared.
constexpr int32_t kFirstCheckedSeedEntry = 10;
constexpr uint8_t kLastRunCode = 249;

}  // namespace

InputReplay::InputReplay() {
    FlushRun();
    entryCodes.push_back(kReplaySeedEntry);
    entryValues.push_back(GameRandom(1));
}

void InputReplay::FlushRun() {
    if (runLength > 0) {
        entryCodes.push_back(static_cast<uint8_t>(runLength));
        entryValues.push_back(runCode);
    }
    runCode = 0;
    runLength = 0;
}

void InputReplay::PlayStep(uint8_t played[8]) {
    for (int i = 0; i < 8; ++i) played[i] = 0;
    const int32_t count = static_cast<int32_t>(entryCodes.size());
    while (readPosition >= 0 && readPosition < count) {
        // A reference, because playing uses the entry up: a run of 3 is counted down to 0 over
        // three frames, and the fourth call skips it.
        uint8_t& code = entryCodes[readPosition];
        const int32_t value = readPosition < static_cast<int32_t>(entryValues.size()) ? entryValues[readPosition] : 0;
        if (code >= 1 && code <= kLastRunCode) {
            for (int bit = 0; bit < 8; ++bit) played[bit] = (value >> bit) & 1;
            --code;
            ++playedFrames;
            return;
        }
        if (code == kReplaySeedCheckEntry && readPosition >= kFirstCheckedSeedEntry) {
            const int32_t current = GameRandom(1);
            if (current != value) {
                ShowErrorBox(true,
                             FormatString(TranslateMessageUtf8(L"乱数シードが違います 保存=%d 現在=%d"), value,
                                          current),
                             "", "");
            }
        }
        // Spent runs and seed entries take no frame of their own, so the loop goes on to the next
        // run.
        ++readPosition;
    }
    ShowErrorBox(true, TranslateMessageUtf8(L"リプレイデータが終了しました"), "", "");
    g_ReplayStopRequested = 1;
    ++playedFrames;
}

bool InputReplay::ReadSave() {
    SaveBuffer& buffer = g_SaveBuffer;
    uint8_t lead = 0;
    if (!buffer.ReadByte(lead)) return false;
    if (lead != 1) return true;
    int32_t stored = 0;
    if (!buffer.ReadInt(stored)) return false;
    const uint32_t count = static_cast<uint32_t>(stored);
    // Every entry takes at least two bytes; a larger count cannot be real.
    if (!buffer.Fits(count, 2)) return false;
    std::vector<uint8_t> codes(count, 0);
    std::vector<int32_t> values(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (!buffer.ReadByte(codes[i])) return false;
        // Codes from 250 up carry a full integer seed, lower ones a single byte of input bits.
        if (codes[i] >= kReplaySeedEntry) {
            if (!buffer.ReadInt(values[i])) return false;
        } else {
            uint8_t value = 0;
            if (!buffer.ReadByte(value)) return false;
            values[i] = value;
        }
    }
    // Taken over only after the last read has succeeded. readPosition and the run being recorded
    // stay as they were.
    entryCodes = std::move(codes);
    entryValues = std::move(values);
    return true;
}

void InputReplay::Clear() {
    // Swapping with an empty vector also gives up the memory, which clear() would keep as
    // capacity.
    std::vector<uint8_t>().swap(entryCodes);
    std::vector<int32_t>().swap(entryValues);
}

void InputReplay::RestoreStartSeed() {
    if (!entryValues.empty()) GameRandom(2, entryValues[0]);
}
