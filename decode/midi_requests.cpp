/*
 * Answers requests to load a SoundFont and to render MIDI events into stereo float samples,
 * through one FluidSynth synthesizer that lives on between requests. A load replaces that
 * synthesizer, and a render is refused until a load has succeeded. Inputs such as the font's name
 * and the event list are read from the start of the shared arena, and results are written back
 * over that same start, so input is copied out before an answer is written. Library messages
 * gather in a log that goes out with the next answer. Nothing locks this state, so requests must
 * be handled one at a time.
 */
#include "decode/midi_requests.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fluidsynth.h>
#include <unistd.h>

#include "decode/byte_source.h"
#include "decode/decoder_reply.h"
#include "decode/sound_font_loader.h"

namespace {

// The two channel buffers hold one step of output, and the vectors are kept so that later renders
// can reuse their memory. The log is not cleared when the synthesizer ends, so messages from a
// failed load still reach the answer.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int sampleRate = 0;
    std::string log;  // FluidSynth's messages since the last reply
    float left[kMidiStepFrames] = {};
    float right[kMidiStepFrames] = {};
    std::vector<float> frames;
    std::vector<MidiSynthEvent> events;
};
Synth g_synth;

void Keep(const std::string& line) {
    // A line that would pass the limit is dropped whole, never cut; a shorter one after it may
    // still fit.
    if (g_synth.log.size() + line.size() <= kMostMidiLogBytes) g_synth.log += line;
}

// FluidSynth's error lines, and GLib's (its CRITICAL lines), go back to the player's log. GLib is
// reached by name: it comes with FluidSynth, not on our link line.
void FluidLogLine(int, const char* message, void*) {
    Keep("FluidSynth: " + WithShownSoundFontName(message ? message : "") + "\n");
}

void GlibLogLine(const char* domain, int level, const char* message, void*) {
    constexpr int kErrorToMessage = 0x3C;  // G_LOG_LEVEL_ERROR, CRITICAL, WARNING and MESSAGE
    if ((level & kErrorToMessage) == 0) return;
    Keep(std::string(domain ? domain : "GLib") + ": " + (message ? message : "") + "\n");
}

// Runs before the first synthesizer is made, so messages from its creation are caught too. Info
// and debug messages are silenced.
void RouteSynthLibraryErrors() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) fluid_set_log_function(level, FluidLogLine, nullptr);
        for (int level : {FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
        using GlibHandler = void (*)(const char*, int, const char*, void*);
        // When the symbol is not among the loaded libraries, GLib keeps its own handler and
        // loading goes on.
        if (void* set = dlsym(RTLD_DEFAULT, "g_log_set_default_handler")) {
            reinterpret_cast<GlibHandler (*)(GlibHandler, void*)>(set)(GlibLogLine, nullptr);
        }
    });
}

// The synthesizer goes before the settings it was made from. Clearing both pointers makes a second
// call harmless and lets a later render see that there is nothing to play.
void EndSynth() {
    if (g_synth.synth) delete_fluid_synth(g_synth.synth);
    if (g_synth.settings) delete_fluid_settings(g_synth.settings);
    g_synth.synth = nullptr;
    g_synth.settings = nullptr;
}

// `count` records of the arena's start into `out`; false when they cannot all be read.
template <typename T>
bool ReadArena(std::vector<T>& out, size_t count, uint64_t arenaBytes) {
    // Callers bound `count` first, which keeps this product small. After a failed read `out` may
    // already be resized, so its contents must not be used.
    if (count * sizeof(T) > arenaBytes) return false;
    out.resize(count);
    return ReadDescriptorAt(kDecoderArenaFd, 0, out.data(), count * sizeof(T)) ==
           static_cast<int64_t>(count * sizeof(T));
}

// The rendered frames, and the log; `refused` says the font did not load.
void Answer(uint32_t frames, uint32_t serial, uint64_t arenaBytes, bool refused = false) {
    // Two 4-byte floats a frame: 64 frames take 512 bytes, and the log then starts at byte 512.
    const uint64_t frameBytes = uint64_t{frames} * 2 * sizeof(float);
    if (!WriteToArena(g_synth.frames.data(), frameBytes, 0, arenaBytes))
        return Refuse(ImageLoadFault::Unreadable, serial);
    MidiAnswer answer;
    answer.frames = frames;
    answer.refused = refused ? 1 : 0;
    // A log that does not fit behind the frames is given up, but the frames are still answered.
    if (WriteToArena(g_synth.log.data(), g_synth.log.size(), frameBytes, arenaBytes))
        answer.logBytes = static_cast<uint32_t>(g_synth.log.size());
    g_synth.log.clear();
    DecoderReply reply;
    reply.kind = kMidiAnswered;
    static_assert(sizeof answer <= kDecoderBodyBytes);
    std::copy_n(reinterpret_cast<const unsigned char*>(&answer), sizeof answer, reply.body);
    Reply(reply, serial);
}

// Owns `fd` and closes it on every path. A malformed request is refused before the current
// synthesizer is touched, whereas a font that fails to load leaves none behind.
void LoadFont(const DecoderRequest& request, int fd) {
    MidiFontLoad load;
    std::copy_n(request.body, sizeof load, reinterpret_cast<unsigned char*>(&load));
    std::vector<char> name;
    if (fd < 0 || load.nameBytes > 4096 || !ReadArena(name, load.nameBytes, request.arenaBytes) ||
        load.sampleRate <= 0) {
        if (fd >= 0) close(fd);
        return Refuse(ImageLoadFault::Unreadable, request.serial);
    }
    RouteSynthLibraryErrors();
    EndSynth();
    g_synth.sampleRate = load.sampleRate;
    g_synth.settings = new_fluid_settings();
    fluid_settings_setnum(g_synth.settings, "synth.sample-rate", load.sampleRate);
    fluid_settings_setnum(g_synth.settings, "synth.gain", load.gain);
    fluid_settings_setint(g_synth.settings, "synth.polyphony", load.voices);
    fluid_settings_setint(g_synth.settings, "synth.threadsafe-api", 0);  // one thread calls it
    // One thread renders, and nothing is locked into memory: a font's samples may be large.
    fluid_settings_setint(g_synth.settings, "synth.cpu-cores", 1);
    fluid_settings_setint(g_synth.settings, "synth.lock-memory", 0);
    // Samples are read whole while the font loads: the descriptor is not kept.
    fluid_settings_setint(g_synth.settings, "synth.dynamic-sample-loading", 0);
    // Made only after the settings are filled in, since the synthesizer takes values such as its
    // polyphony from them at creation.
    g_synth.synth = new_fluid_synth(g_synth.settings);
    fluid_sfloader_t* loader = g_synth.synth ? NewDescriptorSoundFontLoader(g_synth.settings) : nullptr;
    // The synthesizer owns the loader from here and frees it when deleted.
    if (loader) fluid_synth_add_sfloader(g_synth.synth, loader);
    const bool loaded = loader &&
                        LoadSoundFontFrom(g_synth.synth, fd, std::string(name.begin(), name.end())) != FLUID_FAILED;
    close(fd);
    if (!loaded) {
        EndSynth();
        return Answer(0, request.serial, request.arenaBytes, true);  // with what FluidSynth said of it
    }
    Answer(0, request.serial, request.arenaBytes);
}

// Channel messages carry their kind in the high four bits and the channel in the low four: 0x93 is
// a note-on for channel 3. The two special statuses are compared whole, after no channel kind has
// matched.
void Apply(const MidiSynthEvent& event) {
    fluid_synth_t* synth = g_synth.synth;
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(synth, channel, event.data); return;
        case 0x90: fluid_synth_noteon(synth, channel, event.data, event.value); return;
        case 0xA0: fluid_synth_key_pressure(synth, channel, event.data, event.value); return;
        case 0xB0: fluid_synth_cc(synth, channel, event.data, event.value); return;
        case 0xC0: fluid_synth_program_change(synth, channel, event.data); return;
        case 0xD0: fluid_synth_channel_pressure(synth, channel, event.data); return;
        // The bend is a single number held in `value`; `data` is not used.
        case 0xE0: fluid_synth_pitch_bend(synth, channel, event.value); return;
        default: break;
    }
    if (event.status == kMidiEventSilence) {
        // Channel -1 means all channels. Notes are cut without their release before controllers
        // and programs are reset.
        fluid_synth_all_sounds_off(synth, -1);
        fluid_synth_system_reset(synth);
    } else if (event.status == kMidiEventStartOver) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        fluid_synth_set_sample_rate(synth, static_cast<float>(g_synth.sampleRate));
#pragma GCC diagnostic pop
        // This block is discarded: it lands in the channel buffers, is not copied to the reply,
        // and does not count towards the frames asked for.
        fluid_synth_write_float(synth, kMidiStepFrames, g_synth.left, 0, 1, g_synth.right, 0, 1);
    }
}

void Render(const DecoderRequest& request) {
    MidiRenderRequest render;
    std::copy_n(request.body, sizeof render, reinterpret_cast<unsigned char*>(&render));
    if (!g_synth.synth || render.events > kMostMidiEvents || render.frames > kMostMidiRenderFrames ||
        render.frames % kMidiStepFrames != 0 || !ReadArena(g_synth.events, render.events, request.arenaBytes))
        return Refuse(ImageLoadFault::Unreadable, request.serial);
    g_synth.frames.resize(size_t{render.frames} * 2);
    size_t next = 0;
    for (uint32_t at = 0; at < render.frames; at += kMidiStepFrames) {
        // Events take effect only at step starts, so one falling inside a step waits for the next.
        // They must come in frame order, as a late one holds back those behind it.
        for (; next < g_synth.events.size() && g_synth.events[next].frame <= at; ++next) Apply(g_synth.events[next]);
        fluid_synth_write_float(g_synth.synth, kMidiStepFrames, g_synth.left, 0, 1, g_synth.right, 0, 1);
        for (int i = 0; i < kMidiStepFrames; ++i) {
            // Left and right alternate: frame 5 fills entries 10 and 11.
            g_synth.frames[(at + i) * 2] = g_synth.left[i];
            g_synth.frames[(at + i) * 2 + 1] = g_synth.right[i];
        }
    }
    // Events after the last step's start still change the synthesizer, and are heard in the next
    // render. A request for 0 frames applies all its events here.
    for (; next < g_synth.events.size(); ++next) Apply(g_synth.events[next]);
    Answer(render.frames, request.serial, request.arenaBytes);
}

}  // namespace

// Takes over `fd`, where a negative value means none came. Only a font load uses it, so for other
// kinds it is closed here to avoid a leak.
void AnswerMidiRequest(const DecoderRequest& request, int fd) {
    if (request.kind == kMidiLoadFont) return LoadFont(request, fd);
    if (fd >= 0) close(fd);
    if (request.kind == kMidiRender) return Render(request);
    Refuse(ImageLoadFault::Unreadable, request.serial);
}
