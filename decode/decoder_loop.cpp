/*
 * Runs the decoder process: it enters the sandbox, then receives, bounds and answers one request
 * at a time until the socket closes or fails. Sound, MIDI, movie and font requests go to functions
 * of their own. A picture takes two requests: the first decodes it and replies with its size, the
 * second copies the pixels, held in the Decoder meanwhile, into the arena.
 */
#include "decode/decoder_loop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "decode/decoder_protocol.h"
#include "decode/decoder_reply.h"
#include "decode/decoder_sandbox.h"
#include "decode/font_requests.h"
#include "decode/image_decode.h"
#include "decode/midi_requests.h"
#include "decode/movie_requests.h"
#include "decode/sound_requests.h"
#include "decode/test_faults.h"

namespace {

// The next request and the descriptor riding on it (-1: none). False once the player is gone.
bool ReceiveRequest(DecoderRequest& request, int& fd) {
    fd = -1;
    // Room for one descriptor, aligned because the CMSG macros read the buffer as cmsghdr records.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec part{&request, sizeof request};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = recvmsg(kDecoderSocketFd, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    // 0 means the player closed its end; a negative result here is an error other than an
    // interrupting signal. Both end the loop.
    if (got <= 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    // A shorter packet leaves the rest of `request` as the previous one filled it, so none of it
    // is used. It becomes a Drop, which gets no reply, and the loop goes on.
    if (got != sizeof request) {
        if (fd >= 0) close(fd);
        fd = -1;
        request.kind = DecoderRequestKind::Drop;
    }
    return true;
}

// The file's bytes are mapped, never copied; a file cut short under the mapping ends the process,
// which costs the player that one file.
bool DecodeFile(int fd, int64_t maxPixels, DecodedImage& image) {
    const off_t size = lseek(fd, 0, SEEK_END);
    // An empty file stops here because mmap refuses a length of 0. No fault is set, and
    // DecodeImage turns that into Unreadable.
    if (size <= 0) return false;
    void* bytes = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) {
        // The sandbox limits the address space, so a large file can meet ENOMEM here even when the
        // machine has memory left.
        image.fault = errno == ENOMEM ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable;
        return false;
    }
    const bool ok = DecodeImageBytes(bytes, static_cast<size_t>(size), image, maxPixels);
    munmap(bytes, static_cast<size_t>(size));
    return ok;
}

class Decoder {
public:
    explicit Decoder(bool testFaults) : testFaults_(testFaults) {}

    // Takes over `fd`. The four ranges of kinds receive it as it came, DecodeImage closes it after
    // decoding, and for the other kinds it is closed here, since the process may hold only 16
    // descriptors.
    void Answer(const DecoderRequest& request, int fd) {
        const auto kind = request.kind;
        // These ranges return before pending_ is cleared, so a sound request arriving between
        // ImageSize and HandOver does not lose the picture.
        if (kind >= DecoderRequestKind::FirstSound && kind <= DecoderRequestKind::LastSound)
            return AnswerSoundRequest(request, fd);
        if (kind >= DecoderRequestKind::FirstMidi && kind <= DecoderRequestKind::LastMidi)
            return AnswerMidiRequest(request, fd);
        if (kind >= DecoderRequestKind::FirstMovie && kind <= DecoderRequestKind::LastMovie)
            return AnswerMovieRequest(request, fd);
        if (kind >= DecoderRequestKind::FirstFont && kind <= DecoderRequestKind::LastFont)
            return AnswerFontRequest(request, fd);
        if (fd >= 0 && request.kind != DecoderRequestKind::DecodeImage) {
            close(fd);
            fd = -1;
        }
        // Pixels not asked for by the request that follows their size are not wanted.
        if (request.kind != DecoderRequestKind::HandOver) pending_ = DecodedImage();
        switch (request.kind) {
            case DecoderRequestKind::DecodeImage: return DecodeImage(request, fd);
            case DecoderRequestKind::HandOver: return HandOver(request);
            case DecoderRequestKind::Drop: return;
            default: break;
        }
        // Without the test variable, the test kinds are refused just as unknown numbers are.
        if (!testFaults_) return Refuse(ImageLoadFault::Unreadable, request.serial);
        switch (request.kind) {
            case DecoderRequestKind::CrashForTests: CrashForTests();
            case DecoderRequestKind::SpinForTests: SpinForTests();
            case DecoderRequestKind::AllocateForTests: AllocateForTests();
            case DecoderRequestKind::ProbeForTests: return Reply(ProbeForTests(), request.serial);
            default: return Refuse(ImageLoadFault::Unreadable, request.serial);
        }
    }

private:
    void DecodeImage(const DecoderRequest& request, int fd) {
        if (fd < 0) return Refuse(ImageLoadFault::Unreadable, request.serial);
        const bool ok = DecodeFile(fd, request.limit, pending_);
        close(fd);
        if (!ok) {
            // Copied out before the reset on the next line, which would lose it.
            const ImageLoadFault fault = pending_.fault;
            pending_ = DecodedImage();
            return Refuse(fault == ImageLoadFault::None ? ImageLoadFault::Unreadable : fault, request.serial);
        }
        DecoderReply reply;
        reply.kind = DecoderReplyKind::ImageSize;
        reply.width = pending_.width;
        reply.height = pending_.height;
        Reply(reply, request.serial);
    }

    void HandOver(const DecoderRequest& request) {
        // Pixels are 4 bytes each: 5000 of them need an arenaBytes of at least 20000. A HandOver
        // with no picture waiting is refused.
        const bool written =
            !pending_.pixels.empty() &&
            WriteToArena(pending_.pixels.data(), pending_.pixels.size() * sizeof(uint32_t), 0, request.arenaBytes);
        // Released whether or not the write worked, so after a refusal the player must send
        // DecodeImage again.
        pending_ = DecodedImage();
        if (!written) return Refuse(ImageLoadFault::Unreadable, request.serial);
        DecoderReply reply;
        reply.kind = DecoderReplyKind::ImageReady;
        Reply(reply, request.serial);
    }

    bool testFaults_;
    DecodedImage pending_;  // decoded, waiting for the player's HandOver
};

}  // namespace

// The death signal is set before the sandbox because the system call filter does not let prctl
// through.
int RunDecoder(bool tellLimits) {
    // A player killed outright takes its decoder with it, even one busy in a library.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const bool testFaults = std::getenv(kDecoderTestFaultsVariable) != nullptr;
    std::string held;
    // A refused limit does not stop the decoder: it goes on under those it got, and the names are
    // only printed when tellLimits is set.
    const std::string refused = EnterDecoderSandbox(kDecoderSocketFd, &held);
    if (tellLimits) std::fprintf(stderr, "zant-decoder: limits: %s\n", held.c_str());
    if (tellLimits && !refused.empty())
        std::fprintf(stderr, "zant-decoder: this machine refused %s; the other limits hold\n", refused.c_str());
    Decoder decoder(testFaults);
    DecoderRequest request;
    int fd = -1;
    while (ReceiveRequest(request, fd)) {
        // Renewed for each request because the kernel counts processor time over the whole life of
        // the process; the new bound is the time used so far plus one request's allowance.
        BoundProcessorForRequest();
        decoder.Answer(request, fd);
    }
    return 0;
}
