#pragma once
// Recording and playback of the basic input of every frame, with the random seed it met: a
// save holds the record, and playing it back from the same seed unfolds the same game again.
#include <cstdint>
#include <vector>

// Entry codes besides the runs of 1 to 240 frames.
constexpr uint8_t kReplaySeedEntry = 250;
constexpr uint8_t kReplaySeedCheckEntry = 251;

struct InputReplay {
    uint8_t runCode = 0;    // input bits of the run being recorded (bit 0 up ... bit 7 button 4)
    int32_t runLength = 0;  // frames in that run, 0 when none
    uint8_t spareByte = 0;
    // One per entry: 1-240 a run of that many frames (value: its input bits), 250 the start
    // seed, 251 a seed to check, 0 a run already played.
    std::vector<uint8_t> entryCodes;
    std::vector<int32_t> entryValues;
    int32_t readPosition = 0;
    int32_t playedFrames = 0;

    // A recorder whose first entry is the generator's state at this moment.
    InputReplay();
    // An empty record for the process-wide instance built before the game starts.
    struct Empty {};
    explicit InputReplay(Empty) {}

    // Closes the run being recorded as an entry.
    void FlushRun();
    // The input of the next played frame in `played`: up, down, left, right, decide, cancel,
    // sub, button 4. At the end of the data the replay asks to stop.
    void PlayStep(uint8_t played[8]);
    // A replay block of a save; a block that does not start with 1 carries none and leaves the
    // record as it was. False on an overrun (the record is then unchanged too).
    bool ReadSave();
    void Clear();
    // Sets the game random generator to the seed the recording started with.
    void RestoreStartSeed();
    bool operator==(const InputReplay&) const = default;
};

// Playback is running; a stop has been asked for (the next frame resets the game).
extern int g_ReplayPlaying;
extern int g_ReplayStopRequested;
