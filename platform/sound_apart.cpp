#include "platform/sound_apart.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/decoder_connection.h"
#include "platform/window.h"
#include "decode/sound_convert.h"
#include "decode/sound_requests.h"

namespace {

// A wait on the decoder looks this often at whether it is still wanted.
constexpr int kLookMs = 50;

thread_local bool t_soundThread = false;
std::atomic<bool> g_interrupted{false};

class ApartSoundDecoder;

// The one connection of the sounds, and who may use it.
class SoundClient {
public:
    bool Open(ApartSoundDecoder& stream);
    int Read(ApartSoundDecoder& stream, int16_t* out, int frames);
    bool Seek(ApartSoundDecoder& stream, int64_t frame);
    void Close(uint32_t stream, pid_t process);

    bool SendFault(DecoderRequestKind kind);
    void AllowTestFaults(bool allowed) { connection_.AllowTestFaults(allowed); }
    void SetBlockBudget(int ms) { blockBudgetMs_ = ms > 0 ? ms : kSoundBlockBudgetMs; }
    int Process() { return connection_.Process(); }
    // Held while a request is under way: false when the wait for it was given up.
    bool Take();
    void Give() { lock_.unlock(); }

private:
    bool Exchange(DecoderRequest& request, int fd, int budgetMs, DecoderReply& reply);
    bool Ask(ApartSoundDecoder& stream, DecoderRequest& request, DecoderReply& reply);
    bool OpenThere(ApartSoundDecoder& stream, SoundReplyBody& format);
    bool Reopen(ApartSoundDecoder& stream);
    void SendCloses();

    std::timed_mutex lock_;
    DecoderConnection connection_;
    uint32_t lastStream_ = 0;
    int blockBudgetMs_ = kSoundBlockBudgetMs;
    std::mutex closing_;
    std::vector<std::pair<uint32_t, pid_t>> closes_;  // closing_: streams ended while the lock was held
};

SoundClient& Client() {
    // Never destroyed: the decoder ends with the player (its socket closes, and it asked the
    // kernel to end it with its parent).
    static SoundClient* client = new SoundClient;
    return *client;
}

// Runs `work` with the client taken; `otherwise` when it could not be.
template <typename Work, typename Result>
Result Taken(Work work, Result otherwise) {
    if (!Client().Take()) return otherwise;
    const Result result = work(Client());
    Client().Give();
    return result;
}

class ApartSoundDecoder : public SoundDecoder {
public:
    ApartSoundDecoder(std::shared_ptr<const OwnedFd> file, DecoderRequestKind testFault)
        : file_(std::move(file)), testFault_(testFault) {}
    ~ApartSoundDecoder() override { Client().Close(stream_, process_); }
    int Read(int16_t* out, int frames) override {
        int done = 0;
        while (done < frames) {
            const int want = std::min(frames - done, kMaxSoundBlockFrames);
            int16_t* to = out + done * channels_;
            const int got = Taken([&](SoundClient& client) { return client.Read(*this, to, want); }, 0);
            done += std::max(got, 0);
            // A short block is the end of the sound.
            if (got < want) break;
        }
        return done;
    }
    bool Seek(int64_t frame) override {
        return Taken([&](SoundClient& client) { return client.Seek(*this, frame); }, false);
    }

private:
    friend class SoundClient;

    std::shared_ptr<const OwnedFd> file_;
    DecoderRequestKind testFault_;
    uint32_t stream_ = 0;
    pid_t process_ = -1;  // the decoder that holds it open
    int64_t at_ = 0;      // the frame the next block begins with
    bool lost_ = false;   // its own request cost the decoder: it reads no further
};

bool SoundClient::Take() {
    for (;;) {
        if (lock_.try_lock_for(std::chrono::milliseconds(kLookMs))) return true;
        if (t_soundThread ? g_interrupted.load() : ProcessMessagesIfDue(kAnswerIntervalMs) != 0) return false;
    }
}

// Sends `request` with `fd` riding on it and waits for its reply within `budgetMs` of the
// decoder's processor time; anything but a reply ends the decoder.
bool SoundClient::Exchange(DecoderRequest& request, int fd, int budgetMs, DecoderReply& reply) {
    SendCloses();
    request.serial = connection_.NextSerial();
    if (!connection_.Send(request, fd)) return false;
    const WindowDuringWait window = t_soundThread ? WindowDuringWait::Untouched : WindowDuringWait::Answered;
    const DecoderAnswer answer = connection_.Wait(reply, request.serial, budgetMs, window, &g_interrupted);
    if (answer == DecoderAnswer::Reply) return true;
    connection_.End();
    return false;
}

bool SoundClient::OpenThere(ApartSoundDecoder& stream, SoundReplyBody& format) {
    DecoderRequest open;
    open.kind = kSoundOpen;
    stream.stream_ = ++lastStream_;
    SoundRequestBody body;
    body.stream = stream.stream_;
    if (connection_.TestFaultsOn()) body.testFault = stream.testFault_;
    std::memcpy(open.body, &body, sizeof body);
    DecoderReply reply;
    if (!Exchange(open, stream.file_->fd, kSoundOpenBudgetMs, reply) || reply.kind != kSoundAnswered) return false;
    std::memcpy(&format, reply.body, sizeof format);
    stream.process_ = connection_.Process();
    // The decoder's word is checked, not trusted.
    return format.rate >= 1000 && format.rate <= 384000 && (format.channels == 1 || format.channels == 2) &&
           format.declaredFrames >= -1;
}

bool SoundClient::Open(ApartSoundDecoder& stream) {
    SoundReplyBody format;
    if (!OpenThere(stream, format)) return false;
    stream.rate_ = format.rate;
    stream.channels_ = format.channels;
    stream.declaredFrames_ = std::min(format.declaredFrames, kMaxSoundFrames);
    return true;
}

// A stream the decoder lost (it ended for another stream's file, or died) goes on where it was.
bool SoundClient::Reopen(ApartSoundDecoder& stream) {
    SoundReplyBody format;
    stream.lost_ = !OpenThere(stream, format) || format.rate != stream.rate_ || format.channels != stream.channels_;
    if (stream.lost_ || stream.at_ == 0) return !stream.lost_;
    DecoderRequest seek;
    seek.kind = kSoundSeek;
    SoundRequestBody body;
    body.stream = stream.stream_;
    body.frame = stream.at_;
    std::memcpy(seek.body, &body, sizeof body);
    DecoderReply reply;
    stream.lost_ = !Exchange(seek, -1, blockBudgetMs_, reply) || reply.kind != kSoundAnswered;
    return !stream.lost_;
}

// `request` about `stream`, opened again first where this decoder does not hold it.
bool SoundClient::Ask(ApartSoundDecoder& stream, DecoderRequest& request, DecoderReply& reply) {
    for (int tries = 0; tries < 2 && !stream.lost_; ++tries) {
        if (stream.process_ != connection_.Process() && !Reopen(stream)) return false;
        SoundRequestBody body;
        std::memcpy(&body, request.body, sizeof body);
        body.stream = stream.stream_;
        std::memcpy(request.body, &body, sizeof body);
        if (!Exchange(request, -1, blockBudgetMs_, reply)) {
            stream.lost_ = true;
            return false;
        }
        if (reply.kind != kSoundUnknownStream) return true;
        stream.process_ = -1;  // a decoder started since: the stream is opened there
    }
    return false;
}

int SoundClient::Read(ApartSoundDecoder& stream, int16_t* out, int frames) {
    const uint64_t bytes = static_cast<uint64_t>(frames) * stream.channels_ * sizeof(int16_t);
    if (!connection_.arena().Hold(uint64_t{kMaxSoundBlockFrames} * 2 * sizeof(int16_t))) return 0;
    DecoderRequest read;
    read.kind = kSoundRead;
    read.arenaBytes = connection_.arena().Size();
    SoundRequestBody body;
    body.frames = frames;
    std::memcpy(read.body, &body, sizeof body);
    DecoderReply reply;
    if (!Ask(stream, read, reply) || reply.kind != kSoundAnswered) return 0;
    SoundReplyBody made;
    std::memcpy(&made, reply.body, sizeof made);
    const void* block = connection_.arena().Mapped(bytes);
    if (!block || made.frames < 0 || made.frames > frames) return 0;
    std::memcpy(out, block, static_cast<size_t>(made.frames) * stream.channels_ * sizeof(int16_t));
    stream.at_ += made.frames;
    return made.frames;
}

bool SoundClient::Seek(ApartSoundDecoder& stream, int64_t frame) {
    DecoderRequest seek;
    seek.kind = kSoundSeek;
    SoundRequestBody body;
    body.frame = frame;
    std::memcpy(seek.body, &body, sizeof body);
    DecoderReply reply;
    if (!Ask(stream, seek, reply) || reply.kind != kSoundAnswered) return false;
    stream.at_ = frame;
    return true;
}

void SoundClient::Close(uint32_t stream, pid_t process) {
    if (process <= 0) return;
    {
        std::lock_guard<std::mutex> hold(closing_);
        closes_.emplace_back(stream, process);
    }
    // Never waited for: a close the lock holds back goes with the next request.
    if (!lock_.try_lock()) return;
    SendCloses();
    lock_.unlock();
}

// The closes of streams this decoder holds (the lock held).
void SoundClient::SendCloses() {
    std::vector<std::pair<uint32_t, pid_t>> closes;
    {
        std::lock_guard<std::mutex> hold(closing_);
        closes.swap(closes_);
    }
    for (const auto& [stream, process] : closes) {
        if (process != connection_.Process()) continue;
        DecoderRequest close;
        close.kind = kSoundClose;
        SoundRequestBody body;
        body.stream = stream;
        std::memcpy(close.body, &body, sizeof body);
        close.serial = connection_.NextSerial();
        if (!connection_.Send(close, -1)) return;
    }
}

bool SoundClient::SendFault(DecoderRequestKind kind) {
    DecoderRequest request;
    request.kind = kind;
    DecoderReply reply;
    return Exchange(request, -1, blockBudgetMs_, reply);
}

}  // namespace

std::unique_ptr<SoundDecoder> OpenSoundApart(std::shared_ptr<const OwnedFd> file, DecoderRequestKind testFault) {
    if (!file || file->fd < 0) return nullptr;
    auto decoder = std::make_unique<ApartSoundDecoder>(std::move(file), testFault);
    if (!Taken([&](SoundClient& client) { return client.Open(*decoder); }, false)) return nullptr;
    return decoder;
}

void MarkSoundDecoderThread() { t_soundThread = true; }

void InterruptSoundDecoderWaits(bool interrupted) { g_interrupted = interrupted; }

void SetSoundBlockBudgetForTests(int milliseconds) {
    Taken([&](SoundClient& client) { return (client.SetBlockBudget(milliseconds), true); }, false);
}

int SoundDecoderProcessForTests() {
    return Taken([](SoundClient& client) { return client.Process(); }, -1);
}

void AllowSoundDecoderTestFaultsForTests(bool allowed) {
    Taken([&](SoundClient& client) { return (client.AllowTestFaults(allowed), true); }, false);
}

bool SendSoundDecoderFaultForTests(DecoderRequestKind kind) {
    return Taken([&](SoundClient& client) { return client.SendFault(kind); }, false);
}
