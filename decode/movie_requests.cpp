/*
 * Serves the player's movie requests inside the decoder process. An open maps the file, reads its
 * headers and, if that succeeds, keeps the movie under the player's number; frame and track
 * requests look it up there and put pixels or sound pages into the arena before the reply that
 * announces them goes out. A number that is not held gets an answer of its own, and a failed
 * allocation drops the movie concerned rather than the process. The held movies and the conversion
 * band are plain globals without a lock, so requests have to be answered one at a time.
 */
#include "decode/movie_requests.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "decode/decoder_reply.h"
#include "decode/theora_movie.h"

namespace {

// Rows are converted and written to the arena this many pixels at a time, so a frame is never
// held twice.
constexpr size_t kBandPixels = size_t{1} << 20;

// A movie the player handed over: its file mapped, never copied (a file cut short under the
// mapping ends the process, which costs the player that movie).
class HeldMovie {
public:
    // Takes over the mapping: once construction has finished, the destructor unmaps it. If
    // construction throws, the destructor does not run and the caller still has to unmap.
    HeldMovie(void* bytes, size_t size)
        : bytes_(bytes), size_(size), movie_(static_cast<const uint8_t*>(bytes), size) {}
    ~HeldMovie() { munmap(bytes_, size_); }
    HeldMovie(const HeldMovie&) = delete;
    HeldMovie& operator=(const HeldMovie&) = delete;

    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(bytes_); }
    size_t Size() const { return size_; }
    TheoraMovie& Movie() { return movie_; }

private:
    void* bytes_;
    size_t size_;
    TheoraMovie movie_;
};

std::map<uint32_t, std::unique_ptr<HeldMovie>> g_HeldMovies;
// The band frames are converted through, kept from one frame to the next.
std::vector<uint32_t> g_Band;

// The body is copied out because it travels as raw storage; `Body` must be trivially copyable and
// no larger than the request's body.
template <typename Body>
Body MovieBodyOf(const DecoderRequest& request) {
    Body body;
    std::memcpy(&body, request.body, sizeof body);
    return body;
}

template <typename Body>
void ReplyMovie(DecoderReplyKind kind, const Body& body, uint32_t serial, int width = 0, int height = 0) {
    DecoderReply reply;
    reply.kind = kind;
    reply.width = width;
    reply.height = height;
    std::memcpy(reply.body, &body, sizeof body);
    Reply(reply, serial);
}

// A reason longer than the body is cut short. The copy leaves out the last byte, which stays zero
// from MovieRefusal's initialiser, so the text ends in a terminator.
void RefuseMovie(ImageLoadFault fault, const std::string& why, uint32_t serial, int width = 0, int height = 0) {
    MovieRefusal refusal;
    why.copy(refusal.reason, sizeof refusal.reason - 1);
    DecoderReply reply;
    reply.kind = DecoderReplyKind::Refused;
    reply.fault = static_cast<int32_t>(fault);
    reply.width = width;
    reply.height = height;
    std::memcpy(reply.body, &refusal, sizeof refusal);
    Reply(reply, serial);
}

void OpenMovie(const DecoderRequest& request, int fd) {
    const MovieRequest asked = MovieBodyOf<MovieRequest>(request);
    // A number used again lets go of its old movie first, so a failed open leaves nothing under
    // it.
    g_HeldMovies.erase(asked.movie);
    const off_t size = fd < 0 ? 0 : lseek(fd, 0, SEEK_END);
    void* bytes = size > 0 ? mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    const int mapError = bytes == MAP_FAILED ? errno : 0;
    // The mapping outlives the descriptor, so it is closed here on success and failure alike,
    // before anything below can throw.
    if (fd >= 0) close(fd);
    if (bytes == MAP_FAILED)
        return RefuseMovie(mapError == ENOMEM ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable,
                           "the file cannot be mapped", request.serial);
    std::unique_ptr<HeldMovie> held;
    try {
        held = std::make_unique<HeldMovie>(bytes, static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        munmap(bytes, static_cast<size_t>(size));
        throw;
    }
    std::string why;
    if (!held->Movie().Open(why)) {
        const MovieHeader& h = held->Movie().Header();
        // The sizes are unsigned in the header but int in the reply, so a declared width of
        // 3000000000 is reported as 2147483647.
        if (held->Movie().FrameTooLarge())
            return RefuseMovie(ImageLoadFault::TooLarge, why, request.serial,
                               static_cast<int>(std::min<uint32_t>(h.frameWidth, INT32_MAX)),
                               static_cast<int>(std::min<uint32_t>(h.frameHeight, INT32_MAX)));
        return RefuseMovie(held->Movie().NoMemory() ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable, why,
                           request.serial);
    }
    const MovieHeader& h = held->Movie().Header();
    MovieOpened opened;
    opened.frameWidth = h.frameWidth;
    opened.frameHeight = h.frameHeight;
    opened.rateNumerator = h.rateNumerator;
    opened.rateDenominator = h.rateDenominator;
    opened.frames = h.frames;
    // The track is gathered here for its size and not kept; HandMovieTrack gathers it again when
    // the player asks for the pages.
    opened.trackBytes = MovieSoundTrack(held->Bytes(), held->Size()).size();
    // Moving the pointer leaves the movie itself where it is, so `h` stays valid for the reply
    // below.
    g_HeldMovies[asked.movie] = std::move(held);
    ReplyMovie(DecoderReplyKind::ImageSize, opened, request.serial, static_cast<int>(h.width),
               static_cast<int>(h.height));
}

// The frame the movie reached, converted a band at a time into the arena.
bool WriteFrame(TheoraMovie& movie, uint64_t arenaBytes) {
    const uint32_t width = movie.Header().width, height = movie.Header().height;
    // At 1920 by 1080 a band is 1048576 / 1920 = 546 rows, so the frame goes out as 546 and then
    // 534 rows, the second at byte 546 * 1920 * 4 = 4193280. The minimum of one row keeps the loop
    // moving if a row is wider than a band.
    const uint32_t bandRows = static_cast<uint32_t>(std::max<size_t>(1, kBandPixels / width));
    if (g_Band.size() < size_t{bandRows} * width) g_Band.resize(size_t{bandRows} * width);
    for (uint32_t first = 0; first < height; first += bandRows) {
        const uint32_t rows = std::min(bandRows, height - first);
        if (!movie.ConvertRows(first, rows, g_Band.data())) return false;
        if (!WriteToArena(g_Band.data(), size_t{rows} * width * 4, uint64_t{first} * width * 4, arenaBytes))
            return false;
    }
    return true;
}

void DecodeMovieFrame(const DecoderRequest& request) {
    const MovieRequest asked = MovieBodyOf<MovieRequest>(request);
    MovieFrameDone done;
    const auto it = g_HeldMovies.find(asked.movie);
    if (it == g_HeldMovies.end()) {
        // Sent as ImageReady rather than Refused, so the player can tell a movie that is not held
        // from one that failed.
        done.known = 0;
        return ReplyMovie(DecoderReplyKind::ImageReady, done, request.serial);
    }
    HeldMovie& held = *it->second;
    const MovieStep step = held.Movie().DecodeTowards(asked.frame);
    done.decoded = step.decoded;
    done.ended = step.ended ? 1 : 0;
    // The player shows `limit`; a movie opened again shows no earlier frame on its way back there.
    const int64_t shown = request.limit;
    // With frame 100 shown and 102 asked for, a reopened movie that has reached 4 is `behind` and
    // writes nothing. If 10 is asked for instead, the player has gone back, so 4 is written.
    const bool behind = step.decoded < shown && asked.frame >= shown;
    if (step.decoded >= 0 && step.decoded != shown && !behind) {
        if (!WriteFrame(held.Movie(), request.arenaBytes))
            return RefuseMovie(ImageLoadFault::Unreadable, "the frame cannot be handed over", request.serial);
        done.written = 1;
    }
    ReplyMovie(DecoderReplyKind::ImageReady, done, request.serial);
}

void HandMovieTrack(const DecoderRequest& request) {
    const auto it = g_HeldMovies.find(MovieBodyOf<MovieRequest>(request).movie);
    if (it == g_HeldMovies.end()) return RefuseMovie(ImageLoadFault::Unreadable, "no such movie", request.serial);
    const std::vector<uint8_t> track = MovieSoundTrack(it->second->Bytes(), it->second->Size());
    if (!WriteToArena(track.data(), track.size(), 0, request.arenaBytes))
        return RefuseMovie(ImageLoadFault::Unreadable, "the sound track cannot be handed over", request.serial);
    ReplyMovie(DecoderReplyKind::ImageReady, MovieFrameDone(), request.serial);
}

}  // namespace

void AnswerMovieRequest(const DecoderRequest& request, int fd) {
    // OpenMovie closes its own descriptor after mapping; for the other kinds one that came along
    // is closed here so it does not leak.
    if (request.kind != kMovieOpen && fd >= 0) close(fd);
    try {
        if (request.kind == kMovieOpen) return OpenMovie(request, fd);
        if (request.kind == kMovieFrame) return DecodeMovieFrame(request);
        if (request.kind == kMovieTrack) return HandMovieTrack(request);
        if (request.kind == kMovieClose) {
            // Closing a number that is not held does nothing, since erase finds no entry.
            g_HeldMovies.erase(MovieBodyOf<MovieRequest>(request).movie);
            return;
        }
    } catch (const std::bad_alloc&) {
        // What a library could not be given costs this movie; its state may be torn.
        g_HeldMovies.erase(MovieBodyOf<MovieRequest>(request).movie);
        return RefuseMovie(ImageLoadFault::OutOfMemory, "no memory for the movie", request.serial);
    }
    RefuseMovie(ImageLoadFault::Unreadable, "no such request", request.serial);
}
