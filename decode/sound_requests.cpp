/*
 * Answers the player's open, read, seek and close requests for sound streams. An open maps the
 * file in the descriptor, puts a decoder over its bytes and keeps the two under the player's
 * stream number; reads and seeks look that number up, and a close drops it. Streams over the same
 * file share one mapping, which goes with the last of them. One table serves the whole process and
 * has no lock, so calls must not overlap.
 */
#include "decode/sound_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decode/decoder_reply.h"
#include "decode/sound_decode.h"
#include "decode/test_faults.h"

namespace {

// A file's bytes, mapped once however many streams read it (a song's voices share its file).
class MappedSound {
public:
    MappedSound(void* bytes, size_t size) : bytes_(bytes), size_(size) {}
    ~MappedSound() { munmap(bytes_, size_); }
    MappedSound(const MappedSound&) = delete;
    MappedSound& operator=(const MappedSound&) = delete;
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(bytes_); }
    size_t size() const { return size_; }

private:
    void* bytes_;
    size_t size_;
};

// Tests: a sound whose first block does what its test fault does.
class TestFaultSound : public SoundDecoder {
public:
    // Opens like a 48 kHz mono sound and sets the fault off only in Read, so the open itself is
    // answered first.
    explicit TestFaultSound(DecoderRequestKind fault) : fault_(fault) {
        rate_ = 48000;
        channels_ = 1;
        declaredFrames_ = -1;  // music of unknown length is streamed
    }
    int Read(int16_t*, int) override {
        if (fault_ == DecoderRequestKind::CrashForTests) CrashForTests();
        if (fault_ == DecoderRequestKind::SpinForTests) SpinForTests();
        if (fault_ == DecoderRequestKind::AllocateForTests) AllocateForTests();
        return 0;
    }
    bool Seek(int64_t) override { return true; }

private:
    DecoderRequestKind fault_;
};

// Without the environment variable a fault named in a request is ignored, and the open goes on
// with the file itself.
bool IsTestFault(DecoderRequestKind kind) {
    return std::getenv(kDecoderTestFaultsVariable) &&
           (kind == DecoderRequestKind::CrashForTests || kind == DecoderRequestKind::SpinForTests ||
            kind == DecoderRequestKind::AllocateForTests);
}

// Members are destroyed in reverse order, so the decoder goes while its bytes are still mapped.
// `file` can be null under a test fault.
struct OpenStream {
    std::shared_ptr<MappedSound> file;  // before the decoder, which reads it until its end
    std::unique_ptr<SoundDecoder> decoder;
};

class SoundStreams {
public:
    void Answer(const DecoderRequest& request, int fd) {
        SoundRequestBody body;
        std::memcpy(&body, request.body, sizeof body);
        if (request.kind == kSoundOpen) return Open(request.serial, body, fd);
        // Open takes over the descriptor; the other kinds have no use for one, so it is closed
        // before they are handled.
        if (fd >= 0) close(fd);
        if (request.kind == kSoundClose) {
            streams_.erase(body.stream);
            return;
        }
        const auto found = streams_.find(body.stream);
        if (found == streams_.end()) return Answered(request.serial, kSoundUnknownStream, SoundReplyBody());
        SoundDecoder& decoder = *found->second.decoder;
        if (request.kind == kSoundRead) return ReadBlock(request, decoder, body.frames);
        if (request.kind == kSoundSeek && decoder.Seek(body.frame))
            return Answered(request.serial, kSoundAnswered, SoundReplyBody());
        // Reached by a seek that failed and by a kind not handled above.
        Refuse(ImageLoadFault::Unreadable, request.serial);
    }

private:
    // The file in `fd`, mapped (a sealed memfd cannot be cut short under the mapping).
    std::shared_ptr<MappedSound> Map(int fd) {
        struct stat file {};
        if (fstat(fd, &file) != 0 || file.st_size <= 0) return nullptr;
        // Device and inode name the file whichever descriptor it came by. A live mapping keeps the
        // inode in being, so its number cannot pass to another file while the entry can still be
        // locked.
        const auto key = std::make_pair(file.st_dev, file.st_ino);
        if (auto mapped = mapped_[key].lock()) return mapped;
        void* bytes = mmap(nullptr, static_cast<size_t>(file.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (bytes == MAP_FAILED) return nullptr;
        auto mapped = std::make_shared<MappedSound>(bytes, static_cast<size_t>(file.st_size));
        mapped_[key] = mapped;
        return mapped;
    }

    void Open(uint32_t serial, const SoundRequestBody& body, int fd) {
        if (fd < 0 || streams_.count(body.stream) != 0 || streams_.size() >= kMaxOpenSoundStreams) {
            if (fd >= 0) close(fd);
            return Refuse(ImageLoadFault::Unreadable, serial);
        }
        OpenStream open;
        open.file = Map(fd);
        close(fd);
        if (IsTestFault(body.testFault)) open.decoder = std::make_unique<TestFaultSound>(body.testFault);
        else if (open.file) open.decoder = OpenSoundDecoder(open.file->bytes(), open.file->size());
        // Runs while the new stream holds its mapping, so only entries that no stream uses go,
        // among them the empty one a failed Map leaves behind.
        ForgetUnmapped();
        if (!open.decoder) return Refuse(ImageLoadFault::Unreadable, serial);
        SoundReplyBody format;
        format.rate = open.decoder->rate();
        format.channels = open.decoder->channels();
        format.declaredFrames = open.decoder->declaredFrames();
        streams_.emplace(body.stream, std::move(open));
        Answered(serial, kSoundAnswered, format);
    }

    void ReadBlock(const DecoderRequest& request, SoundDecoder& decoder, int frames) {
        const size_t frameBytes = static_cast<size_t>(decoder.channels()) * sizeof(int16_t);
        // The range check comes first: a negative count would turn huge in the unsigned product.
        // The largest stereo block, 65536 frames of 4 bytes, needs an arena of 262144 bytes.
        if (frames < 1 || frames > kMaxSoundBlockFrames || request.arenaBytes < frames * frameBytes)
            return Refuse(ImageLoadFault::Unreadable, request.serial);
        block_.resize(static_cast<size_t>(frames) * decoder.channels());
        SoundReplyBody made;
        // The decoder's count is held to what was asked for, and a negative one becomes 0, the
        // end. If 100 stereo frames are made of 1000 asked, 400 bytes go to the arena.
        made.frames = std::clamp(decoder.Read(block_.data(), frames), 0, frames);
        if (!WriteToArena(block_.data(), made.frames * frameBytes, 0, request.arenaBytes))
            return Refuse(ImageLoadFault::Unreadable, request.serial);
        Answered(request.serial, kSoundAnswered, made);
    }

    static void Answered(uint32_t serial, DecoderReplyKind kind, const SoundReplyBody& body) {
        DecoderReply reply;
        reply.kind = kind;
        std::memcpy(reply.body, &body, sizeof body);
        Reply(reply, serial);
    }

    void ForgetUnmapped() {
        for (auto i = mapped_.begin(); i != mapped_.end();) i = i->second.expired() ? mapped_.erase(i) : std::next(i);
    }

    std::map<uint32_t, OpenStream> streams_;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<MappedSound>> mapped_;
    std::vector<int16_t> block_;
};

// Both bodies cross by memcpy through the message's fixed body, so neither may outgrow it.
static_assert(sizeof(SoundRequestBody) <= kDecoderBodyBytes && sizeof(SoundReplyBody) <= kDecoderBodyBytes);

}  // namespace

void AnswerSoundRequest(const DecoderRequest& request, int fd) {
    // Lives as long as the decoder: its streams end with the process.
    static SoundStreams& streams = *new SoundStreams;
    try {
        streams.Answer(request, fd);
    } catch (const std::bad_alloc&) {
        Refuse(ImageLoadFault::OutOfMemory, request.serial);
    }
}
