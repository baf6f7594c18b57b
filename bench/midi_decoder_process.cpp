// A MIDI song rendered through the decoder process (the sequencer here, the synthesiser's calls
// and each frame's block there, the frames back through the arena) against the same calls on a
// FluidSynth synthesiser in this process, as the player made them before, timed in alternating
// batches. Then the latency of a MIDI volume change with a device: from the command to the first
// frame that changed in what the device played (SDL's disk driver, which plays in real time into
// a file).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <fluidsynth.h>
#include <unistd.h>

#include "platform/midi_file.h"
#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "tools/gamedata/sound_writer.h"
#include "bench/ratio_report.h"
#include "decode/sound_font_loader.h"

namespace {

namespace fs = std::filesystem;

// A minute of quarter notes in four voices at 120 a minute.
std::vector<uint8_t> MinuteSong() {
    MidiTrack track;
    for (int beat = 0; beat < 120; ++beat) {
        for (int voice = 0; voice < 4; ++voice) {
            const int key = 48 + voice * 7 + beat % 12;
            track.events.push_back(MidiNoteOn(beat * 480, voice, key, 90));
            track.events.push_back(MidiNoteOff(beat * 480 + 460, voice, key));
        }
    }
    return MidiFileBytes(480, {track});
}

// The synthesiser as it ran in the player: the same settings, the font through our loader, the
// song's events sent at the start of each 64-frame step.
class InProcessSynth {
public:
    explicit InProcessSynth(const std::string& font) {
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", kSoundOutputRate);
        fluid_settings_setnum(settings_, "synth.gain", 2.0);
        fluid_settings_setint(settings_, "synth.polyphony", 256);
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 0);
        synth_ = new_fluid_synth(settings_);
        fluid_synth_add_sfloader(synth_, NewDescriptorSoundFontLoader(settings_));
        const int fd = ::open(font.c_str(), O_RDONLY | O_CLOEXEC);
        loaded_ = fd >= 0 && LoadSoundFontFrom(synth_, fd, font) != FLUID_FAILED;
        if (fd >= 0) ::close(fd);
    }
    ~InProcessSynth() {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    InProcessSynth(const InProcessSynth&) = delete;
    InProcessSynth& operator=(const InProcessSynth&) = delete;
    bool loaded() const { return loaded_; }

    // Renders the song's first minute a game frame at a time, mixed as the player mixes it.
    void RenderMinute(const MidiSong& song, std::vector<float>& out) {
        fluid_synth_system_reset(synth_);
        size_t next = 0;
        double ms = 0;
        float left[64], right[64];
        out.assign(size_t{kSamplesPerGameFrame} * 2, 0.0f);
        int used = 64;
        for (int frame = 0; frame < 60 * 60; ++frame) {
            for (int i = 0; i < kSamplesPerGameFrame; ++i, ++used) {
                if (used == 64) {
                    for (; next < song.events.size() && song.events[next].ms <= ms; ++next) Send(song.events[next]);
                    ms += 64 * 1000.0 / kSoundOutputRate;
                    fluid_synth_write_float(synth_, 64, left, 0, 1, right, 0, 1);
                    used = 0;
                }
                out[i * 2] += left[used];
                out[i * 2 + 1] += right[used];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }

private:
    void Send(const MidiSongEvent& event) {
        const int channel = event.status & 0x0F;
        if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
            fluid_synth_noteon(synth_, channel, event.data1, event.data2);
        else if ((event.status & 0xF0) <= 0x90) fluid_synth_noteoff(synth_, channel, event.data1);
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    bool loaded_ = false;
};

void BM_MidiSongThroughTheDecoder(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    OpenSoundOutput();
    const std::vector<std::string> fonts = FindSoundFonts("");
    // The decoder's start and the font's load are paid once, before the timing.
    if (fonts.empty() || !StartMidiSynth(fonts.front())) {
        state.SkipWithError("no sound font");
        return;
    }
    InProcessSynth inProcess(fonts.front());
    const std::vector<uint8_t> bytes = MinuteSong();
    MidiSong song;
    std::string error;
    if (!inProcess.loaded() || !ReadMidiFile(bytes.data(), bytes.size(), song, error)) {
        state.SkipWithError("the font or the song did not load in this process");
        return;
    }
    AddMidiSong(1, bytes.data(), bytes.size());
    SetMidiLevel(-12);
    using Clock = std::chrono::steady_clock;
    Clock::duration apart{}, here{};
    std::vector<float> out;
    int64_t minutes = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        PlayMidiSong(1, 0, 0);
        for (int frame = 0; frame < 60 * 60; ++frame) AdvanceSoundFrame();
        const Clock::time_point middle = Clock::now();
        inProcess.RenderMinute(song, out);
        here += Clock::now() - middle;
        apart += middle - start;
        ++minutes;
    }
    ReportRatio(state, {"decoderProcessNs", "inProcessNs"}, apart, here, static_cast<double>(minutes));
    CloseSoundOutput();
}
BENCHMARK(BM_MidiSongThroughTheDecoder)->Unit(benchmark::kMillisecond)->Iterations(3);

// Stereo float frames SDL's disk driver has written so far.
int64_t FramesPlayed(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<int64_t>(size / (2 * sizeof(float)));
}

// The first frame from `from` on whose level is under a tenth of the level before it.
int64_t FirstQuietFrame(const fs::path& file, int64_t from) {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> frames(static_cast<size_t>(FramesPlayed(file)) * 2);
    in.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size() * sizeof(float)));
    constexpr int kWindow = 48;  // 1 ms
    double before = 0;
    for (int64_t i = std::max<int64_t>(0, from - 4800); i < from; ++i)
        before = std::max(before, double(std::fabs(frames[i * 2])));
    for (int64_t i = from; i + kWindow < static_cast<int64_t>(frames.size() / 2); ++i) {
        double peak = 0;
        for (int k = 0; k < kWindow; ++k) peak = std::max(peak, double(std::fabs(frames[(i + k) * 2])));
        if (peak < before * 0.1) return i;
    }
    return -1;
}

void BM_MidiVolumeChangeLatency(benchmark::State& state) {
    const fs::path file = fs::temp_directory_path() / ("zant-bench-midi-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    OpenSoundOutput();
    const std::vector<std::string> fonts = FindSoundFonts("");
    if (SoundOutputMode() != "device" || fonts.empty() || !StartMidiSynth(fonts.front())) {
        state.SkipWithError("no disk device or no sound font");
        return;
    }
    MidiTrack track;  // a held organ chord: a steady level
    track.events = {MidiProgram(0, 0, 19), MidiNoteOn(0, 0, 60, 110), MidiNoteOn(0, 0, 64, 110),
                    MidiNoteOn(0, 0, 67, 110), MidiNoteOff(48000, 0, 60)};
    const std::vector<uint8_t> bytes = MidiFileBytes(480, {track});
    AddMidiSong(1, bytes.data(), bytes.size());
    std::vector<double> latencies;
    for (auto _ : state) {
        SetMidiLevel(-12);
        PlayMidiSong(1, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int64_t at = FramesPlayed(file);
        SetMidiLevel(-127);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int64_t quiet = FirstQuietFrame(file, at);
        if (quiet >= 0) latencies.push_back(static_cast<double>(quiet - at) * 1000.0 / kSoundOutputRate);
        StopMidiSong();
    }
    CloseSoundOutput();
    fs::remove(file);
    if (latencies.empty()) {
        state.SkipWithError("the change was never heard");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["volumeChangeMs_median"] = latencies[latencies.size() / 2];
    state.counters["volumeChangeMs_worst"] = latencies.back();
    std::printf("MIDI volume change heard after %.1f ms (median of %zu), %.1f ms at worst\n",
                latencies[latencies.size() / 2], latencies.size(), latencies.back());
}
BENCHMARK(BM_MidiVolumeChangeLatency)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
