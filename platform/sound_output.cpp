/*
 * Drives the mixer's blocks to one of three ends: an SDL device, a WAV capture file, or nowhere.
 * With a device, SDL's callback pulls blocks whenever it needs them; otherwise each call of
 * AdvanceSoundFrame mixes one game frame's worth. Both paths meet in MixBlock, which holds
 * g_MixLock while voices and then MIDI are added. OpenSoundOutput picks the mode once and does
 * nothing more until CloseSoundOutput sets it back to Closed. While a device is being opened,
 * messages of the sound libraries are gathered in a locked string instead of being printed.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <SDL.h>
#include <dlfcn.h>

#include "platform/log.h"
#include "platform/sound.h"
#include "platform/sound_mixer.h"

namespace {

// Device is paced by SDL's callback, Capture and Silent by AdvanceSoundFrame. Silent still mixes
// each block and then drops it.
enum class OutputMode { Closed, Device, Capture, Silent };

struct Output {
    OutputMode mode = OutputMode::Closed;
    SDL_AudioDeviceID device = 0;
    std::FILE* capture = nullptr;
    uint32_t capturedFrames = 0;
    float block[kSamplesPerGameFrame * 2] = {};
    int16_t pcm[kSamplesPerGameFrame * 2] = {};
} g_output;

// Clears the block before taking the lock, since the mixers add to what is there and the lock
// should be held briefly. The midiAhead flag must fit the caller: true for the callback, which
// takes frames the sound thread has rendered, false for game-frame output, which renders them now.
void MixBlock(float* out, int frames, bool midiAhead) {
    std::memset(out, 0, sizeof(float) * 2 * frames);
    std::lock_guard<std::mutex> guard(g_MixLock);
    MixVoices(out, frames);
    MixMidi(out, frames, midiAhead);
}

// The length is in bytes, and a stereo float frame takes 8, so 4096 bytes are 512 frames. Summed
// voices can pass full scale, hence the clamp after mixing.
void DeviceCallback(void*, Uint8* stream, int length) {
    float* out = reinterpret_cast<float*>(stream);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    MixBlock(out, frames, true);
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Writes the lowest byte first whatever the machine's byte order: 0x1234 in 2 bytes becomes 34 12.
void PutLittle(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header of a 16-bit stereo 48 kHz WAV file holding `frames` frames.
void WriteCaptureHeader(std::FILE* file, uint32_t frames) {
    uint8_t header[44];
    const uint32_t dataBytes = frames * 4;
    // The tags are four-byte fields without a terminator.
    std::memcpy(header, "RIFF", 4);  // NOLINT(bugprone-not-null-terminated-result)
    // The RIFF size leaves out its own first 8 bytes, so it is the other 36 header bytes plus the
    // data: 800 frames give 3200 data bytes and 3236 here.
    PutLittle(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);  // NOLINT(bugprone-not-null-terminated-result)
    PutLittle(header + 16, 16, 4);
    PutLittle(header + 20, 1, 2);
    PutLittle(header + 22, 2, 2);
    PutLittle(header + 24, kSoundOutputRate, 4);
    PutLittle(header + 28, kSoundOutputRate * 4, 4);
    PutLittle(header + 32, 4, 2);
    PutLittle(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);  // NOLINT(bugprone-not-null-terminated-result)
    PutLittle(header + 40, dataBytes, 4);
    // Overwrites the header in place and leaves the file position just after it, so whoever
    // appends samples must seek to the end first.
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, file);
}

// The sound libraries' own lines (ALSA alone writes dozens with no sound card) say nothing to a
// player whose game plays: they are kept while a device is opened, and reach the log only when
// none could be and the user asked for the detail. The libraries are reached by name: SDL loads
// them at run time, and so does FluidSynth.
std::mutex g_libraryLinesLock;
std::string g_libraryLines;
bool g_keepLibraryLines = false;

// The handlers stay installed after the device is opened; lines that arrive while nothing is being
// kept are dropped here.
void KeepLibraryLine(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_libraryLinesLock);
    if (g_keepLibraryLines) g_libraryLines += line;
}

// The kept lines, and no more keeping.
std::string TakeLibraryLines() {
    std::lock_guard<std::mutex> guard(g_libraryLinesLock);
    g_keepLibraryLines = false;
    return std::exchange(g_libraryLines, std::string());
}

// Messages longer than 511 characters are cut. The error may come negated, so -2 and 2 both give
// the text of errno 2, and 0 adds none.
void AlsaErrorLine(const char* file, int line, const char* function, int error, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    KeepLibraryLine(std::string("ALSA: ") + text + " (" + (function ? function : "") + ", " + (file ? file : "") + ":" +
                    std::to_string(line) +
                    (error ? ", " + std::string(std::strerror(error < 0 ? -error : error)) : "") + ")\n");
}

void JackErrorLine(const char* text) { KeepLibraryLine(std::string("JACK: ") + (text ? text : "") + "\n"); }

bool SoundDetailAsked() {
    const char* detail = std::getenv("ZANT_SOUND_DETAIL");
    return detail != nullptr && std::strcmp(detail, "1") == 0;
}

void RouteSoundLibraryErrors() {
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using JackHandler = void (*)(const char*);
    for (const char* name : {"libasound.so.2", "libjack.so.0"}) {
        // RTLD_NOLOAD yields a handle only for a library already in the process, so this never
        // loads one. A setter the library lacks is skipped, and dlclose gives back just the
        // reference taken here.
        void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (!library) continue;
        if (void* set = dlsym(library, "snd_lib_error_set_handler")) {
            reinterpret_cast<int (*)(AlsaHandler)>(set)(AlsaErrorLine);
        }
        for (const char* setter : {"jack_set_error_function", "jack_set_info_function"}) {
            if (void* set = dlsym(library, setter)) reinterpret_cast<void (*)(JackHandler)>(set)(JackErrorLine);
        }
        dlclose(library);
    }
}

bool OpenDevice() {
    {
        // The lock ends with this block: the handlers take the same non-recursive mutex and may
        // run on this thread during the calls below.
        std::lock_guard<std::mutex> guard(g_libraryLinesLock);
        g_keepLibraryLines = true;
    }
    RouteSoundLibraryErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kSoundOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 11 ms: effects start without a noticeable delay
    want.callback = DeviceCallback;
    // No format changes are allowed, so SDL converts where the hardware differs and the callback
    // can count on stereo floats at the asked rate.
    g_output.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (g_output.device == 0) {
        // Balances the init above, because CloseSoundOutput quits the subsystem only in Device
        // mode.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; callbacks start from here.
    SDL_PauseAudioDevice(g_output.device, 0);
    return true;
}

}  // namespace

void OpenSoundOutput() {
    if (g_output.mode != OutputMode::Closed) return;
    const char* capture = std::getenv("ZANT_SOUND_CAPTURE");
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (capture && *capture) {
        g_output.capture = std::fopen(capture, "wb");
        if (g_output.capture) {
            WriteCaptureHeader(g_output.capture, 0);
            std::fflush(g_output.capture);
            g_output.capturedFrames = 0;
            g_output.mode = OutputMode::Capture;
            return;
        }
        std::fprintf(stderr, "Sound capture file %s cannot be written; sound plays silently.\n", capture);
    }
    // SDL's dummy driver would play in wall-clock time; game-frame time keeps headless runs the same.
    const bool dummy = driver && std::strcmp(driver, "dummy") == 0;
    g_output.mode = !dummy && OpenDevice() ? OutputMode::Device : OutputMode::Silent;
    // Taken after success too, which ends the keeping and discards the lines.
    const std::string libraryLines = TakeLibraryLines();
    if (!dummy && g_output.mode == OutputMode::Silent) {
        WriteLog(std::string("No sound device could be opened (") + SDL_GetError() + "); the game plays silently.\n");
        if (SoundDetailAsked()) WriteLog(libraryLines);
    }
}

void CloseSoundOutput() {
    if (g_output.mode == OutputMode::Device) {
        // The device goes first, so no callback is mixing while the sounds are deleted; the sound
        // thread is stopped before them for the same reason.
        SDL_CloseAudioDevice(g_output.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_output.device = 0;
    }
    StopSoundThread();
    DeleteAllSounds();
    ForgetStopFades();
    ClearMidiSongs();
    if (g_output.capture) {
        std::fclose(g_output.capture);
        g_output.capture = nullptr;
    }
    g_output.mode = OutputMode::Closed;
}

void AdvanceSoundFrame() {
    OpenSoundOutput();
    if (g_output.mode == OutputMode::Device) return;
    // Filling a stream takes g_MixLock itself, so it has to happen before MixBlock holds it.
    FillStreamsForBlock();
    MixBlock(g_output.block, kSamplesPerGameFrame, false);
    if (!g_output.capture) return;
    for (int i = 0; i < kSamplesPerGameFrame * 2; ++i) {
        // Scaling by 32767 keeps both ends symmetric: 1.0 gives 32767, -1.0 gives -32767, and 0.5
        // rounds to 16384.
        g_output.pcm[i] = static_cast<int16_t>(std::lround(std::clamp(g_output.block[i], -1.0f, 1.0f) * 32767.0f));
    }
    std::fseek(g_output.capture, 0, SEEK_END);
    std::fwrite(g_output.pcm, sizeof(int16_t), kSamplesPerGameFrame * 2, g_output.capture);
    g_output.capturedFrames += kSamplesPerGameFrame;
    // The header always tells the length so far: a run that ends abruptly leaves a whole file.
    WriteCaptureHeader(g_output.capture, g_output.capturedFrames);
    std::fflush(g_output.capture);
}

std::string SoundOutputMode() {
    switch (g_output.mode) {
        case OutputMode::Device: return "device";
        case OutputMode::Capture: return "capture";
        case OutputMode::Silent: return "silent";
        case OutputMode::Closed: break;
    }
    return "";
}
