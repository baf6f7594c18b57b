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
constexpr uint8_t kAutorunWhileEqual = 0x21;    // runs by itself while its condition variable equals the value
constexpr int32_t kOwnFirstVariable = 1600000;  // a common event's own variable 0
constexpr int kFadeFrames = 30;
constexpr double kBeat = 0.4;  // seconds

// A soft plucked tone: each note rings out before the next, so the loop seam is quiet too.
std::vector<int16_t> VillageTune() {
    const int melody[] = {67, 72, 76, 72, 74, 71, 67, 71, 69, 72, 77, 72, 76, 74, 72, 67};
    const int bass[] = {48, 43, 45, 41};
    const size_t frames = static_cast<size_t>(kRate * kBeat * 20);  // 4 beats of intro, 16 looping
    std::vector<double> mix(frames, 0.0);
    auto note = [&](double start, int key, double loudness) {
        const double hertz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        for (size_t i = 0; i < static_cast<size_t>(kRate * kBeat * 2); ++i) {
            const size_t at = static_cast<size_t>(start * kRate) + i;
            if (at >= frames) break;
            const double t = static_cast<double>(i) / kRate;
            mix[at] += loudness * std::min(1.0, t / 0.01) * std::exp(-3.5 * t) * std::sin(2 * M_PI * hertz * t);
        }
    };
    for (int beat = 0; beat < 4; ++beat) note(beat * kBeat, 60 + beat * 4, 0.25);  // the intro
    for (int i = 0; i < 16; ++i) note((4 + i) * kBeat, melody[i], 0.3);
    for (int i = 0; i < 4; ++i) note((4 + i * 4) * kBeat, bass[i], 0.25);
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
    const int loopStart = static_cast<int>(kRate * kBeat * 4);
    const int loopLength = static_cast<int>(kRate * kBeat * 16);
    const std::vector<uint8_t> ogg =
        OggVorbisBytes(VillageTune(), kRate, 1,
                       {"LOOPSTART=" + std::to_string(loopStart), "LOOPLENGTH=" + std::to_string(loopLength)}, 0.3f);
    return !ogg.empty() && WriteBytesToFile(dataFolder + DemoMusicFile(0), ogg) &&
           WriteBytesToFile(dataFolder + DemoMusicFile(1), ForestPiece());
}

void AddDemoMusic(GameDescription& game) {
    game.info.Options[3] = 1;  // the game uses MIDI
    // The game starts with the village's music: a common event that runs by itself while its
    // own first variable is 0, and sets it.
    CommonEvent start;
    start.index = static_cast<int32_t>(game.commonEvents.size());
    start.name = "BGM";
    start.trigger = kAutorunWhileEqual;
    start.conditionVariable = kOwnFirstVariable;
    start.conditionValue = 0;
    start.commands = {PlayBgm(0), MakeCommand({kVariableOperation, kOwnFirstVariable, 1, 0, 0})};
    game.commonEvents.push_back(start);
}
