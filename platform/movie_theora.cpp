// Ogg Theora movies as image handles: decoded in the decoder process (platform/movie_apart.h),
// each frame copied into the image that shows it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "platform/decoder_connection.h"
#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "platform/graphics_internal.h"
#include "platform/image_files.h"
#include "platform/log.h"
#include "platform/movie.h"
#include "platform/movie_apart.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace {

// A movie handed to the decoder: its number there and its file as a descriptor the player keeps,
// so that a decoder started again can be handed it once more. The decoder lets it go with it.
class MovieInDecoder {
public:
    MovieInDecoder() = default;
    MovieInDecoder(uint32_t number, int fd) : number_(number), fd_(fd) {}
    ~MovieInDecoder() {
        if (number_ != 0) CloseMovieApart(number_);
        if (fd_ >= 0) close(fd_);
    }
    MovieInDecoder(MovieInDecoder&& other) noexcept
        : number_(std::exchange(other.number_, 0)), fd_(std::exchange(other.fd_, -1)) {}
    MovieInDecoder& operator=(MovieInDecoder&& other) noexcept {
        std::swap(number_, other.number_);
        std::swap(fd_, other.fd_);
        return *this;
    }
    uint32_t number() const { return number_; }
    int fd() const { return fd_; }

private:
    uint32_t number_ = 0;
    int fd_ = -1;
};

struct Movie {
    MovieInDecoder decoder;
    std::shared_ptr<PixelStore> store;  // held, so a released handle can never match a new image's store
    int decoded = -1;                   // frame number the decoder has reached
    int shown = -1;                     // frame number in the store
    int frames = 0;
    int64_t frameTime = 0;  // microseconds
    double clock = 0;       // microseconds
    double speed = 1;
    int volume = 10000;
    bool playing = false;
    bool failed = false;  // the decoder failed on it: it ends at the frame it shows
    int sound = -1;       // the sound track's handle, or -1
    int soundRate = 0;    // its rate in Hz at speed 1
    DecoderRequestKind plantedFault = DecoderRequestKind::DecodeImage;  // tests

    int64_t Duration() const { return frameTime * frames; }

    // The sound follows the clock: it plays while the movie plays, from the clock's position.
    void SyncSound(bool always) {
        if (sound == -1) return;
        if (!playing) {
            StopSound(sound);
            return;
        }
        const int at = static_cast<int>(clock / 1000);
        // A drift beyond a few frames (the sound runs on wall time) is caught up.
        if (always || SoundPlayingState(sound) != 1 || std::abs(GetSoundPositionMs(sound) - at) > 150) {
            SetSoundPositionMs(sound, at);
            PlaySound(sound, false, false);
        }
    }

    // The frame the clock has reached.
    int64_t DueFrame() const {
        return std::clamp<int64_t>(static_cast<int64_t>(clock) / frameTime, 0, std::max(frames - 1, 0));
    }

    // Asks the decoder to decode towards `frame` (from the start when it lies behind) and shows
    // the last frame decoded. A stream that ends early or is damaged stops at its last good
    // frame, which becomes the movie's end; a movie the decoder failed on ends at the frame shown.
    void Show(int64_t frame) {
        if (failed) return;
        MovieFrameWanted wanted;
        wanted.movie = decoder.number();
        wanted.fd = decoder.fd();
        wanted.frame = std::clamp<int64_t>(frame, 0, std::max(frames - 1, 0));
        wanted.shown = shown;
        wanted.width = store->width;
        wanted.height = store->height;
        wanted.plantedFault = plantedFault;
        wanted.target = [this]() -> std::vector<uint32_t>& {
            FinishDrawBatchFor(store.get());
            return store->pixels;
        };
        const MovieFrameAnswer answer = DecodeMovieFrameApart(wanted);
        if (answer.fault != ImageLoadFault::None) {
            MarkWritten(*store);  // the frame may have been taken out partly
            failed = true;
            decoded = shown;
            frames = std::max(shown + 1, 1);
            return;
        }
        decoded = static_cast<int>(answer.done.decoded);
        if (answer.done.ended) frames = std::max(decoded + 1, 1);
        if (answer.done.written) {
            shown = decoded;
            MarkWritten(*store);
        }
    }
};

std::map<int, Movie> g_Movies;

// The movie of a live image handle; stale entries (their image released) are dropped with their
// sound.
Movie* FindMovie(int image) {
    auto it = g_Movies.find(image);
    if (it == g_Movies.end()) return nullptr;
    ImageEntry* e = FindImage(image);
    if (!e || e->store != it->second.store) {
        if (it->second.sound != -1) DeleteSound(it->second.sound);
        g_Movies.erase(it);
        return nullptr;
    }
    return &it->second;
}

// The store of a movie's frames, made a part at a time with looks at the close between parts (a
// frame of the largest size takes a while to make on a busy machine); nullptr once the window
// closes or when memory is short. The first frame fills it before it is shown.
std::shared_ptr<PixelStore> FrameStore(int width, int height) {
    if (ProcessMessagesIfDue(kAnswerIntervalMs) != 0) return nullptr;
    DecodedImage frame;
    const auto closing = [] { return ProcessMessagesIfDue(kAnswerIntervalMs) != 0; };
    if (!AllocateDecodedPixels(frame, width, height, kMaxImagePixels, closing)) return nullptr;
    auto store = std::make_shared<PixelStore>();
    store->width = width;
    store->height = height;
    store->alpha = false;
    store->pixels = std::move(frame.pixels);
    return store;
}

// The decoder's word on the movie, checked: a picture within the side bound, a rate within the
// bounds, at least one frame.
bool MovieHeaderFits(const MovieOpenAnswer& answer) {
    const MovieOpened& o = answer.opened;
    const uint64_t numerator = o.rateNumerator, denominator = o.rateDenominator;
    return answer.width > 0 && answer.height > 0 && answer.width <= kMaxMovieSide && answer.height <= kMaxMovieSide &&
           numerator > 0 && denominator > 0 && numerator <= denominator * kMaxMovieFramesPerSecond &&
           numerator * 3600 >= denominator * kMinMovieFramesPerHour;
}

// The movie's frame size and rate from the decoder, and its first frame; why not, else.
std::string OpenInDecoder(Movie& movie, MovieFrameRefusal* refused, int64_t maxPixels) {
    const MovieOpenAnswer answer = OpenMovieApart(movie.decoder.number(), movie.decoder.fd());
    if (answer.fault != ImageLoadFault::None) {
        if (answer.fault != ImageLoadFault::TooLarge) return answer.why;
        if (refused) {
            refused->width = std::max(answer.width, 0);
            refused->height = std::max(answer.height, 0);
        }
        return "the Theora frame of " + std::to_string(answer.width) + "x" + std::to_string(answer.height) +
               " is past the limit of " + std::to_string(kMaxMovieSide) + " pixels a side";
    }
    if (!MovieHeaderFits(answer)) return "the decoder's answer is out of range";
    if (int64_t{answer.width} * answer.height > maxPixels) {
        if (refused) refused->pastRoom = true;
        return "the frame is past the room left";
    }
    const MovieOpened& o = answer.opened;
    movie.frameTime = std::max<int64_t>(1, int64_t{1000000} * o.rateDenominator / o.rateNumerator);
    movie.frames = static_cast<int>(std::clamp<int64_t>(o.frames, 0, INT32_MAX / 2));
    movie.store = FrameStore(answer.width, answer.height);
    if (!movie.store) return IsWindowClosing() ? "the window is closing" : "no memory for the frame";
    if (movie.frames < 1) return "the movie holds no frame";
    movie.Show(0);
    if (movie.shown != 0) return "the first frame cannot be decoded";
    // A sound track that does not decode leaves a silent movie.
    std::vector<uint8_t> track;
    if (o.trackBytes > 0 && MovieTrackApart(movie.decoder.number(), o.trackBytes, track))
        movie.sound = CreateSoundFromMemory(track.data(), track.size(), false);
    if (movie.sound != -1) movie.soundRate = GetSoundFrequency(movie.sound);
    return "";
}

int LoadMovie(const void* bytes, size_t size, std::string* error, MovieFrameRefusal* refused, int64_t maxPixels) {
    std::string why;
    Movie movie;
    if (!IsOggData(bytes, size)) {
        why = "not an Ogg file";
    } else {
        const int fd = SealedBytes(bytes, size);
        movie.decoder = MovieInDecoder(NextMovieNumber(), fd);
        movie.plantedFault = MovieFaultPlantedForTests(bytes, size);
        why = fd < 0 ? "the movie cannot be handed to its decoder" : OpenInDecoder(movie, refused, maxPixels);
    }
    if (!why.empty()) {
        if (error) *error = why;
        return -1;
    }
    const int width = movie.store->width, height = movie.store->height;
    int image = AddImage(movie.store, 0, 0, width, height);
    if (image == -1) {
        if (movie.sound != -1) DeleteSound(movie.sound);
        return -1;
    }
    g_Movies[image] = std::move(movie);
    return image;
}

}  // namespace

bool IsOggData(const void* bytes, size_t size) { return size >= 4 && std::memcmp(bytes, "OggS", 4) == 0; }

int LoadMovieFromMemory(const void* bytes, size_t size, std::string* error) {
    return LoadMovie(bytes, size, error, nullptr, int64_t{kMaxMovieSide} * kMaxMovieSide);
}

int LoadImageOrMovieFile(const std::string& path, MovieFrameRefusal* refused, int64_t maxPixels) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(path, bytes)) return -1;
    if (!IsOggData(bytes.data(), bytes.size())) {
        ImageLoadFault fault = ImageLoadFault::None;
        const int image =
            LoadImageFromMemoryWithin(bytes.data(), bytes.size(), std::min(maxPixels, kMaxImagePixels), &fault);
        if (refused && fault == ImageLoadFault::TooLarge && maxPixels < kMaxImagePixels) refused->pastRoom = true;
        return image;
    }
    std::string why;
    const int movie = LoadMovie(bytes.data(), bytes.size(), &why, refused, maxPixels);
    // The log says why; the game's report tells a movie refused for its size from a damaged one.
    if (movie == -1) WriteLog("Movie " + path + " not loaded: " + why + "\n");
    return movie;
}

bool IsMovieImage(int image) { return FindMovie(image) != nullptr; }

int PlayMovie(int image) {
    Movie* m = FindMovie(image);
    if (!m) return FindImage(image) ? 0 : -1;
    m->playing = true;
    m->SyncSound(true);
    return 1;
}

int PauseMovie(int image) {
    Movie* m = FindMovie(image);
    if (!m) return -1;
    m->playing = false;
    m->SyncSound(true);
    return 0;
}

int SeekMovie(int image, int milliseconds) {
    Movie* m = FindMovie(image);
    if (!m) return -1;
    m->clock = static_cast<double>(std::clamp<int64_t>(int64_t{milliseconds} * 1000, 0, m->Duration()));
    m->Show(static_cast<int64_t>(m->clock) / m->frameTime);
    m->SyncSound(true);
    return 0;
}

int SetMovieSpeed(int image, double factor) {
    Movie* m = FindMovie(image);
    if (!m || !(factor > 0)) return -1;
    m->speed = std::min(factor, 1000.0);
    if (m->sound != -1 && m->soundRate > 0)
        SetSoundFrequency(m->sound, static_cast<int>(std::min(m->soundRate * m->speed, 1e9)));
    return 0;
}

int SetMovieVolume(int image, int volume) {
    Movie* m = FindMovie(image);
    if (!m) return -1;
    m->volume = std::clamp(volume, 0, 10000);
    if (m->sound != -1) SetSoundVolume(m->sound, m->volume * 255 / 10000);
    return 0;
}

int GetMovieVolume(int image) {
    Movie* m = FindMovie(image);
    return m ? m->volume : -1;
}

int TellMoviePosition(int image) {
    Movie* m = FindMovie(image);
    return m ? static_cast<int>(m->clock / 1000) : -1;
}

int IsMoviePlaying(int image) {
    Movie* m = FindMovie(image);
    return m ? (m->playing ? 1 : 0) : -1;
}

int64_t GetMovieFrameTime(int image) {
    Movie* m = FindMovie(image);
    return m ? m->frameTime : -1;
}

int GetMovieFrameCount(int image) {
    Movie* m = FindMovie(image);
    return m ? m->frames : -1;
}

void AdvanceMovies(double milliseconds) {
    for (auto it = g_Movies.begin(); it != g_Movies.end();) {
        const int image = it->first;
        ++it;  // FindMovie may drop the entry
        Movie* m = FindMovie(image);
        if (!m) continue;
        // A decoder behind its clock catches up first, the clock standing meanwhile.
        if (m->decoded < m->DueFrame()) {
            m->Show(m->DueFrame());
            m->SyncSound(false);
            continue;
        }
        if (!m->playing) continue;
        m->clock += milliseconds * 1000 * m->speed;
        if (m->clock >= static_cast<double>(m->Duration())) {
            m->clock = static_cast<double>(m->Duration());
            m->playing = false;
        }
        m->Show(static_cast<int64_t>(m->clock) / m->frameTime);
        // A stream that ended early has a shorter duration now.
        if (m->clock > static_cast<double>(m->Duration())) {
            m->clock = static_cast<double>(m->Duration());
            m->playing = false;
        }
        m->SyncSound(false);
    }
}

int CountMovies() {
    for (auto it = g_Movies.begin(); it != g_Movies.end();) {
        const int image = it->first;
        ++it;
        FindMovie(image);
    }
    return static_cast<int>(g_Movies.size());
}

int GetMovieSound(int image) {
    Movie* m = FindMovie(image);
    return m ? m->sound : -1;
}
