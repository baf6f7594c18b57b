#include "platform/movie_apart.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string_view>

#include "platform/decoder_client.h"
#include "platform/decoder_connection.h"
#include "platform/window.h"

namespace {

// A movie's test fault, written after its last page, is looked for this far from its end.
constexpr size_t kPlantedFaultTail = 64;

// Decoders movies are spread over when one has no room for another: a movie of the largest frame
// takes 272 MiB of a decoder's address space, and the pictures' room admits seven of them.
constexpr size_t kMovieDecoders = 4;

// Whether the window closed, answering it when due: asked before each request and between the
// pieces of a frame or track taken out of the arena (a frame of the largest size is 64 MiB, whose
// copy a loaded machine takes a while over).
bool CloseAnswered() { return ProcessMessagesIfDue(kAnswerIntervalMs) != 0; }

class MovieClient {
public:
    MovieOpenAnswer Open(uint32_t movie, int fd);
    MovieFrameAnswer Frame(const MovieFrameWanted& wanted);
    bool Track(uint32_t movie, uint64_t bytes, std::vector<uint8_t>& track);
    void Close(uint32_t movie);
    uint32_t NextMovie() { return ++lastMovie_; }
    void AllowTestFaults(bool allowed) {
        for (DecoderConnection& c : connections_) c.AllowTestFaults(allowed);
    }
    void SetBudget(int ms) { budgetMs_ = ms > 0 ? ms : kMovieRequestBudgetMs; }
    bool TestFaultsOn() const { return connections_[0].TestFaultsOn(); }
    int Process() const { return connections_[0].Process(); }
    std::mutex& Lock() { return mutex_; }

private:
    // The decoder holding `movie` (the first while it is held by none).
    DecoderConnection& ConnectionOf(uint32_t movie) {
        const auto it = placed_.find(movie);
        return connections_[it == placed_.end() ? 0 : it->second];
    }
    // Sends `request` and waits for its answer; None with `reply` filled, or why there is none.
    ImageLoadFault Ask(DecoderConnection& connection, DecoderRequest request, int fd, DecoderReply& reply);
    // `noRoom` tells a decoder that answered it has no room for the movie.
    MovieOpenAnswer OpenIn(DecoderConnection& connection, uint32_t movie, int fd, bool& noRoom);
    MovieFrameAnswer FrameOnce(const MovieFrameWanted& wanted);
    // Copies a frame of `bytes` from the arena; a close stops it between two pieces.
    ImageLoadFault TakeFrame(DecoderArena& arena, uint64_t bytes, std::vector<uint32_t>& pixels);

    std::mutex mutex_;
    std::array<DecoderConnection, kMovieDecoders> connections_;
    std::map<uint32_t, size_t> placed_;  // movie -> its decoder
    int budgetMs_ = kMovieRequestBudgetMs;
    uint32_t lastMovie_ = 0;
};

DecoderRequest MovieRequestOf(DecoderRequestKind kind, uint32_t movie, int64_t frame = 0) {
    DecoderRequest request;
    request.kind = kind;
    MovieRequest body;
    body.movie = movie;
    body.frame = frame;
    std::memcpy(request.body, &body, sizeof body);
    return request;
}

template <typename Body>
Body MovieBodyOf(const DecoderReply& reply) {
    Body body;
    std::memcpy(&body, reply.body, sizeof body);
    return body;
}

ImageLoadFault MovieClient::Ask(DecoderConnection& connection, DecoderRequest request, int fd, DecoderReply& reply) {
    // Once the window closes no frame is wanted: the decoder is not asked (nor started again).
    if (CloseAnswered()) return ImageLoadFault::Closed;
    request.serial = connection.NextSerial();
    DecoderAnswer answer = DecoderAnswer::Lost;
    if (connection.Send(request, fd))
        answer = connection.Wait(reply, request.serial, budgetMs_, WindowDuringWait::Answered);
    if (answer == DecoderAnswer::Reply) return ImageLoadFault::None;
    connection.End();
    if (answer == DecoderAnswer::Closed) return ImageLoadFault::Closed;
    return answer == DecoderAnswer::PastMemory ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable;
}

MovieOpenAnswer MovieClient::OpenIn(DecoderConnection& connection, uint32_t movie, int fd, bool& noRoom) {
    noRoom = false;
    MovieOpenAnswer out;
    DecoderReply reply;
    out.fault = Ask(connection, MovieRequestOf(kMovieOpen, movie), fd, reply);
    if (out.fault != ImageLoadFault::None) {
        out.why = out.fault == ImageLoadFault::Closed ? "the window is closing" : "the decoder did not answer";
        return out;
    }
    out.width = reply.width;
    out.height = reply.height;
    if (reply.kind == DecoderReplyKind::ImageSize) {
        out.opened = MovieBodyOf<MovieOpened>(reply);
        return out;
    }
    const MovieRefusal refusal = MovieBodyOf<MovieRefusal>(reply);
    out.why.assign(refusal.reason, strnlen(refusal.reason, sizeof refusal.reason));
    out.fault = reply.kind == DecoderReplyKind::Refused ? static_cast<ImageLoadFault>(reply.fault)
                                                        : ImageLoadFault::Unreadable;
    if (out.fault == ImageLoadFault::None || out.fault == ImageLoadFault::Closed)
        out.fault = ImageLoadFault::Unreadable;
    // Only a decoder that answered has no room: one that ended is no reason to try another.
    noRoom = out.fault == ImageLoadFault::OutOfMemory;
    return out;
}

MovieOpenAnswer MovieClient::Open(uint32_t movie, int fd) {
    placed_.erase(movie);
    MovieOpenAnswer out;
    bool noRoom = true;
    for (size_t at = 0; at < connections_.size() && noRoom; ++at) {
        out = OpenIn(connections_[at], movie, fd, noRoom);
        if (out.fault == ImageLoadFault::None) placed_[movie] = at;
    }
    return out;
}

ImageLoadFault MovieClient::TakeFrame(DecoderArena& arena, uint64_t bytes, std::vector<uint32_t>& pixels) {
    // The pixels keep their room: taken out in place of the frame they held.
    pixels.clear();
    if (arena.CopyOut(bytes, pixels, CloseAnswered)) return ImageLoadFault::None;
    pixels.resize(bytes / 4);
    return IsWindowClosing() ? ImageLoadFault::Closed : ImageLoadFault::OutOfMemory;
}

MovieFrameAnswer MovieClient::FrameOnce(const MovieFrameWanted& wanted) {
    MovieFrameAnswer out;
    DecoderReply reply;
    DecoderConnection& connection = ConnectionOf(wanted.movie);
    if (wanted.plantedFault != DecoderRequestKind::DecodeImage && wanted.frame >= 1) {
        DecoderRequest fault;
        fault.kind = wanted.plantedFault;
        out.fault = Ask(connection, fault, -1, reply);
        if (out.fault == ImageLoadFault::None) out.fault = ImageLoadFault::Unreadable;
        return out;
    }
    const uint64_t bytes = uint64_t(wanted.width) * uint64_t(wanted.height) * 4;
    DecoderRequest request = MovieRequestOf(kMovieFrame, wanted.movie, wanted.frame);
    if (!connection.arena().Hold(bytes)) {
        out.fault = ImageLoadFault::OutOfMemory;
        return out;
    }
    request.arenaBytes = connection.arena().Size();
    request.limit = wanted.shown;
    out.fault = Ask(connection, request, -1, reply);
    if (out.fault != ImageLoadFault::None) return out;
    if (reply.kind != DecoderReplyKind::ImageReady) {
        out.fault = ImageLoadFault::Unreadable;
        return out;
    }
    out.done = MovieBodyOf<MovieFrameDone>(reply);
    // The decoder's word is checked, not trusted.
    if (out.done.decoded < -1 || out.done.decoded > std::max<int64_t>(wanted.frame, -1))
        out.fault = ImageLoadFault::Unreadable;
    if (out.fault == ImageLoadFault::None && out.done.known && out.done.written)
        out.fault = TakeFrame(connection.arena(), bytes, wanted.target());
    return out;
}

MovieFrameAnswer MovieClient::Frame(const MovieFrameWanted& wanted) {
    MovieFrameAnswer out = FrameOnce(wanted);
    if (out.fault != ImageLoadFault::None || out.done.known) return out;
    // A decoder started again since the movie was opened: opened once more, from its start.
    const MovieOpenAnswer again = Open(wanted.movie, wanted.fd);
    if (again.fault != ImageLoadFault::None) {
        out.fault = again.fault;
        return out;
    }
    out = FrameOnce(wanted);
    if (out.fault == ImageLoadFault::None && !out.done.known) out.fault = ImageLoadFault::Unreadable;
    return out;
}

bool MovieClient::Track(uint32_t movie, uint64_t bytes, std::vector<uint8_t>& track) {
    const uint64_t words = (bytes + 3) / 4;
    std::vector<uint32_t> held;
    try {
        held.reserve(words);
    } catch (const std::bad_alloc&) {
        return false;
    }
    DecoderConnection& connection = ConnectionOf(movie);
    if (!connection.arena().Hold(words * 4)) return false;
    DecoderRequest request = MovieRequestOf(kMovieTrack, movie);
    request.arenaBytes = connection.arena().Size();
    DecoderReply reply;
    if (Ask(connection, request, -1, reply) != ImageLoadFault::None || reply.kind != DecoderReplyKind::ImageReady)
        return false;
    if (!connection.arena().CopyOut(words * 4, held, CloseAnswered)) return false;
    const auto* from = reinterpret_cast<const uint8_t*>(held.data());
    track.assign(from, from + bytes);
    return true;
}

void MovieClient::Close(uint32_t movie) {
    DecoderConnection& connection = ConnectionOf(movie);
    placed_.erase(movie);
    if (connection.Process() <= 0) return;
    if (!connection.Send(MovieRequestOf(kMovieClose, movie), -1)) connection.End();
}

MovieClient& Movies() {
    // Never destroyed: the decoders end with the player (their sockets close, and they asked the
    // kernel to end them with their parent).
    static MovieClient* client = new MovieClient;
    return *client;
}

}  // namespace

MovieOpenAnswer OpenMovieApart(uint32_t movie, int fd) {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    return Movies().Open(movie, fd);
}

MovieFrameAnswer DecodeMovieFrameApart(const MovieFrameWanted& wanted) {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    return Movies().Frame(wanted);
}

bool MovieTrackApart(uint32_t movie, uint64_t bytes, std::vector<uint8_t>& track) {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    return Movies().Track(movie, bytes, track);
}

void CloseMovieApart(uint32_t movie) {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    Movies().Close(movie);
}

uint32_t NextMovieNumber() {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    return Movies().NextMovie();
}

void AllowMovieDecoderTestFaultsForTests(bool allowed) {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    Movies().AllowTestFaults(allowed);
}

void SetMovieDecoderBudgetForTests(int milliseconds) {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    Movies().SetBudget(milliseconds);
}

int MovieDecoderProcessForTests() {
    std::lock_guard<std::mutex> hold(Movies().Lock());
    return Movies().Process();
}

DecoderRequestKind MovieFaultPlantedForTests(const void* bytes, size_t size) {
    bool on = false;
    {
        std::lock_guard<std::mutex> hold(Movies().Lock());
        on = Movies().TestFaultsOn();
    }
    if (!on) return DecoderRequestKind::DecodeImage;
    const size_t from = size > kPlantedFaultTail ? size - kPlantedFaultTail : 0;
    const char* tail = static_cast<const char*>(bytes) + from;
    const std::string_view text(tail, size - from);
    const size_t at = text.find(kTestFaultPrefix);
    if (at == std::string_view::npos) return DecoderRequestKind::DecodeImage;
    return TestFaultKindOf(tail + at, text.size() - at);
}
