#include "platform/sound_mixer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/decoder_connection.h"
#include "platform/sound.h"
#include "platform/sound_apart.h"
#include "platform/sound_stream.h"
#include "platform/window.h"
#include "decode/sound_convert.h"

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
    return ResampleStep(hertz, kSoundOutputRate);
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

// A streamed voice's next milliseconds as held data of their own, for its stop fade: the
// voice's window moves on without it.
Voice StopFadeOfStream(const Voice& voice) {
    const SoundStream& stream = *voice.stream;
    const int channels = voice.data->channels();
    const int64_t wanted = static_cast<int64_t>((static_cast<uint64_t>(kRampFrames) * voice.step) >> 32) + 3;
    const int64_t count = std::min(wanted, stream.buffered());
    Voice fade = voice;
    fade.stream.reset();
    fade.data.reset();
    if (count <= 0) return fade;
    std::vector<int16_t> frames(count * channels);
    for (int64_t i = 0; i < count; ++i) std::copy_n(stream.Frame(i), channels, frames.data() + i * channels);
    fade.data = SoundData::FromFrames(voice.data->rate(), channels, frames.data(), count);
    fade.position &= 0xFFFFFFFFu;
    fade.looping = false;
    fade.loopStart = fade.loopEnd = 0;
    return fade;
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
    Voice fade = voice.stream ? StopFadeOfStream(voice) : voice;
    if (!fade.data) return;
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
    std::vector<std::weak_ptr<SoundStream>> streams;
    std::thread thread;
    std::atomic<bool> stopping{false};  // also read by a fill under way, without the lock
    std::vector<std::string> reports;
};
// Never destroyed: the thread is joined by CloseSoundOutput, and an exit that skips it must
// not meet a joinable thread in a static destructor.
DecodeThread& g_decode = *new DecodeThread;

// Tops up the window of every streamed voice still alive, a chunk at a time in turn (the
// caller holds g_decode.lock, given up while decoding).
void FillStreams(std::unique_lock<std::mutex>& guard) {
    std::vector<std::shared_ptr<SoundStream>> alive;
    try {
        auto& list = g_decode.streams;
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& s) { return s.expired(); }), list.end());
        for (const auto& weak : list) {
            if (auto stream = weak.lock()) alive.push_back(std::move(stream));
        }
    } catch (const std::bad_alloc&) {
        return;  // tried again in a moment
    }
    guard.unlock();
    for (bool more = true; more && !g_decode.stopping;) {
        more = false;
        for (const auto& stream : alive) more = stream->Fill(8192) || more;
    }
    alive.clear();  // a voice deleted meanwhile frees its window here, not under the lock
    guard.lock();
}

void DecodeLoop() {
    MarkSoundDecoderThread();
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
                    g_decode.reports.emplace_back(
                        "No memory was left to decode a sound; it ends where decoding stopped.");
                }
                if (more) g_decode.pending.push_back(std::move(data));
            } catch (const std::bad_alloc&) {
                // Not even room for the queue: this sound decodes no further, the rest goes on.
            }
        }
        guard.unlock();
        while (RenderMidiAhead()) {}
        guard.lock();
        FillStreams(guard);
    }
}

void EnsureDecodeThread() {
    if (g_decode.thread.joinable()) return;
    g_decode.stopping = false;
    g_decode.thread = std::thread(DecodeLoop);
}

float Interpolate(const int16_t* now, const int16_t* next, uint32_t fraction, int channel) {
    return ::Interpolate(static_cast<float>(now[channel]), static_cast<float>(next[channel]), fraction) *
           (1.0f / 32768.0f);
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

// The common case: a run of output frames whose source frames and their neighbours all lie one
// after another in memory before `last` (`base` holds frame `baseIndex`); no checks inside.
// Returns the frames mixed.
template <int Channels>
int MixRun(Voice& voice, const int16_t* base, int64_t baseIndex, int64_t last, float* out, int frames) {
    const int64_t index = static_cast<int64_t>(voice.position >> 32);
    if (index >= last || voice.rampLeft > 0) return 0;
    const uint64_t room = ((static_cast<uint64_t>(last) << 32) - voice.position + voice.step - 1) / voice.step;
    const int count = static_cast<int>(std::min<uint64_t>(room, static_cast<uint64_t>(frames)));
    const float gain = voice.gain * (1.0f / 32768.0f);
    uint64_t position = voice.position - (static_cast<uint64_t>(baseIndex) << 32);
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
    voice.position = position + (static_cast<uint64_t>(baseIndex) << 32);
    return count;
}

// A run within one decoded block of held data.
int MixHeldRun(Voice& voice, const SoundData& data, float* out, int frames, int64_t limit) {
    const int64_t index = static_cast<int64_t>(voice.position >> 32);
    const int64_t blockStart = index & ~(SoundData::kBlockFrames - 1);
    const int64_t last = std::min(limit, blockStart + SoundData::kBlockFrames) - 1;  // `next` must stay below
    return data.channels() == 2 ? MixRun<2>(voice, data.Frame(blockStart), blockStart, last, out, frames)
                                : MixRun<1>(voice, data.Frame(blockStart), blockStart, last, out, frames);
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
            f += MixHeldRun(voice, data, out + f * 2, frames - f, limit);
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
        const float left = Interpolate(data.Frame(index), data.Frame(next), fraction, 0);
        const float right = stereo ? Interpolate(data.Frame(index), data.Frame(next), fraction, 1) : left;
        if (voice.rampLeft > 0) {
            voice.gain = --voice.rampLeft == 0 ? voice.targetGain : voice.gain + voice.gainStep;
        }
        out[f * 2] += left * voice.gain;
        out[f * 2 + 1] += right * voice.gain;
        voice.position += voice.step;
    }
}

// A run of a streamed voice within its window. Where held data would change blocks the same
// frames take the careful path, so that both sound alike to the last bit.
int MixStreamRun(Voice& voice, SoundStream& stream, float* out, int frames, int64_t end) {
    const int64_t index = static_cast<int64_t>(voice.position >> 32);
    const int64_t blockEnd = (index & ~(SoundData::kBlockFrames - 1)) + SoundData::kBlockFrames;
    const int64_t ahead = std::min(stream.buffered() - 1, stream.contiguous());
    const int64_t last = std::min({end, blockEnd, index + ahead + 1}) - 1;
    const int count = voice.data->channels() == 2 ? MixRun<2>(voice, stream.Frame(0), index, last, out, frames)
                                                  : MixRun<1>(voice, stream.Frame(0), index, last, out, frames);
    stream.Advance(static_cast<int64_t>(voice.position >> 32) - index);
    return count;
}

void StopAtEnd(Voice& voice) {
    voice.playing = false;
    voice.position = 0;
    voice.stream->Restart(0);
}

// As MixVoice, reading the voice's window of decoded frames.
void MixStreamVoice(Voice& voice, float* out, int frames) {
    SoundStream& stream = *voice.stream;
    const LoopBounds loop = LoopBoundsFor(voice.loopStart, voice.loopEnd, voice.data->totalFrames());
    const bool stereo = voice.data->channels() == 2;
    for (int f = 0; f < frames; ++f) {
        if (voice.step != 0) {
            for (int run = 1; run > 0 && f < frames; f += run)
                run = MixStreamRun(voice, stream, out + f * 2, frames - f, loop.end);
            if (f >= frames) return;
        }
        int64_t index = static_cast<int64_t>(voice.position >> 32);
        if (index >= loop.end) {
            if (!voice.looping || loop.end - loop.start <= 0) return StopAtEnd(voice);
            index = loop.start + (index - loop.end) % (loop.end - loop.start);
            voice.position = (static_cast<uint64_t>(index) << 32) | (voice.position & 0xFFFFFFFFu);
        }
        if (stream.buffered() < 1) {
            if (stream.ended()) StopAtEnd(voice);
            return;  // decoding has not got this far: wait, do not skip
        }
        const int16_t* now = stream.Frame(0);
        const int16_t* next = stream.buffered() >= 2 && (voice.looping || index + 1 < loop.end) ? stream.Frame(1) : now;
        const uint32_t fraction = static_cast<uint32_t>(voice.position);
        const float left = Interpolate(now, next, fraction, 0);
        const float right = stereo ? Interpolate(now, next, fraction, 1) : left;
        if (voice.rampLeft > 0) {
            voice.gain = --voice.rampLeft == 0 ? voice.targetGain : voice.gain + voice.gainStep;
        }
        out[f * 2] += left * voice.gain;
        out[f * 2 + 1] += right * voice.gain;
        voice.position += voice.step;
        stream.Advance(static_cast<int64_t>(voice.position >> 32) - index);
    }
}

}  // namespace

// ---- SoundData ---------------------------------------------------------------------------------

bool SoundData::Open(std::vector<uint8_t> bytes) {
    file_ = std::make_shared<const OwnedFd>(SealedBytes(bytes.data(), bytes.size()));
    if (file_->fd < 0) return false;
    fileBytes_ = bytes.size();
    testFault_ = TestFaultKindOf(bytes.data(), bytes.size());
    // Held once: the decoder's memfd is the copy kept.
    std::vector<uint8_t>().swap(bytes);
    decoder_ = OpenSoundApart(file_, testFault_);
    if (!decoder_) return false;
    rate_ = decoder_->rate();
    channels_ = decoder_->channels();
    // A declared length past any sound's is a forged one; it is bounded before it meets a product.
    declared_ = std::min(decoder_->declaredFrames(), kMaxSoundFrames);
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
    file_.reset();
    fileBytes_ = 0;
    // The file's bytes are let go; a file longer than it declared holds more blocks.
    if (charge_.bytes() != 0) charge_.Set(BytesHeldFor(done));
    complete_.store(true, std::memory_order_release);
    return false;
}

size_t SoundData::BytesHeldFor(int64_t frames) const {
    const int64_t blocks = std::min((std::max<int64_t>(frames, 0) + kBlockFrames - 1) >> kBlockShift, kMaxBlocks);
    return static_cast<size_t>(blocks * kBlockFrames * channels_ * 2) + fileBytes_;
}

void SoundData::KeepCompressed() {
    streamed_ = true;
    blocks_.clear();
    streamTotal_.store(declared_ >= 0 ? declared_ : std::numeric_limits<int64_t>::max() / 4);
}

std::unique_ptr<SoundDecoder> SoundData::NewDecoder() {
    if (decoder_) return std::move(decoder_);
    return OpenSoundApart(file_, testFault_);
}

void SoundData::NoteEnd(int64_t frames) {
    if (frames < streamTotal_.load()) streamTotal_.store(frames);
}

std::shared_ptr<SoundData> SoundData::FromFrames(int rate, int channels, const int16_t* frames, int64_t count) {
    auto data = std::make_shared<SoundData>();
    data->rate_ = rate;
    data->channels_ = channels;
    data->declared_ = count;
    data->blocks_.resize(1);
    data->blocks_[0] = std::make_unique<int16_t[]>(std::max<int64_t>(count, 1) * channels);
    std::copy(frames, frames + count * channels, data->blocks_[0].get());
    data->decoded_.store(count);
    data->complete_.store(true);
    return data;
}

int64_t SoundData::totalFrames() const {
    if (streamed_) return streamTotal_.load(std::memory_order_acquire);
    if (complete()) return decodedFrames();
    return declared_ >= 0 ? std::min(declared_, kMaxBlocks * kBlockFrames) : decodedFrames();
}

// ---- Mixing ------------------------------------------------------------------------------------

void MixVoices(float* out, int frames) {
    for (auto& entry : g_voices) {
        Voice& voice = entry.second;
        if (!voice.playing) continue;
        if (voice.stream) {
            MixStreamVoice(voice, out, frames);
        } else {
            MixVoice(voice, out, frames);
        }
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

void StreamAhead(std::weak_ptr<SoundStream> stream) {
    std::lock_guard<std::mutex> guard(g_decode.lock);
    EnsureDecodeThread();
    g_decode.streams.push_back(std::move(stream));
    g_decode.wake.notify_one();
}

void FillStreamsForBlock() {
    std::vector<std::shared_ptr<SoundStream>> streams;
    {
        std::lock_guard<std::mutex> guard(g_MixLock);
        for (const auto& entry : g_voices) {
            if (entry.second.stream && entry.second.playing) streams.push_back(entry.second.stream);
        }
    }
    for (const auto& stream : streams) stream->FillUp();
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
        g_decode.streams.clear();
        g_decode.wake.notify_one();
    }
    // A decode the thread waits for is not wanted any more.
    InterruptSoundDecoderWaits(true);
    if (g_decode.thread.joinable()) g_decode.thread.join();
    InterruptSoundDecoderWaits(false);
}

std::vector<std::string> TakeSoundThreadReports() {
    std::vector<std::string> reports;
    std::lock_guard<std::mutex> guard(g_decode.lock);
    reports.swap(g_decode.reports);
    return reports;
}

// ---- Handles -----------------------------------------------------------------------------------

namespace {

// A voice that moved plays on from a window filled here, without waiting for the sound thread,
// which may be slow to come on a busy machine (called without g_MixLock).
void Prime(const std::shared_ptr<SoundStream>& stream) {
    if (stream) stream->FillUp();
}

int Refuse(std::string* error, const std::string& why) {
    if (error) *error = why;
    return -1;
}

// Music that decodes to more is streamed; less is held decoded, so a short loop never seeks.
constexpr int64_t kMaxHeldMusicBytes = int64_t{1} << 20;
const char* const kDamaged = "its samples do not decode: the file is damaged";
const char* const kClosedWhileDecoded = "the window was closed while it was decoded";

int AddVoice(std::shared_ptr<SoundData> data, std::shared_ptr<SoundStream> stream) {
    std::lock_guard<std::mutex> guard(g_MixLock);
    Voice voice;
    voice.data = std::move(data);
    voice.stream = std::move(stream);
    voice.step = StepFor(voice);
    const int handle = ++g_lastHandle;
    g_voices.emplace(handle, std::move(voice));
    return handle;
}

// A voice of its own window over streamed `data`, filled before it can play.
int AddStreamedVoice(std::shared_ptr<SoundData> data, std::string* error) {
    if (!data->streamed()) data->KeepCompressed();
    std::unique_ptr<SoundDecoder> decoder = data->NewDecoder();
    if (!decoder) return Refuse(error, kDamaged);
    auto stream = std::make_shared<SoundStream>(data, std::move(decoder));
    stream->FillUp();
    {
        std::lock_guard<std::mutex> guard(g_MixLock);
        if (stream->buffered() == 0) return Refuse(error, kDamaged);
    }
    if (SoundOutputMode() == "device") StreamAhead(stream);
    return AddVoice(std::move(data), std::move(stream));
}

// Decodes held `data` whole now, a chunk at a time, looking at the window's close between chunks.
// An empty string when done, else why not.
std::string DecodeWholeNow(SoundData& data, int64_t maxFrames, const std::string& tooLong) {
    while (data.DecodeMore(kDecodeChunkFrames)) {
        if (data.decodedFrames() > maxFrames) return tooLong;
        if (ProcessMessagesIfDue(kAnswerIntervalMs) != 0) return kClosedWhileDecoded;
    }
    return data.decodedFrames() > maxFrames ? tooLong : "";
}

// Why a sound is refused when the ledger's room, not the sound's own bound, cut it.
std::string PastRoom() {
    return "the images and sounds held would pass their memory limit of " + std::to_string(kMaxDecodedBytes >> 20) +
           " MB";
}

// A voice of held `data`, decoded now or, for the rest, on the sound thread.
int AddHeldVoice(std::shared_ptr<SoundData> data, std::string* error) {
    if (data->outOfMemory()) return Refuse(error, "no memory was left to decode it");
    if (data->complete() && data->decodedFrames() == 0) return Refuse(error, kDamaged);
    if (!data->complete()) DecodeAhead(data);
    return AddVoice(std::move(data), nullptr);
}

// A sound effect is held decoded whole, within its own bound and the ledger's room: a small file
// must not claim a huge decode, nor many files together more than the ceiling.
int AddEffect(std::shared_ptr<SoundData> data, std::string* error) {
    const int64_t frameBytes = static_cast<int64_t>(data->channels()) * 2;
    const int64_t boundFrames = kMaxDecodedEffectBytes / frameBytes;
    const int64_t roomFrames =
        static_cast<int64_t>(DecodedByteRoom(static_cast<size_t>(kMaxDecodedEffectBytes))) / frameBytes;
    const std::string tooLong =
        "it decodes to more than the " + std::to_string(kMaxDecodedEffectBytes >> 20) + " MB a sound effect may hold";
    if (data->totalFrames() > boundFrames) return Refuse(error, tooLong);
    if (data->totalFrames() > roomFrames) return Refuse(error, PastRoom());
    const std::string why = DecodeWholeNow(*data, roomFrames, roomFrames < boundFrames ? PastRoom() : tooLong);
    if (!why.empty()) return Refuse(error, why);
    if (!data->outOfMemory() && !data->charge().Take(data->BytesHeldFor(data->decodedFrames())))
        return Refuse(error, PastRoom());
    return AddHeldVoice(std::move(data), error);
}

// Short music is held decoded, so that a short loop never seeks, when the ledger has room for
// it; the rest is streamed.
int AddMusic(std::shared_ptr<SoundData> data, std::string* error) {
    const int64_t frameBytes = static_cast<int64_t>(data->channels()) * 2;
    const int64_t declared = data->declaredFrames();
    if (declared < 0 || declared > kMaxHeldMusicBytes / frameBytes) return AddStreamedVoice(std::move(data), error);
    const size_t held = data->BytesHeldFor(declared);
    if (DecodedByteRoom(held) < held || !data->charge().Take(held)) return AddStreamedVoice(std::move(data), error);
    // Frame-driven output decodes now, so that every run sounds the same.
    if (SoundOutputMode() != "device") {
        const std::string why = DecodeWholeNow(*data, kMaxSoundFrames, kDamaged);
        if (!why.empty()) return Refuse(error, why);
    } else {
        data->DecodeMore(kFirstDecodeFrames);
    }
    return AddHeldVoice(std::move(data), error);
}

int CreateSound(std::vector<uint8_t> bytes, bool decodeFully, std::string* error) {
    if (bytes.empty()) return Refuse(error, "the file is empty");
    OpenSoundOutput();
    auto data = std::make_shared<SoundData>();
    if (!data->Open(std::move(bytes))) {
        return Refuse(error, "it is no Ogg Vorbis, Ogg Opus, MP3 or WAV file, or its header is damaged");
    }
    return decodeFully ? AddEffect(std::move(data), error) : AddMusic(std::move(data), error);
}

}  // namespace

int CreateSoundFromBytes(std::vector<uint8_t> bytes, bool decodeFully, std::string* error) {
    try {
        const int sound = CreateSound(std::move(bytes), decodeFully, error);
        // A decoder ended by the close refused the sound: the file was not at fault.
        if (sound == -1 && IsWindowClosing()) return Refuse(error, kClosedWhileDecoded);
        return sound;
    } catch (const std::bad_alloc&) {
        return Refuse(error, "no memory was left to hold it");
    }
}

int CreateSoundFromMemory(const void* bytes, size_t size, bool decodeFully, std::string* error) {
    try {
        const auto* first = static_cast<const uint8_t*>(bytes);
        return CreateSoundFromBytes(first ? std::vector<uint8_t>(first, first + size) : std::vector<uint8_t>{},
                                    decodeFully, error);
    } catch (const std::bad_alloc&) {
        return Refuse(error, "no memory was left to hold it");
    }
}

int DuplicateSound(int sound) {
    std::shared_ptr<SoundData> data;
    {
        std::lock_guard<std::mutex> guard(g_MixLock);
        const Voice* source = Find(sound);
        if (!source) return -1;
        data = source->data;
    }
    if (!data->streamed()) return AddVoice(std::move(data), nullptr);
    try {
        return AddStreamedVoice(std::move(data), nullptr);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void DeleteSound(int sound) {
    std::shared_ptr<SoundData> keep;  // freed outside the lock
    std::shared_ptr<SoundStream> keepStream;
    std::vector<Voice> ended;
    std::lock_guard<std::mutex> guard(g_MixLock);
    auto it = g_voices.find(sound);
    if (it == g_voices.end()) return;
    LeaveStopFade(it->second, ended);
    keep = std::move(it->second.data);
    keepStream = std::move(it->second.stream);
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
    std::shared_ptr<SoundStream> moved;
    std::vector<Voice> ended;
    std::unique_lock<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    if (fromTop && voice->position != 0) {
        LeaveStopFade(*voice, ended);
        if (voice->stream && (voice->position >> 32) != 0) {
            voice->stream->Restart(0);
            moved = voice->stream;
        }
        voice->position = 0;
    }
    voice->looping = loop;
    if (!voice->playing) {
        voice->gain = voice->targetGain;
        voice->rampLeft = 0;
    }
    voice->playing = true;
    guard.unlock();
    Prime(moved);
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
    std::shared_ptr<SoundStream> moved;
    std::vector<Voice> ended;
    std::unique_lock<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    int64_t frame = static_cast<int64_t>(std::max(milliseconds, 0)) * voice->data->rate() / 1000;
    frame = std::min(frame, voice->data->totalFrames());
    if (static_cast<uint64_t>(frame) << 32 != voice->position) LeaveStopFade(*voice, ended);
    if (voice->stream && frame != static_cast<int64_t>(voice->position >> 32)) {
        voice->stream->Restart(frame);
        moved = voice->stream;
    }
    voice->position = static_cast<uint64_t>(frame) << 32;
    guard.unlock();
    Prime(moved);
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
    // In two steps: a stream of unknown length counts as very long.
    const int64_t total = voice->data->totalFrames();
    const int rate = voice->data->rate();
    const int64_t ms = total / rate * 1000 + total % rate * 1000 / rate;
    return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

namespace {

// The caller holds g_MixLock.
void SetLoop(Voice& voice, int64_t start, int64_t end) {
    voice.loopStart = std::max<int64_t>(start, 0);
    voice.loopEnd = std::max<int64_t>(end, 0);
    if (voice.stream) voice.stream->SetLoop(static_cast<int64_t>(voice.position >> 32), voice.loopStart, voice.loopEnd);
}

}  // namespace

void SetSoundLoopStartMs(int sound, int milliseconds) {
    std::unique_lock<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    SetLoop(*voice, static_cast<int64_t>(std::max(milliseconds, 0)) * voice->data->rate() / 1000, voice->loopEnd);
    std::shared_ptr<SoundStream> stream = voice->stream;
    guard.unlock();
    Prime(stream);
}

void SetSoundLoopStartSamples(int sound, int64_t samples) {
    std::unique_lock<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    SetLoop(*voice, samples, voice->loopEnd);
    std::shared_ptr<SoundStream> stream = voice->stream;
    guard.unlock();
    Prime(stream);
}

void SetSoundLoopEndSamples(int sound, int64_t samples) {
    std::unique_lock<std::mutex> guard(g_MixLock);
    Voice* voice = Find(sound);
    if (!voice) return;
    SetLoop(*voice, voice->loopStart, samples);
    std::shared_ptr<SoundStream> stream = voice->stream;
    guard.unlock();
    Prime(stream);
}
