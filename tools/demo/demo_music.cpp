#include "tools/demo/demo_music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"

namespace {

constexpr int kRate = 22050;
constexpr int32_t kSound = 140;
constexpr int32_t kVariableOperation = 121;
constexpr uint8_t kAutorunWhileEqual = 0x21;       // runs by itself while its condition variable equals the value
constexpr int32_t kOwnFirstVariable = 1600000;     // a common event's own variable 0
constexpr int32_t kWindowsTakeTheMouse = 9000073;  // system value 73: 1 = messages and choices take the mouse
constexpr int kFadeFrames = 30;
constexpr double kBeat = 0.4;  // seconds

// The village tune's loop, in beats: four of intro, then sixteen that repeat.
constexpr int kIntroBeats = 4, kLoopBeats = 16;
size_t Samples(double beats) { return static_cast<size_t>(std::lround(beats * kBeat * kRate)); }

// A soft plucked tone. The looping part is laid out in a circle: a note still ringing at the
// loop's end rings on from its start, so the end flows into the start without a click. The
// intro's own notes die away before the loop begins, which the loop's later passes do not hear.
std::vector<int16_t> VillageTune() {
    const int melody[] = {67, 72, 76, 72, 74, 71, 67, 71, 69, 72, 77, 72, 76, 74, 72, 67};
    const int bass[] = {48, 43, 45, 41};
    const size_t loopStart = Samples(kIntroBeats), loopLength = Samples(kLoopBeats);
    const size_t frames = loopStart + loopLength;
    std::vector<double> mix(frames, 0.0);
    auto tone = [](int key, size_t i) {
        const double hertz = 440.0 * std::pow(2.0, (key - 69) / 12.0), t = static_cast<double>(i) / kRate;
        return std::min(1.0, t / 0.01) * std::exp(-3.5 * t) * std::sin(2 * M_PI * hertz * t);
    };
    const size_t ring = Samples(2);
    auto introNote = [&](double beat, int key, double loudness) {
        const size_t start = Samples(beat), fade = static_cast<size_t>(0.05 * kRate);
        for (size_t i = 0; i < ring && start + i < loopStart; ++i) {
            const double left = static_cast<double>(loopStart - start - i);
            mix[start + i] += loudness * std::min(1.0, left / static_cast<double>(fade)) * tone(key, i);
        }
    };
    // A note that rings past the loop's end into its start also sounds at the end of the intro,
    // so that the intro runs into the loop just as the loop's end does.
    auto loopNote = [&](double beat, int key, double loudness) {
        const size_t start = Samples(beat) - loopStart;
        for (size_t i = 0; i < ring; ++i) mix[loopStart + (start + i) % loopLength] += loudness * tone(key, i);
        const size_t beforeEnd = loopLength - start;
        if (start + ring > loopLength && beforeEnd <= loopStart)
            for (size_t i = 0; i < beforeEnd; ++i) mix[loopStart - beforeEnd + i] += loudness * tone(key, i);
    };
    for (int beat = 0; beat < kIntroBeats; ++beat) introNote(beat, 60 + beat * 4, 0.25);
    for (int i = 0; i < kLoopBeats; ++i) loopNote(kIntroBeats + i, melody[i], 0.3);
    for (int i = 0; i < 4; ++i) loopNote(kIntroBeats + i * 4, bass[i], 0.25);
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(std::lround(std::tanh(mix[i]) * 26000));
    return samples;
}

std::vector<uint8_t> ForestPiece() {
    MidiTrack track;
    track.events = {MidiTempo(0, 600000), MidiProgram(0, 0, 73), MidiProgram(0, 1, 46), MidiController(0, 0, 111, 0)};
    const int flute[] = {76, 79, 81, 79, 76, 74, 72, 74, 76, 79, 84, 83, 81, 79, 76, 74};
    const int harp[] = {57, 52, 53, 55};
    for (int i = 0; i < 16; ++i) {
        track.events.push_back(MidiNoteOn(i * 480, 0, flute[i], 80));
        track.events.push_back(MidiNoteOff(i * 480 + 440, 0, flute[i]));
    }
    for (int bar = 0; bar < 4; ++bar) {
        for (int step = 0; step < 4; ++step) {
            const int key = harp[bar] + (step == 1 ? 7 : step == 2 ? 12 : step == 3 ? 7 : 0);
            track.events.push_back(MidiNoteOn(bar * 1920 + step * 480, 1, key, 70));
            track.events.push_back(MidiNoteOff(bar * 1920 + step * 480 + 470, 1, key));
        }
    }
    std::stable_sort(track.events.begin(), track.events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    return MidiFileBytes(480, {track});
}

EventCommand PlayBgm(int row) { return MakeCommand({kSound, (0 << 4) | (row << 8), kFadeFrames}); }

}  // namespace

// Village and house share the village tune; the forest (map 2) plays the MIDI piece.
int DemoMapMusic(int map) { return map == 2 ? 1 : 0; }

const char* DemoMusicFile(int row) { return row == 1 ? "BGM/forest.mid" : "BGM/village.ogg"; }

bool WriteDemoMusic(const std::string& dataFolder) {
    const std::vector<uint8_t> ogg = OggVorbisBytes(VillageTune(), kRate, 1,
                                                    {"LOOPSTART=" + std::to_string(Samples(kIntroBeats)),
                                                     "LOOPLENGTH=" + std::to_string(Samples(kLoopBeats))},
                                                    0.3f);
    return !ogg.empty() && WriteBytesToFile(dataFolder + DemoMusicFile(0), ogg) &&
           WriteBytesToFile(dataFolder + DemoMusicFile(1), ForestPiece());
}

void AddDemoMusic(GameDescription& game) {
    game.info.Options[3] = 1;  // the game uses MIDI
    // The game starts with the village's music: a common event that runs by itself while its
    // own first variable is 0, and sets it. Being the first to run, it also lets the message and
    // choice windows take the mouse (system value 73) before any of them opens.
    CommonEvent start;
    start.index = static_cast<int32_t>(game.commonEvents.size());
    start.name = "BGM";
    start.trigger = kAutorunWhileEqual;
    start.conditionVariable = kOwnFirstVariable;
    start.conditionValue = 0;
    start.commands = {PlayBgm(0), MakeCommand({kVariableOperation, kWindowsTakeTheMouse, 1, 0, 0}),
                      MakeCommand({kVariableOperation, kOwnFirstVariable, 1, 0, 0})};
    game.commonEvents.push_back(start);
}
