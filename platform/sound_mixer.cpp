#include "platform/sound_mixer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sound.h"

std::mutex g_MixLock;

namespace {

constexpr int kRampFrames = 96;  // 2 ms: volume steps glide instead of clicking
constexpr int64_t kFirstDecodeFrames = 48000 / 2;
constexpr int64_t kDecodeChunkFrames = 48000;

// Never destroyed: the sound manager may delete its sounds from a static destructor.
std::map<int, Voice>& g_voices = *new std::map<int, Voice>;
int g_lastHandle = 0;
// Copies of voices stopped, deleted or moved while sounding, each fading to silence over one
// ramp: a sound stopped outright never ends in a step. Made and pruned on the game thread.
std::vector<Voice>& g_stopFades = *new std::vector<Voice>;

Voice* Find(int sound) {
    auto it = g_voices.find(sound);
    return it == g_voices.end() ? nullptr : &it->second;
}

uint64_t StepFor(const Voice& voice) {
    const int hertz = voice.hertz > 0 ? voice.hertz : voice.data->rate();
    return (static_cast<uint64_t>(hertz) << 32) / kSoundOutputRate;
}

void SetTargetGain(Voice& voice, int volume) {
    voice.volume = std::clamp(volume, 0, 255);
    voice.targetGain = voice.volume / 255.0f;
    if (!voice.playing) {
        voice.gain = voice.targetGain;
        voice.rampLeft = 0;
        return;
    }
    voice.rampLeft = kRampFrames;
    voice.gainStep = (voice.targetGain - voice.gain) / kRampFrames;
}

// Leaves a fade of `voice` as it sounds now, and moves the fades that have ended into
// `ended`, which the caller frees after giving up g_MixLock.
void LeaveStopFade(const Voice& voice, std::vector<Voice>& ended) {
    for (auto it = g_stopFades.begin(); it != g_stopFades.end();) {
        if (it->playing) {
            ++it;
            continue;
        }
        ended.push_back(std::move(*it));
        it = g_stopFades.erase(it);
    }
    if (!voice.playing || (voice.gain <= 0.0f && voice.targetGain <= 0.0f)) return;
    Voice fade = voice;
    fade.targetGain = 0.0f;
    fade.rampLeft = kRampFrames;
    fade.gainStep = -fade.gain / kRampFrames;
    g_stopFades.push_back(std::move(fade));
}

// Sound thread: decodes every sound that is not complete yet, a chunk at a time in turn.
struct DecodeThread {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<SoundData>> pending;
    std::thread thread;
    bool stopping = false;
    std::vector<std::string> reports;
};
// Never destroyed: the thread is joined by CloseSoundOutput, and an exit that skips it must
// not meet a joinable thread in a static destructor.
DecodeThread& g_decode = *new DecodeThread;

void DecodeLoop() {
    std::unique_lock<std::mutex> guard(g_decode.lock);
    for (;;) {
        g_decode.wake.wait_for(guard, std::chrono::milliseconds(3),
                               [] { return g_decode.stopping || !g_decode.pending.empty(); });
        if (g_decode.stopping) return;
        if (!g_decode.pending.empty()) {
            std::shared_ptr<SoundData> data = g_decode.pending.front();
            g_decode.pending.pop_front();
            guard.unlock();
            const bool more = data.use_count() > 1 && data->DecodeMore(kDecodeChunkFrames);
            guard.lock();
            try {
                if (data->outOfMemory()) {
                    g_decode.reports.push_back("No memory was left to decode a sound; it ends where decoding stopped.");
                }
                if (more) g_decode.pending.push_back(std::move(data));
            } catch (const std::bad_alloc&) {
                // Not even room for the queue: this sound decodes no further, the rest goes on.
            }
        }
        guard.unlock();
        while (RenderMidiAhead()) {
        }
        guard.lock();
    }
}

void EnsureDecodeThread() {
    if (g_decode.thread.joinable()) return;
    g_decode.stopping = false;
    g_decode.thread = std::thread(DecodeLoop);
}

float Interpolate(const SoundData& data, int64_t index, int64_t next, uint32_t fraction, int channel) {
    const float a = data.Frame(index)[channel];
    const float b = data.Frame(next)[channel];
    return (a + (b - a) * (fraction * (1.0f / 4294967296.0f))) * (1.0f / 32768.0f);
}

#if defined(__SSE2__)
// Two output frames at a time, both channels in one vector: the same operations in the same order
// as the one-frame loop, so the samples are identical. Returns the frames mixed (even).
int MixStereoPairs(const int16_t* base, float* out, int count, uint64_t& position, uint64_t step, float gain) {
    const __m128 gains = _mm_set1_ps(gain);
    const __m128 scale = _mm_set1_ps(1.0f / 16777216.0f);
    // The fractions wrap as the low halves of the positions do.
    const auto low = [](uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); };
    __m128i fractions = _mm_set_epi32(low(position + step), low(position + step), low(position), low(position));
    const __m128i advance = _mm_set1_epi32(low(step * 2));
    int f = 0;
    for (; f + 2 <= count; f += 2) {
        const uint64_t second = position + step;
        // Each load holds a frame and its neighbour: left, right, next left, next right.
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + (position >> 32) * 2));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + (second >> 32) * 2));
        const __m128i both = _mm_unpacklo_epi32(a, b);
        const __m128 now = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(both, both), 16));
        const __m128 next = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(both, both), 16));
        const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 8)), scale);
        fractions = _mm_add_epi32(fractions, advance);
        const __m128 value = _mm_add_ps(now, _mm_mul_ps(_mm_sub_ps(next, now), t));
        _mm_storeu_ps(out + f * 2, _mm_add_ps(_mm_loadu_ps(out + f * 2), _mm_mul_ps(value, gains)));
        position = second + step;
    }
    return f;
}
#else
int MixStereoPairs(const int16_t*, float*, int, uint64_t&, uint64_t, float) { return 0; }
#endif

// The common case: a run of output frames whose source frames and their neighbours all lie in
// one decoded block before the loop end; no checks inside. Returns the frames mixed.
template <int Channels>
int MixRun(Voice& voice, const SoundData& data, float* out, int frames, int64_t limit) {
    const int64_t index = static_cast<int64_t>(voice.position >> 32);
    const int64_t blockStart = index & ~(SoundData::kBlockFrames - 1);
    const int64_t last = std::min(limit, blockStart + SoundData::kBlockFrames) - 1;  // `next` must stay below
    if (index >= last || voice.rampLeft > 0) return 0;
    const uint64_t room = ((static_cast<uint64_t>(last) << 32) - voice.position + voice.step - 1) / voice.step;
    const int count = static_cast<int>(std::min<uint64_t>(room, static_cast<uint64_t>(frames)));
    const int16_t* base = data.Frame(blockStart);
    const float gain = voice.gain * (1.0f / 32768.0f);
    uint64_t position = voice.position - (static_cast<uint64_t>(blockStart) << 32);
    const uint64_t step = voice.step;
    int f = Channels == 2 ? MixStereoPairs(base, out, count, position, step, gain) : 0;
    for (; f < count; ++f) {
        const int16_t* a = base + (position >> 32) * Channels;
        const float t = static_cast<float>(static_cast<uint32_t>(position) >> 8) * (1.0f / 16777216.0f);
        const float left = a[0] + (a[Channels] - a[0]) * t;
        const float right = Channels == 2 ? a[1] + (a[Channels + 1] - a[1]) * t : left;
        out[f * 2] += left * gain;
        out[f * 2 + 1] += right * gain;
        position += step;
    }
    voice.position = position + (static_cast<uint64_t>(blockStart) << 32);
    return count;
}

void MixVoice(Voice& voice, float* out, int frames) {
    const SoundData& data = *voice.data;
    const bool complete = data.complete();
    const int64_t available = data.decodedFrames();
    const int64_t total = complete ? available : std::max(data.totalFrames(), available);
    const int64_t end = voice.loopEnd > 0 && voice.loopEnd <= total ? voice.loopEnd : total;
    const int64_t loopStart = voice.loopStart < end ? voice.loopStart : 0;
    const bool stereo = data.channels() == 2;
    const int64_t limit = std::min(end, available);
    for (int f = 0; f < frames; ++f) {
        if (voice.step != 0) {
            f += stereo ? MixRun<2>(voice, data, out + f * 2, frames - f, limit)
                        : MixRun<1>(voice, data, out + f * 2, frames - f, limit);
            if (f >= frames) return;
        }
        int64_t index = static_cast<int64_t>(voice.position >> 32);
        if (index >= end) {
            if (!voice.looping || end - loopStart <= 0) {
                if (!complete && index < total) return;  // not decoded yet
                voice.playing = false;
                voice.position = 0;
                return;
            }
            index = loopStart + (index - end) % (end - loopStart);
            voice.position = (static_cast<uint64_t>(index) << 32) | (voice.position & 0xFFFFFFFFu);
        }
        if (index >= available) return;  // decoding has not got this far: wait, do not skip
        int64_t next = index + 1;
        if (next >= end && voice.looping) next = loopStart;
        if (next >= available) next = index;
        const uint32_t fraction = static_cast<uint32_t>(voice.position);
        const float left = Interpolate(data, index, next, fraction, 0);
        const float right = stereo ? Interpolate(data, index, next, fraction, 1) : left;
        if (voice.rampLeft > 0) {
            voice.gain = --voice.rampLeft == 0 ? voice.targetGain : voice.gain + voice.gainStep;
        }
        out[f * 2] += left * voice.gain;
        out[f * 2 + 1] += right * voice.gain;
        voice.position += voice.step;
    }
}

}  // namespace

// ---- SoundData ---------------------------------------------------------------------------------

bool SoundData::Open(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    decoder_ = OpenSoundDecoder(bytes_.data(), bytes_.size());
    if (!decoder_) return false;
    rate_ = decoder_->rate();
    channels_ = decoder_->channels();
    declared_ = decoder_->declaredFrames();
    blocks_.resize(kMaxBlocks);
    return true;
}

bool SoundData::DecodeMore(int64_t frames) {
    if (complete()) return false;
    int64_t done = decoded_.load(std::memory_order_relaxed);
    const int64_t goal = done + frames;
    while (done < goal) {
        const int64_t block = done >> kBlockShift;
        if (block >= kMaxBlocks) break;
        const int64_t offset = done & (kBlockFrames - 1);
        const int want = static_cast<int>(std::min(goal - done, kBlockFrames - offset));
        int got = 0;
        try {
            if (!blocks_[block]) blocks_[block] = std::make_unique<int16_t[]>(kBlockFrames * channels_);
            got = decoder_->Read(blocks_[block].get() + offset * channels_, want);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
        }
        if (got <= 0) break;
        done += got;
        decoded_.store(done, std::memory_order_release);
    }
    if (done >= goal && (done >> kBlockShift) < kMaxBlocks) return true;
    decoder_.reset();
    bytes_ = {};
    complete_.store(true, std::memory_order_release);
    return false;
}

int64_t SoundData::totalFrames() const {
    if (complete()) return decodedFrames();
    return declared_ >= 0 ? std::min(declared_, kMaxBlocks * kBlockFrames) : decodedFrames();
}

// ---- Mixing ------------------------------------------------------------------------------------

void MixVoices(float* out, int frames) {
    for (auto& entry : g_voices) {
        if (entry.second.playing) MixVoice(entry.second, out, frames);
    }
    for (Voice& fade : g_stopFades) {
        if (!fade.playing) continue;
        const int left = fade.rampLeft;
        MixVoice(fade, out, std::min(frames, left));
        if (frames >= left) fade.playing = false;
    }
}

void ForgetStopFades() {
    std::vector<Voice> gone;
    std::lock_guard<std::mutex> guard(g_MixLock);
    gone.swap(g_stopFades);
}

void DecodeAhead(std::shared_ptr<SoundData> data) {
    std::lock_guard<std::mutex> guard(g_decode.lock);
    EnsureDecodeThread();
    g_decode.pending.push_back(std::move(data));
    g_decode.wake.notify_one();
}

void WakeSoundThread() {
    std::lock_guard<std::mutex> guard(g_decode.lock);
    EnsureDecodeThread();
    g_decode.wake.notify_one();
}

void StopSoundThread() {
    {
        std::lock_guard<std::mutex> guard(g_decode.lock);
        g_decode.stopping = true;
        g_decode.pending.clear();
        g_decode.wake.notify_one();
    }
    if (g_decode.thread.joinable()) g_decode.thread.join();
}

std::vector<std::string> TakeSoundThreadReports() {
    std::vector<std::string> reports;
    std::lock_guard<std::mutex> guard(g_decode.lock);
    reports.swap(g_decode.reports);
    return reports;
}

// ---- Handles -----------------------------------------------------------------------------------

namespace {

int Refuse(std::string* error, const std::string& why) {
    if (error) *error = why;
    return -1;
}

int CreateSound(const void* bytes, size_t size, bool decodeFully, std::string* error) {
    if (!bytes || size == 0) return Refuse(error, "the file is empty");
    OpenSoundOutput();
    auto data = std::make_shared<SoundData>();
    const auto* first = static_cast<const uint8_t*>(bytes);
    if (!data->Open(std::vector<uint8_t>(first, first + size))) {
        return Refuse(error, "it is no Ogg Vorbis, Ogg Opus, MP3 or WAV file, or its header is damaged");
    }
    // A sound effect is held decoded: a small file must not claim a huge decode.
    const int64_t effectFrames = kMaxDecodedEffectBytes / (static_cast<int64_t>(data->channels()) * 2);
    const std::string tooLong = "it decodes to more than the " + std::to_string(kMaxDecodedEffectBytes >> 20) +
                                " MB a sound effect may hold";
    if (decodeFully && data->totalFrames() > effectFrames) return Refuse(error, tooLong);
    // Frame-driven output decodes now, so that every run sounds the same.
    const bool now = decodeFully || SoundOutputMode() != "device";
    while (data->DecodeMore(now ? kDecodeChunkFrames * 8 : kFirstDecodeFrames) && now) {
        if (decodeFully && data->decodedFrames() > effectFrames) return Refuse(error, tooLong);
    }
    if (decodeFully && data->decodedFrames() > effectFrames) return Refuse(error, tooLong);
    if (data->outOfMemory()) return Refuse(error, "no memory was left to decode it");
    if (data->complete() && data->decodedFrames() == 0) return Refuse(error, "its samples do not decode: the file is damaged");
    if (!data->complete()) DecodeAhead(data);
    std::lock_guard<std::mutex> guard(g_MixLock);
    Voice voice;
    voice.data = std::move(data);
    voice.step = StepFor(voice);
    const int handle = ++g_lastHandle;
    g_voices.emplace(handle, std::move(voice));
    return handle;
}

}  // namespace

int CreateSoundFromMemory(const void* bytes, size_t size, bool decodeFully, std::string* error) {
    try {
        return CreateSound(bytes, size, decodeFully, error);
    } catch (const std::bad_alloc&) {
        return Refuse(error, "no memory was left to hold it");
    }
}

int DuplicateSound(int sound) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    const Voice* source = Find(sound);
    if (!source) return -1;
    Voice voice;
    voice.data = source->data;
    voice.step = StepFor(voice);
    const int handle = ++g_lastHandle;
    g_voices.emplace(handle, std::move(voice));
    return handle;
}

void DeleteSound(int sound) {
    std::shared_ptr<SoundData> keep;  // freed outside the lock
    std::vector<Voice> ended;
    std::lock_guard<std::mutex> guard(g_MixLock);
    auto it = g_voices.find(sound);
    if (it == g_voices.end()) return;
    LeaveStopFade(it->second, ended);
    keep = std::move(it->second.data);
    g_voices.erase(it);
}

void DeleteAllSounds() {
    std::map<int, Voice> gone;
    std::vector<Voice> ended;
    std::lock_guard<std::mutex> guard(g_MixLock);
    for (const auto& entry : g_voices) LeaveStopFade(entry.second, ended);
    gone.swap(g_voices);
}

int CountSoundHandles() {
    std::lock_guard<std::mutex> guard(g_MixLock);
    return static_cast<int>(g_voices.size());
}

void PlaySound(int sound, bool loop, bool fromTop) {
    std::vector<Voice> ended;
    std::lock_guard<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    if (fromTop && voice->position != 0) {
        LeaveStopFade(*voice, ended);
        voice->position = 0;
    }
    voice->looping = loop;
    if (!voice->playing) {
        voice->gain = voice->targetGain;
        voice->rampLeft = 0;
    }
    voice->playing = true;
}

void StopSound(int sound) {
    std::vector<Voice> ended;
    std::lock_guard<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    LeaveStopFade(*voice, ended);
    voice->playing = false;
}

int SoundPlayingState(int sound) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    const Voice* voice = Find(sound);
    return voice ? (voice->playing ? 1 : 0) : -1;
}

void SetSoundVolume(int sound, int volume) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    if (Voice* voice = Find(sound)) SetTargetGain(*voice, volume);
}

int GetSoundVolume(int sound) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    const Voice* voice = Find(sound);
    return voice ? voice->volume : -1;
}

void SetSoundFrequency(int sound, int hertz) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    voice->hertz = hertz > 0 ? std::min(hertz, 1 << 20) : 0;
    voice->step = StepFor(*voice);
}

int GetSoundFrequency(int sound) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    const Voice* voice = Find(sound);
    if (!voice) return -1;
    return voice->hertz > 0 ? voice->hertz : voice->data->rate();
}

void SetSoundPositionMs(int sound, int milliseconds) {
    std::vector<Voice> ended;
    std::lock_guard<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    int64_t frame = static_cast<int64_t>(std::max(milliseconds, 0)) * voice->data->rate() / 1000;
    frame = std::min(frame, voice->data->totalFrames());
    if (static_cast<uint64_t>(frame) << 32 != voice->position) LeaveStopFade(*voice, ended);
    voice->position = static_cast<uint64_t>(frame) << 32;
}

int GetSoundPositionMs(int sound) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    const Voice* voice = Find(sound);
    if (!voice) return -1;
    return static_cast<int>(static_cast<int64_t>(voice->position >> 32) * 1000 / voice->data->rate());
}

int GetSoundLengthMs(int sound) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    const Voice* voice = Find(sound);
    if (!voice) return -1;
    return static_cast<int>(voice->data->totalFrames() * 1000 / voice->data->rate());
}

void SetSoundLoopStartMs(int sound, int milliseconds) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    if (Voice* voice = Find(sound)) {
        voice->loopStart = static_cast<int64_t>(std::max(milliseconds, 0)) * voice->data->rate() / 1000;
    }
}

void SetSoundLoopStartSamples(int sound, int64_t samples) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    if (Voice* voice = Find(sound)) voice->loopStart = std::max<int64_t>(samples, 0);
}

void SetSoundLoopEndSamples(int sound, int64_t samples) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    if (Voice* voice = Find(sound)) voice->loopEnd = std::max<int64_t>(samples, 0);
}
