/*
 * Builds the demo's short sound effects from lists of notes and writes them as WAV files. The
 * sound number picks both the file name and the notes, so a new sound needs an entry in each.
 * Notes are mixed as doubles and become 16-bit samples only at the end, so overlapping ones simply
 * add up.
 */
#include "tools/demo/demo_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// One note: a sine with a quick attack and an exponential decay, so it never clicks.
struct Note {
    double startSeconds;
    double hertz;
    double seconds;
    double loudness;  // 0..1
};

std::vector<int16_t> Render(const std::vector<Note>& notes, double totalSeconds) {
    std::vector<double> mix(static_cast<size_t>(totalSeconds * kRate), 0.0);
    for (const Note& note : notes) {
        const size_t first = static_cast<size_t>(note.startSeconds * kRate);
        const size_t count = static_cast<size_t>(note.seconds * kRate);
        // A note running past the total length is cut there, without its release.
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double attack = std::min(1.0, t / 0.005);
            const double release = std::min(1.0, (note.seconds - t) / 0.01);
            // The decay depends on the note's length: every note falls to exp(-4), about 2%, by
            // its end, and the release takes the rest to zero.
            const double envelope = attack * release * std::exp(-4.0 * t / note.seconds);
            // A touch of the octave makes the tone rounder than a bare sine.
            const double wave = std::sin(2 * kPi * note.hertz * t) + 0.3 * std::sin(4 * kPi * note.hertz * t);
            // 1.3 is the most the two sines could reach together (1 + 0.3), so one note stays
            // within its loudness.
            mix[first + i] += note.loudness * envelope * wave / 1.3;
        }
    }
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        // Overlapping notes can sum beyond 1, which would overflow 16 bits without the clamp.
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 30000));
    }
    return samples;
}

std::vector<int16_t> SoundSamples(int sound) {
    switch (sound) {
        case kDoorSound:  // a low creak sliding down
            return Render({{0.0, 196, 0.18, 0.6}, {0.08, 165, 0.22, 0.6}, {0.18, 131, 0.3, 0.5}}, 0.5);
        case kChimeSound:  // two bell notes, a fourth apart
            return Render({{0.0, 659, 0.6, 0.5}, {0.2, 880, 0.8, 0.5}}, 1.0);
        default:  // a rising sparkle
            return Render(
                {{0.0, 1047, 0.25, 0.35}, {0.07, 1319, 0.25, 0.35}, {0.14, 1568, 0.25, 0.35}, {0.21, 2093, 0.4, 0.35}},
                0.65);
    }
}

}  // namespace

const char* DemoSoundFile(int sound) {
    static const char* const kFiles[kDemoSoundCount] = {"SE/door.wav", "SE/chime.wav", "SE/sparkle.wav"};
    return sound >= 0 && sound < kDemoSoundCount ? kFiles[sound] : "";
}

bool WriteDemoSounds(const std::string& dataFolder) {
    bool ok = true;
    for (int sound = 0; sound < kDemoSoundCount; ++sound) {
        // The write stands before `&& ok`, so one failure does not skip the remaining files. The
        // folder is joined as it is and must end with a separator.
        ok = WriteBytesToFile(dataFolder + DemoSoundFile(sound), WavBytes(SoundSamples(sound), kRate, 1)) && ok;
    }
    return ok;
}
