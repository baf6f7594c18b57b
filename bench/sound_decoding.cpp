// Decoding one minute of Ogg Vorbis (44.1 kHz stereo) into sound data, against copying its
// bytes, and rendering one minute of MIDI through our sequencer and FluidSynth, against the
// minute itself (the real-time factor), measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "tools/gamedata/sound_writer.h"
#include "bench/ratio_report.h"

namespace {

double CopyNanoseconds(const std::vector<uint8_t>& bytes) {
    // The vector is zero-filled here, so its memory has already been touched before the first
    // timed copy.
    std::vector<uint8_t> copy(bytes.size());
    double best = 1e300;
    for (int round = 0; round < 20; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // Makes the copied bytes count as used, or the compiler could drop the memcpy.
        benchmark::DoNotOptimize(copy.data());
        // The fastest of the 20 rounds is kept, which leaves out rounds slowed by other work on
        // the machine.
        best =
            std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_DecodeOggMinute(benchmark::State& state) {
    // SDL's dummy driver needs no audio device; it has to be chosen before the output is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    OpenSoundOutput();
    // 2,646,000 stereo frames, encoded before the clock starts. The reference copies these
    // compressed bytes, not the decoded samples.
    const std::vector<uint8_t> ogg = OggVorbisBytes(SineTone(440, 44100, 44100 * 60, 0.3, 2), 44100, 2, {}, 0.4f);
    const double reference = CopyNanoseconds(ogg);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int sound = CreateSoundFromMemory(ogg.data(), ogg.size(), true);
        // A minute is 60,000 ms; the limit leaves one second of tolerance.
        if (GetSoundLengthMs(sound) < 59000) state.SkipWithError("not decoded");
        DeleteSound(sound);
    }
    const double each = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    ReportRatio(state, "x_copy", each, reference);
    // 60e9 is a minute in nanoseconds, so a decode taking 0.3 s reports 200 times real time.
    ReportRatio(state, "x_realtime", 60e9, each);
    CloseSoundOutput();
}

void BM_RenderMidiMinute(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    OpenSoundOutput();
    const std::vector<std::string> fonts = FindSoundFonts("");
    // The emptiness test comes first because front() on an empty vector is undefined.
    if (fonts.empty() || !StartMidiSynth(fonts.front())) {
        state.SkipWithError("no sound font");
        return;
    }
    MidiTrack track;
    for (int beat = 0; beat < 120; ++beat) {  // a minute of quarter notes in four voices at 120 a minute
        for (int voice = 0; voice < 4; ++voice) {
            // Voices lie 7 semitones apart and climb one per beat, starting over every 12 beats;
            // keys run from 48 to 80, inside MIDI's 0 to 127.
            const int key = 48 + voice * 7 + beat % 12;
            track.events.push_back(MidiNoteOn(beat * 480, voice, key, 90));
            // Released 20 ticks before the next beat, so a voice's notes never overlap.
            track.events.push_back(MidiNoteOff(beat * 480 + 460, voice, key));
        }
    }
    // The 480 ticks per quarter note must match the beat spacing above. No tempo event is added to
    // the track, and the MIDI file default is 120 quarter notes a minute.
    const std::vector<uint8_t> song = MidiFileBytes(480, {track});
    AddMidiSong(1, song.data(), song.size());
    SetMidiLevel(-12);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        PlayMidiSong(1, 0, 0);
        // 3,600 frames make a minute at 60 frames a second, the length of the song.
        for (int frame = 0; frame < 60 * 60; ++frame) AdvanceSoundFrame();
    }
    const double each = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    ReportRatio(state, "x_realtime", 60e9, each);
    CloseSoundOutput();
}

}  // namespace

BENCHMARK(BM_DecodeOggMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMidiMinute)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
