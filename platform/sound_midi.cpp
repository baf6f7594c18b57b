// MIDI music: our sequencer plays songs read by our MIDI reader on a FluidSynth synthesiser,
// used as a synthesiser only, in a decoder process of its own (platform/midi_apart.h): the
// synthesiser's calls go with each block the sequencer asks it to render. With a device the sound
// thread renders a little ahead into a ring that the device callback drains; with game-frame
// output each frame renders what it mixes.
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

#include <unistd.h>

#include "platform/file_layer.h"
#include "platform/folder_handle.h"
#include "platform/log.h"
#include "platform/midi_apart.h"
#include "platform/midi_file.h"
#include "platform/owned_fd.h"
#include "platform/sound.h"
#include "platform/sound_font_records.h"
#include "platform/sound_font_search.h"
#include "platform/sound_mixer.h"
#include "platform/window.h"

namespace {

constexpr int kStepFrames = kMidiStepFrames;  // events are placed to within 1.3 ms
constexpr int kRingFrames = 8192;
// With a device the sound thread keeps 13 to 19 ms rendered ahead, a block at a time, so a note,
// a tempo or a controller is heard within about 15 ms; the device takes 512 frames a callback.
constexpr int kAheadFrames = 640;
constexpr int kBlockFrames = 256;
// Game-frame output renders a frame's samples in one block.
constexpr int kMostBlockFrames = 1024;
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
    std::mutex lock;                     // synthesiser, songs and sequencer; never taken by the device callback
    bool synth = false;                  // the decoder holds a synthesiser with a font
    std::string font;                    // that font
    std::vector<std::string> fonts;      // still to try when a song plays and no synthesiser is there
    std::vector<MidiSynthEvent> events;  // the synthesiser's calls for the next block
    uint32_t eventFrame = 0;             // where in that block the calls made now fall
    uint64_t generation = 0;             // changes whenever what was rendered ahead is dropped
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
    // them; `renderedUsed` frames of the last block have been handed out.
    float rendered[kMostBlockFrames * 2] = {};
    int renderedFrames = 0;
    int renderedUsed = 0;
};
// Never destroyed: the sound thread may still render while the program exits.
Midi& g_midi = *new Midi;

// Queues a call of the synthesiser for the next block, at the step being prepared.
void Call(uint8_t status, uint8_t data, uint16_t value) {
    g_midi.events.push_back(MidiSynthEvent{g_midi.eventFrame, status, data, value});
}

void SendEvent(const MidiSongEvent& event, int keyShift, bool notes) {
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
        case 0x80:
        case 0x90: {
            if (!notes) return;
            const int key = event.data1 + (channel == kDrumChannel ? 0 : keyShift);
            if (key < 0 || key > 127) return;
            uint8_t& sounding = g_midi.sounding[channel][key];
            if ((event.status & 0xF0) == 0x90 && event.data2 > 0) {
                Call(static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), event.data2);
                if (sounding < 255) ++sounding;
            } else if (sounding > 0) {  // the note of a note on not played needs no off
                Call(static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0);
                --sounding;
            }
            return;
        }
        case 0xA0:
        case 0xB0:
        case 0xC0:
        case 0xD0: Call(event.status, event.data1, event.data2); return;
        case 0xE0: Call(event.status, 0, static_cast<uint16_t>(event.data1 | event.data2 << 7)); return;
        default: return;
    }
}

// Every voice ends at once (no release tails) and the channels start over.
void Silence() {
    std::fill(&g_midi.sounding[0][0], &g_midi.sounding[0][0] + sizeof g_midi.sounding, 0);
    if (g_midi.synth) Call(kMidiEventSilence, 0, 0);
}

// Silence, and the reverb and chorus emptied too: a reset keeps their delay lines and modulation,
// so the tail of a song was heard under the start of the next and each song sounded a little
// different after each song before it. Setting the rate again is the synthesiser's one way to
// rebuild them (well under a millisecond); a step rendered unheard frees the voices just ended.
void StartOver() {
    Silence();
    if (!g_midi.synth) return;
    Call(kMidiEventStartOver, 0, 0);
    g_midi.renderedUsed = g_midi.renderedFrames;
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

// The sequencer's events for `steps` steps, each at its step's start, the song advancing a step
// at a time; with the calls queued before them, handed over (the caller holds the lock).
std::vector<MidiSynthEvent> TakeBlockEvents(int steps) {
    for (int step = 0; step < steps; ++step) {
        g_midi.eventFrame = static_cast<uint32_t>(step * kStepFrames);
        if (!g_midi.sequencer.song) continue;
        SendDueEvents();
        g_midi.sequencer.positionMs += kStepFrames * 1000.0 / kSoundOutputRate * g_midi.sequencer.tempo;
    }
    g_midi.eventFrame = 0;
    return std::exchange(g_midi.events, {});
}

// The synthesiser went with its decoder: its font is refused, and the next song tries the next
// font (the caller holds the lock).
void LoseSynth() {
    if (!g_midi.synth) return;
    WriteLog("The sound font " + g_midi.font +
             " cannot be loaded (FluidSynth failed on it); MIDI tries the next one.\n");
    if (g_midi.fonts.empty()) WriteLog("No sound font could be loaded: MIDI plays silently.\n");
    g_midi.synth = false;
    g_midi.playing = false;
    g_midi.events.clear();
    g_midi.renderedFrames = g_midi.renderedUsed = 0;
}

// Renders `frames` stereo frames into `out` (interleaved), on the game thread (the caller holds
// the lock). Silence where the synthesiser is lost.
void Render(float* out, int frames) {
    for (int done = 0; done < frames;) {
        if (g_midi.renderedUsed == g_midi.renderedFrames) {
            const int steps = std::min((frames - done + kStepFrames - 1) / kStepFrames, kMostBlockFrames / kStepFrames);
            const std::vector<MidiSynthEvent> events = TakeBlockEvents(steps);
            g_midi.renderedUsed = 0;
            g_midi.renderedFrames = steps * kStepFrames;
            if (!g_midi.synth || RenderMidiApart(events, g_midi.renderedFrames, g_midi.rendered,
                                                 WindowDuringWait::Answered) != MidiApartAnswer::Done) {
                LoseSynth();
                std::fill(out + done * 2, out + frames * 2, 0.0f);
                return;
            }
        }
        const int count = std::min(g_midi.renderedFrames - g_midi.renderedUsed, frames - done);
        std::copy_n(g_midi.rendered + g_midi.renderedUsed * 2, count * 2, out + done * 2);
        g_midi.renderedUsed += count;
        done += count;
    }
}

// Drops what was rendered ahead (after a change the listener must hear at once), and what is
// being rendered.
void DropRenderedAhead() {
    g_midi.discardUpTo.store(g_midi.written.load());
    ++g_midi.generation;
}

float GainOfLevel(int level) {
    if (level <= -127) return 0.0f;
    // The level the game gives a full-volume song (-12) is unity; each step is 0.35 dB.
    return std::min(4.0f, static_cast<float>(std::pow(10.0, (level + 12) * 0.35 / 20.0)));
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

// Starts the synthesiser with one sound font, on the game thread (the caller holds the lock);
// `why` tells a failure.
bool StartSynth(const std::string& soundFontPath, std::string& why) {
    if (g_midi.synth) return true;
    const OwnedFd font{OpenSoundFont(soundFontPath, why)};
    if (font.fd < 0) return false;
    const MidiSynthSetup setup{kSoundOutputRate, kVoices, static_cast<float>(kSynthGain)};
    if (LoadSoundFontApart(font.fd, soundFontPath, setup, why) != MidiApartAnswer::Done) return false;
    g_midi.synth = true;
    g_midi.font = soundFontPath;
    g_midi.events.clear();
    g_midi.renderedFrames = g_midi.renderedUsed = 0;
    return true;
}

// A song played with no synthesiser starts one with the first font that loads, the ones before
// it refused for good (the caller holds the lock).
void StartSynthWhenWaiting() {
    if (g_midi.synth || g_midi.fonts.empty()) return;
    while (!g_midi.fonts.empty()) {
        if (IsWindowClosing()) return;  // each font read takes a while: the game ends instead
        const std::string font = g_midi.fonts.front();
        g_midi.fonts.erase(g_midi.fonts.begin());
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
    return g_midi.synth || !g_midi.fonts.empty();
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
    const double buffered = static_cast<double>(g_midi.written.load() - g_midi.read.load() +
                                                static_cast<uint64_t>(g_midi.renderedFrames - g_midi.renderedUsed));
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
    std::unique_lock<std::mutex> guard(g_midi.lock);
    {
        const uint64_t written = g_midi.written.load();
        const uint64_t read = std::max(g_midi.read.load(), g_midi.discardUpTo.load());
        if (written - std::min(read, written) >= kAheadFrames || !g_midi.synth) return false;
    }
    const std::vector<MidiSynthEvent> events = TakeBlockEvents(kBlockFrames / kStepFrames);
    const uint64_t generation = g_midi.generation;
    // The game thread does not wait on the decoder's answer to change the song.
    guard.unlock();
    float block[kBlockFrames * 2];
    const MidiApartAnswer answer = RenderMidiApart(events, kBlockFrames, block, WindowDuringWait::Untouched);
    guard.lock();
    if (answer != MidiApartAnswer::Done) {
        LoseSynth();
        return false;
    }
    if (generation != g_midi.generation) return true;  // rendered for a song no longer heard
    const uint64_t written = g_midi.written.load();
    for (int i = 0; i < kBlockFrames; ++i) {
        float* frame = g_midi.ring + ((written + i) % kRingFrames) * 2;
        frame[0] = block[i * 2];
        frame[1] = block[i * 2 + 1];
    }
    g_midi.written.store(written + kBlockFrames, std::memory_order_release);
    return true;
}
