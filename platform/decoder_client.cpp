/*
 * Runs each picture through a two-step exchange with the decoder process. The file goes out in a
 * sealed descriptor and a size comes back; once that size is checked and accepted, the arena is
 * made large enough, the decoder is told to fill it, and the pixels are copied out. Each step
 * carries the same serial, and a refused size is answered with a Drop instead. One client serves
 * the whole program, and its lock is held from the request to the last pixel because socket and
 * arena are shared.
 */
#include "platform/decoder_client.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <unistd.h>

#include "platform/decoder_connection.h"
#include "platform/window.h"

namespace {

class DecoderClient {
public:
    bool Decode(const ApartImageRequest& request, DecodedImage& out);
    ImageLoadFault SendFault(DecoderRequestKind kind, DecoderReply* reply);
    void AllowTestFaults(bool allowed) { connection_.AllowTestFaults(allowed); }
    void SetBudget(int ms) { budgetMs_ = ms > 0 ? ms : kImageDecodeBudgetMs; }
    int Process() const { return connection_.Process(); }
    std::mutex& Lock() { return connection_.Lock(); }

private:
    DecoderAnswer Wait(DecoderReply& reply, uint32_t serial) {
        return connection_.Wait(reply, serial, budgetMs_, WindowDuringWait::Answered);
    }
    ImageLoadFault FaultOf(DecoderAnswer answer);
    ImageLoadFault HandOver(const DecoderReply& size, uint32_t serial, DecodedImage& out);

    DecoderConnection connection_;
    int budgetMs_ = kImageDecodeBudgetMs;
};

// Ends the decoder whatever the answer was, so an unfinished request cannot hold up the next one.
// A lost decoder and one past its budget both come out as Unreadable.
ImageLoadFault DecoderClient::FaultOf(DecoderAnswer answer) {
    connection_.End();
    if (answer == DecoderAnswer::Closed) return ImageLoadFault::Closed;
    return answer == DecoderAnswer::PastMemory ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable;
}

// The pixels of an accepted size, through the arena into `out`.
ImageLoadFault DecoderClient::HandOver(const DecoderReply& size, uint32_t serial, DecodedImage& out) {
    // Widened before multiplying: 16384 x 4096 pixels make 268,435,456 bytes. Decode has already
    // checked that both sides are positive and within bounds.
    const uint64_t bytes = uint64_t(size.width) * uint64_t(size.height) * 4;
    DecoderRequest handOver;
    handOver.kind = DecoderRequestKind::HandOver;
    handOver.serial = serial;
    try {
        // Reserved before the decoder is told to go on, so that a lack of memory shows while a
        // Drop can still be sent, and CopyOut's appends never reallocate.
        out.pixels.reserve(bytes / 4);
    } catch (const std::bad_alloc&) {
        handOver.kind = DecoderRequestKind::Drop;
    }
    if (handOver.kind == DecoderRequestKind::HandOver && !connection_.arena().Hold(bytes))
        handOver.kind = DecoderRequestKind::Drop;
    // The arena's whole size, which may exceed this picture's bytes when an earlier one needed
    // more.
    handOver.arenaBytes = connection_.arena().Size();
    // A Drop is sent as well, since the decoder has given a size and still needs its answer; no
    // reply is awaited after it.
    if (!connection_.Send(handOver, -1)) return FaultOf(DecoderAnswer::Lost);
    if (handOver.kind == DecoderRequestKind::Drop) return ImageLoadFault::OutOfMemory;
    DecoderReply ready;
    const DecoderAnswer answer = Wait(ready, serial);
    if (answer != DecoderAnswer::Reply) return FaultOf(answer);
    if (ready.kind != DecoderReplyKind::ImageReady) return ImageLoadFault::Unreadable;
    // A close ends the copy of a large picture between two pieces: all of 256 MiB took a loaded
    // machine seconds, which the close waited for.
    const auto closing = [] { return ProcessMessagesIfDue(kAnswerIntervalMs) != 0; };
    // CopyOut returns false both for a stop and for a failed mapping; the window's state tells the
    // two apart.
    if (!connection_.arena().CopyOut(bytes, out.pixels, closing))
        return IsWindowClosing() ? ImageLoadFault::Closed : ImageLoadFault::OutOfMemory;
    out.width = size.width;
    out.height = size.height;
    return ImageLoadFault::None;
}

bool DecoderClient::Decode(const ApartImageRequest& request, DecodedImage& out) {
    out = DecodedImage();
    if (!request.bytes || request.size < 4) {
        out.fault = ImageLoadFault::Unreadable;
        return false;
    }
    // Once the window closes no picture is wanted: the decoder is not asked.
    if (ProcessMessagesIfDue(kAnswerIntervalMs) != 0) {
        out.fault = ImageLoadFault::Closed;
        return false;
    }
    // With test faults on, bytes that name a fault are sent as that fault and never reach the
    // image decoder.
    if (connection_.TestFaultsOn()) {
        const DecoderRequestKind kind = TestFaultKindOf(request.bytes, request.size);
        if (kind != DecoderRequestKind::DecodeImage) {
            out.fault = SendFault(kind, nullptr);
            return false;
        }
    }
    const int fd = SealedBytes(request.bytes, request.size);
    if (fd < 0) {
        out.fault = errno == ENOMEM || errno == ENOSPC ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable;
        return false;
    }
    DecoderRequest decode;
    decode.kind = DecoderRequestKind::DecodeImage;
    decode.serial = connection_.NextSerial();
    decode.limit = request.maxPixels;
    const bool sent = connection_.Send(decode, fd);
    // Closed whether or not the send worked: a descriptor passed over a socket is the receiver's
    // own copy.
    close(fd);
    if (!sent) {
        out.fault = ImageLoadFault::Unreadable;
        return false;
    }
    DecoderReply size;
    const DecoderAnswer answer = Wait(size, decode.serial);
    if (answer != DecoderAnswer::Reply) {
        out.fault = FaultOf(answer);
        return false;
    }
    if (size.kind != DecoderReplyKind::ImageSize) {
        out.fault = size.kind == DecoderReplyKind::Refused ? static_cast<ImageLoadFault>(size.fault)
                                                           : ImageLoadFault::Unreadable;
        // None would read as success though there are no pixels, and Closed is for the player's
        // side alone to report, so neither is taken from the decoder.
        if (out.fault == ImageLoadFault::None || out.fault == ImageLoadFault::Closed)
            out.fault = ImageLoadFault::Unreadable;
        return false;
    }
    // The decoder's word is checked, not trusted.
    const bool fits = size.width > 0 && size.height > 0 && size.width <= kMaxImageSide &&
                      size.height <= kMaxImageSide && int64_t{size.width} * size.height <= request.maxPixels &&
                      int64_t{size.width} * size.height <= kMaxImagePixels;
    // `accept` is asked only about a size within the bounds, and runs with the client's lock held:
    // calling DecodeImageApart from it would deadlock. Its refusal gives TooLarge, while a size
    // out of bounds counts as a bad reply and gives Unreadable.
    if (!fits || (request.accept && !request.accept(size.width, size.height))) {
        DecoderRequest drop;
        drop.kind = DecoderRequestKind::Drop;
        drop.serial = decode.serial;
        if (!connection_.Send(drop, -1)) connection_.End();
        out.fault = fits ? ImageLoadFault::TooLarge : ImageLoadFault::Unreadable;
        return false;
    }
    const ImageLoadFault fault = HandOver(size, decode.serial, out);
    if (fault != ImageLoadFault::None) {
        // Clears pixels already appended by a copy that stopped halfway, so a failed decode leaves
        // only its fault.
        out = DecodedImage();
        out.fault = fault;
        return false;
    }
    return true;
}

// Goes through the same send, wait and fault mapping as a picture, so a crash or an overrun is
// reported as a picture's would be. An answer other than Refused gives None.
ImageLoadFault DecoderClient::SendFault(DecoderRequestKind kind, DecoderReply* reply) {
    DecoderRequest request;
    request.kind = kind;
    request.serial = connection_.NextSerial();
    if (!connection_.Send(request, -1)) return FaultOf(DecoderAnswer::Lost);
    DecoderReply answer;
    const DecoderAnswer how = Wait(answer, request.serial);
    if (how != DecoderAnswer::Reply) return FaultOf(how);
    if (reply) *reply = answer;
    return answer.kind == DecoderReplyKind::Refused ? static_cast<ImageLoadFault>(answer.fault) : ImageLoadFault::None;
}

DecoderClient& Client() {
    // Never destroyed: the decoder ends with the player (its socket closes, and it asked the
    // kernel to end it with its parent).
    static DecoderClient* client = new DecoderClient;
    return *client;
}

}  // namespace

bool DecodeImageApart(const ApartImageRequest& request, DecodedImage& out) {
    // The lock is not recursive, and waits inside Decode keep it, so a second caller blocks until
    // the first picture is finished.
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().Decode(request, out);
}

void AllowDecoderTestFaultsForTests(bool allowed) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    Client().AllowTestFaults(allowed);
}

ImageLoadFault SendDecoderFaultForTests(DecoderRequestKind kind, DecoderReply* reply) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().SendFault(kind, reply);
}

void SetDecoderBudgetForTests(int milliseconds) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    Client().SetBudget(milliseconds);
}

int DecoderProcessForTests() {
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().Process();
}
