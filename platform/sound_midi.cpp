// MIDI music: our sequencer plays songs read by our MIDI reader on a FluidSynth synthesiser,
// used as a synthesiser only. With a device the sound thread renders ahead into a ring that the
// device callback drains; with game-frame output each frame renders what it mixes.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include <dlfcn.h>
#include <fluidsynth.h>
#include <unistd.h>

#include "platform/file_layer.h"
#include "platform/folder_handle.h"
#include "platform/log.h"
#include "platform/midi_file.h"
#include "platform/owned_fd.h"
#include "platform/sound.h"
#include "platform/sound_font_loader.h"
#include "platform/sound_font_records.h"
#include "platform/sound_font_search.h"
#include "platform/sound_mixer.h"
#include "platform/window.h"

namespace {

constexpr int kStepFrames = 64;    // events are placed to within 1.3 ms
constexpr int kRingFrames = 8192;  // about 170 ms rendered ahead
constexpr int kAheadFrames = 4096;
constexpr int kDrumChannel = 9;
constexpr int kVoices = 256;     // the synthesiser's polyphony: more notes at once steal each other
constexpr int kFadeFrames = 96;  // 2 ms: a song stopped outright fades instead of clicking
// FluidSynth's own gain (0.2) left General MIDI songs 20 dB under sampled music of the same
// volume; measured in the capture, a tune at velocity 100 now plays within 3 dB of the same tune
// as a mastered Ogg (TimGM6mb 0.5 dB under it, FluidR3 2.6 dB over).
constexpr double kSynthGain = 2.0;

struct Sequencer {
    const MidiSong* song = nullptr;
    int songId = 0;
    size_t next = 0;        // next event to send
    double positionMs = 0;  // song time
    double tempo = 1.0;
    int keyShift = 0;
};

struct Midi {
    std::mutex lock;  // synthesiser, songs and sequencer; never taken by the device callback
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::vector<std::string> fonts;  // still to try when the first song plays
    std::map<int, MidiSong> songs;
    Sequencer sequencer;
    uint8_t sounding[16][128] = {};  // notes on sent and not yet off, per channel and key
    bool crowdTold = false;          // the log has told of notes not played this song
    // The last few milliseconds of a song stopped outright (guarded by g_MixLock).
    float fade[kFadeFrames * 2] = {};
    int fadeAt = 0;
    int fadeLeft = 0;
    std::atomic<bool> playing{false};
    std::atomic<bool> paused{false};
    std::atomic<float> gain{0.0f};
    std::atomic<float> appliedGain{0.0f};  // the level the last block ended at
    // The ring between the sound thread and the device callback.
    float ring[kRingFrames * 2] = {};
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> read{0};
    std::atomic<uint64_t> discardUpTo{0};
    // The synthesiser renders whole steps only, so an event always lands on the start of one of
    // its blocks; `stepUsed` frames of the current step have been handed out.
    float left[kStepFrames] = {};
    float right[kStepFrames] = {};
    int stepUsed = kStepFrames;
};
// Never destroyed: the sound thread may still render while the program exits.
Midi& g_midi = *new Midi;

void SendEvent(const MidiSongEvent& event, int keyShift, bool notes) {
    const int channel = event.status & 0x0F;
    fluid_synth_t* synth = g_midi.synth;
    switch (event.status & 0xF0) {
        case 0x80:
        case 0x90: {
            if (!notes) return;
            const int key = event.data1 + (channel == kDrumChannel ? 0 : keyShift);
            if (key < 0 || key > 127) return;
            uint8_t& sounding = g_midi.sounding[channel][key];
            if ((event.status & 0xF0) == 0x90 && event.data2 > 0) {
                fluid_synth_noteon(synth, channel, key, event.data2);
                if (sounding < 255) ++sounding;
            } else if (sounding > 0) {  // the note of a note on not played needs no off
                fluid_synth_noteoff(synth, channel, key);
                --sounding;
            }
            return;
        }
        case 0xA0: fluid_synth_key_pressure(synth, channel, event.data1, event.data2); return;
        case 0xB0: fluid_synth_cc(synth, channel, event.data1, event.data2); return;
        case 0xC0: fluid_synth_program_change(synth, channel, event.data1); return;
        case 0xD0: fluid_synth_channel_pressure(synth, channel, event.data1); return;
        case 0xE0: fluid_synth_pitch_bend(synth, channel, event.data1 | event.data2 << 7); return;
        default: return;
    }
}

// Every voice ends at once (no release tails) and the channels start over.
void Silence() {
    std::fill(&g_midi.sounding[0][0], &g_midi.sounding[0][0] + sizeof g_midi.sounding, 0);
    if (!g_midi.synth) return;
    fluid_synth_all_sounds_off(g_midi.synth, -1);
    fluid_synth_system_reset(g_midi.synth);
}

// Silence, and the reverb and chorus emptied too: a reset keeps their delay lines and modulation,
// so the tail of a song was heard under the start of the next and each song sounded a little
// different after each song before it. Setting the rate again is the synthesiser's one way to
// rebuild them (well under a millisecond); the block rendered unheard frees the voices just ended.
void StartOver() {
    Silence();
    if (!g_midi.synth) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(g_midi.synth, kSoundOutputRate);
#pragma GCC diagnostic pop
    fluid_synth_write_float(g_midi.synth, kStepFrames, g_midi.left, 0, 1, g_midi.right, 0, 1);
    g_midi.stepUsed = kStepFrames;
}

// Drops song `id`, stopping it first when it plays (the caller holds the lock).
void ForgetSong(int id) {
    if (g_midi.sequencer.songId == id) {
        g_midi.sequencer = Sequencer();
        g_midi.playing = false;
        Silence();
    }
    g_midi.songs.erase(id);
}

bool IsNoteOn(const MidiSongEvent& event) { return (event.status & 0xF0) == 0x90 && event.data2 > 0; }

// Sends the events up to the sequencer's position, going back to the loop point at the end.
// Past the synthesiser's voices, the notes of one step are not played: each would only steal
// another's voice, and a file of a million notes at one instant would hold up the game.
void SendDueEvents() {
    Sequencer& s = g_midi.sequencer;
    const MidiSong& song = *s.song;
    int notes = 0;
    for (int guard = 0; guard < 4; ++guard) {
        while (s.next < song.events.size() && song.events[s.next].ms <= s.positionMs) {
            const MidiSongEvent& event = song.events[s.next++];
            if (IsNoteOn(event) && ++notes > kVoices) {
                if (!std::exchange(g_midi.crowdTold, true)) {
                    WriteLog("MIDI song " + std::to_string(s.songId) + " has more notes at one instant than the " +
                             std::to_string(kVoices) + " voices of the synthesiser; those past them are not played.\n");
                }
                continue;
            }
            SendEvent(event, s.keyShift, true);
        }
        if (s.positionMs < song.lengthMs || song.lengthMs - song.loopMs < 1) return;
        s.positionMs = song.loopMs + (s.positionMs - song.lengthMs);
        s.next = std::lower_bound(song.events.begin(), song.events.end(), song.loopMs,
                                  [](const MidiSongEvent& e, double ms) { return e.ms < ms; }) -
                 song.events.begin();
    }
}

// Renders `frames` stereo frames into `out` (interleaved), advancing the song a step at a time.
void Render(float* out, int frames) {
    for (int done = 0; done < frames;) {
        if (g_midi.stepUsed == kStepFrames) {
            if (g_midi.sequencer.song) {
                SendDueEvents();
                g_midi.sequencer.positionMs += kStepFrames * 1000.0 / kSoundOutputRate * g_midi.sequencer.tempo;
            }
            fluid_synth_write_float(g_midi.synth, kStepFrames, g_midi.left, 0, 1, g_midi.right, 0, 1);
            g_midi.stepUsed = 0;
        }
        const int count = std::min(kStepFrames - g_midi.stepUsed, frames - done);
        for (int i = 0; i < count; ++i, ++done) {
            out[done * 2] = g_midi.left[g_midi.stepUsed + i];
            out[done * 2 + 1] = g_midi.right[g_midi.stepUsed + i];
        }
        g_midi.stepUsed += count;
    }
}

// Drops what was rendered ahead (after a change the listener must hear at once).
void DropRenderedAhead() { g_midi.discardUpTo.store(g_midi.written.load()); }

float GainOfLevel(int level) {
    if (level <= -127) return 0.0f;
    // The level the game gives a full-volume song (-12) is unity; each step is 0.35 dB.
    return std::min(4.0f, static_cast<float>(std::pow(10.0, (level + 12) * 0.35 / 20.0)));
}

// FluidSynth's error lines, and GLib's (its CRITICAL lines), go to the player's log instead of
// the terminal. GLib is reached by name: it comes with FluidSynth, not on our link line.
void FluidLogLine(int, const char* message, void*) {
    WriteLog("FluidSynth: " + WithShownSoundFontName(message ? message : "") + "\n");
}

void GlibLogLine(const char* domain, int level, const char* message, void*) {
    constexpr int kErrorToMessage = 0x3C;  // G_LOG_LEVEL_ERROR, CRITICAL, WARNING and MESSAGE
    if ((level & kErrorToMessage) == 0) return;
    WriteLog(std::string(domain ? domain : "GLib") + ": " + (message ? message : "") + "\n");
}

void RouteSynthLibraryErrors() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) fluid_set_log_function(level, FluidLogLine, nullptr);
        for (int level : {FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
        using GlibHandler = void (*)(const char*, int, const char*, void*);
        if (void* set = dlsym(RTLD_DEFAULT, "g_log_set_default_handler")) {
            reinterpret_cast<GlibHandler (*)(GlibHandler, void*)>(set)(GlibLogLine, nullptr);
        }
    });
}

bool IsInstalledSoundFont(const std::string& path) {
    return std::find(std::begin(kInstalledSoundFonts), std::end(kInstalledSoundFonts), path) !=
           std::end(kInstalledSoundFonts);
}

// The font's file opened once, the system's by its name and a game's beneath the game folder's
// handle, and checked before FluidSynth reads it from that descriptor; `why` tells a refusal.
int OpenSoundFont(const std::string& path, std::string& why) {
    const bool installed = IsInstalledSoundFont(path);
    int64_t size = 0;
    const int fd = installed ? OpenInstalledFile(path, &size) : OpenRegularFile(path, &size);
    if (fd >= 0) {
        if (size > kMaxSoundFontBytes) {
            why = std::to_string(size) + " bytes, more than the " + std::to_string(kMaxSoundFontBytes >> 20) +
                  " MB a sound font may hold";
        } else if (SoundFontFileIsSound(fd, size, why)) {
            return fd;
        }
        ::close(fd);
        return -1;
    }
    why = !installed && IsOutsideRefusal(errno) ? "it leads out of the game folder"
          : errno == ENOENT                     ? "missing, or no regular file"
                                                : std::strerror(errno);
    return -1;
}

// Starts the synthesiser with one sound font (the caller holds the lock); `why` tells a failure.
bool StartSynth(const std::string& soundFontPath, std::string& why) {
    if (g_midi.synth) return true;
    RouteSynthLibraryErrors();
    const OwnedFd font{OpenSoundFont(soundFontPath, why)};
    if (font.fd < 0) return false;
    g_midi.settings = new_fluid_settings();
    fluid_settings_setnum(g_midi.settings, "synth.sample-rate", kSoundOutputRate);
    fluid_settings_setnum(g_midi.settings, "synth.gain", kSynthGain);
    fluid_settings_setint(g_midi.settings, "synth.polyphony", kVoices);
    fluid_settings_setint(g_midi.settings, "synth.threadsafe-api", 0);  // our lock guards it
    // One thread renders, and nothing is locked into memory: a font's samples may be large.
    fluid_settings_setint(g_midi.settings, "synth.cpu-cores", 1);
    fluid_settings_setint(g_midi.settings, "synth.lock-memory", 0);
    // Samples are read whole while the font loads: the descriptor is not kept.
    fluid_settings_setint(g_midi.settings, "synth.dynamic-sample-loading", 0);
    g_midi.synth = new_fluid_synth(g_midi.settings);
    fluid_sfloader_t* loader = g_midi.synth ? NewDescriptorSoundFontLoader(g_midi.settings) : nullptr;
    if (loader) fluid_synth_add_sfloader(g_midi.synth, loader);
    if (!loader || LoadSoundFontFrom(g_midi.synth, font.fd, soundFontPath) == FLUID_FAILED) {
        if (g_midi.synth) delete_fluid_synth(g_midi.synth);
        delete_fluid_settings(g_midi.settings);
        g_midi.synth = nullptr;
        g_midi.settings = nullptr;
        why = "not a sound font FluidSynth reads";
        return false;
    }
    return true;
}

// The first song played starts the synthesiser (the caller holds the lock).
void StartSynthWhenWaiting() {
    if (g_midi.synth || g_midi.fonts.empty()) return;
    for (const std::string& font : std::exchange(g_midi.fonts, {})) {
        if (IsWindowClosing()) return;  // each font read takes a while: the game ends instead
        std::string why;
        if (StartSynth(font, why)) {
            WriteLog("MIDI plays with the sound font " + font + ".\n");
            return;
        }
        WriteLog("The sound font " + font + " cannot be loaded (" + why + "); MIDI tries the next one.\n");
    }
    WriteLog("No sound font could be loaded: MIDI plays silently.\n");
}

// Keeps the next few milliseconds of the song that sounds, fading to silence, to be mixed after
// it stops (the caller holds g_MixLock and the lock).
void LeaveFade() {
    g_midi.fadeLeft = 0;
    const float gain = g_midi.appliedGain;
    if (!g_midi.playing || g_midi.paused || !g_midi.synth || !g_midi.sequencer.song || gain <= 0.0f) return;
    float block[kFadeFrames * 2] = {};
    if (SoundOutputMode() == "device") {
        // What the listener hears next was rendered ahead into the ring.
        const uint64_t read = std::max(g_midi.read.load(), g_midi.discardUpTo.load());
        const uint64_t written = g_midi.written.load();
        const int count = static_cast<int>(std::min<uint64_t>(kFadeFrames, written - std::min(read, written)));
        for (int i = 0; i < count; ++i) {
            block[i * 2] = g_midi.ring[((read + i) % kRingFrames) * 2];
            block[i * 2 + 1] = g_midi.ring[((read + i) % kRingFrames) * 2 + 1];
        }
    } else {
        Render(block, kFadeFrames);
    }
    for (int i = 0; i < kFadeFrames; ++i) {
        const float level = gain * static_cast<float>(kFadeFrames - 1 - i) / kFadeFrames;
        g_midi.fade[i * 2] = block[i * 2] * level;
        g_midi.fade[i * 2 + 1] = block[i * 2 + 1] * level;
    }
    g_midi.fadeAt = 0;
    g_midi.fadeLeft = kFadeFrames;
}

}  // namespace

bool StartMidiSynth(const std::string& soundFontPath) {
    std::lock_guard<std::mutex> guard(g_midi.lock);
    std::string why;
    return StartSynth(soundFontPath, why);
}

void SetMidiSoundFonts(std::vector<std::string> soundFontPaths) {
    std::lock_guard<std::mutex> guard(g_midi.lock);
    if (!g_midi.synth) g_midi.fonts = std::move(soundFontPaths);
}

bool IsMidiSynthReady() {
    std::lock_guard<std::mutex> guard(g_midi.lock);
    return g_midi.synth != nullptr || !g_midi.fonts.empty();
}

bool AddMidiSong(int id, const void* bytes, size_t size) {
    MidiSong song;
    std::string error;
    const bool ok = bytes && ReadMidiFile(static_cast<const uint8_t*>(bytes), size, song, error);
    std::lock_guard<std::mutex> guard(g_midi.lock);
    ForgetSong(id);
    if (ok) g_midi.songs.emplace(id, std::move(song));
    return ok;
}

void DeleteMidiSong(int id) {
    std::lock_guard<std::mutex> guard(g_midi.lock);
    ForgetSong(id);
}

void ClearMidiSongs() {
    std::lock_guard<std::mutex> mix(g_MixLock);
    std::lock_guard<std::mutex> guard(g_midi.lock);
    g_midi.fadeLeft = 0;
    g_midi.sequencer = Sequencer();
    g_midi.playing = false;
    g_midi.songs.clear();
    Silence();
}

void PlayMidiSong(int id, int startMs, int keyShift) {
    {
        // Loading a font takes a while: the device's mixing must not wait for it.
        std::lock_guard<std::mutex> guard(g_midi.lock);
        if (g_midi.songs.count(id) != 0) StartSynthWhenWaiting();
    }
    std::lock_guard<std::mutex> mix(g_MixLock);
    std::lock_guard<std::mutex> guard(g_midi.lock);
    auto it = g_midi.songs.find(id);
    if (!g_midi.synth || it == g_midi.songs.end()) return;
    LeaveFade();
    StartOver();  // nothing of the song before is heard, and the same song always sounds the same
    const double tempo = g_midi.sequencer.tempo;
    Sequencer& s = g_midi.sequencer = Sequencer();
    s.song = &it->second;
    s.songId = id;
    s.tempo = tempo;
    s.keyShift = std::clamp(keyShift, -24, 24);
    g_midi.crowdTold = false;
    const MidiSong& song = it->second;
    s.positionMs = song.lengthMs > 0 ? std::fmod(std::max(startMs, 0), song.lengthMs + 1) : 0;
    // Programs, controllers and bends before the start take effect; their notes do not sound.
    while (s.next < song.events.size() && song.events[s.next].ms < s.positionMs) {
        SendEvent(song.events[s.next++], 0, false);
    }
    g_midi.paused = false;
    g_midi.appliedGain = g_midi.gain.load();  // a new song starts at its level, with no glide from the old
    g_midi.playing = true;
    DropRenderedAhead();
    if (SoundOutputMode() == "device") WakeSoundThread();
}

void StopMidiSong() {
    std::lock_guard<std::mutex> mix(g_MixLock);
    std::lock_guard<std::mutex> guard(g_midi.lock);
    LeaveFade();
    g_midi.playing = false;
    g_midi.sequencer.song = nullptr;
    g_midi.sequencer.songId = 0;
    Silence();
    DropRenderedAhead();
}

void PauseMidiSong() { g_midi.paused = true; }
void ResumeMidiSong() { g_midi.paused = false; }

void SetMidiTempo(float factor) {
    std::lock_guard<std::mutex> guard(g_midi.lock);
    g_midi.sequencer.tempo = std::clamp(static_cast<double>(factor), 0.05, 20.0);
}

void SetMidiLevel(int level) { g_midi.gain = GainOfLevel(level); }

int GetMidiPositionMs() {
    std::lock_guard<std::mutex> guard(g_midi.lock);
    if (!g_midi.sequencer.song) return 0;
    const double buffered =
        static_cast<double>(g_midi.written.load() - g_midi.read.load() + (kStepFrames - g_midi.stepUsed));
    return std::max(0, static_cast<int>(g_midi.sequencer.positionMs -
                                        buffered * 1000.0 / kSoundOutputRate * g_midi.sequencer.tempo));
}

int GetMidiSongLengthMs(int id) {
    std::lock_guard<std::mutex> guard(g_midi.lock);
    auto it = g_midi.songs.find(id);
    return it == g_midi.songs.end() ? 0 : static_cast<int>(it->second.lengthMs);
}

void MixMidi(float* out, int frames, bool ahead) {
    const int fading = std::min(frames, g_midi.fadeLeft);
    for (int i = 0; i < fading; ++i, ++g_midi.fadeAt) {
        out[i * 2] += g_midi.fade[g_midi.fadeAt * 2];
        out[i * 2 + 1] += g_midi.fade[g_midi.fadeAt * 2 + 1];
    }
    g_midi.fadeLeft -= fading;
    if (!g_midi.playing || g_midi.paused) return;
    // A new level glides over the block, so the per-frame fade steps do not click.
    const float target = g_midi.gain;
    const float from = g_midi.appliedGain.exchange(target);
    auto gainAt = [&](int i) { return from + (target - from) * static_cast<float>(i) / static_cast<float>(frames); };
    if (!ahead) {
        static float block[kSoundOutputRate / 60 * 2];
        std::lock_guard<std::mutex> guard(g_midi.lock);
        if (!g_midi.synth) return;
        for (int done = 0; done < frames; done += kSoundOutputRate / 60) {
            const int count = std::min(frames - done, kSoundOutputRate / 60);
            Render(block, count);
            for (int i = 0; i < count; ++i) {
                const float gain = gainAt(done + i);
                out[(done + i) * 2] += block[i * 2] * gain;
                out[(done + i) * 2 + 1] += block[i * 2 + 1] * gain;
            }
        }
        return;
    }
    uint64_t read = std::max(g_midi.read.load(), g_midi.discardUpTo.load());
    const uint64_t written = g_midi.written.load(std::memory_order_acquire);
    const int count = static_cast<int>(std::min<uint64_t>(frames, written - std::min(read, written)));
    for (int i = 0; i < count; ++i, ++read) {
        const float* frame = g_midi.ring + (read % kRingFrames) * 2;
        out[i * 2] += frame[0] * gainAt(i);
        out[i * 2 + 1] += frame[1] * gainAt(i);
    }
    g_midi.read.store(read, std::memory_order_release);
}

bool RenderMidiAhead() {
    if (!g_midi.playing || g_midi.paused || SoundOutputMode() != "device") return false;
    std::lock_guard<std::mutex> guard(g_midi.lock);
    const uint64_t written = g_midi.written.load();
    const uint64_t read = std::max(g_midi.read.load(), g_midi.discardUpTo.load());
    if (written - std::min(read, written) >= kAheadFrames || !g_midi.synth) return false;
    float block[kStepFrames * 2];
    Render(block, kStepFrames);
    for (int i = 0; i < kStepFrames; ++i) {
        float* frame = g_midi.ring + ((written + i) % kRingFrames) * 2;
        frame[0] = block[i * 2];
        frame[1] = block[i * 2 + 1];
    }
    g_midi.written.store(written + kStepFrames, std::memory_order_release);
    return true;
}
