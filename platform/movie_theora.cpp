// Ogg Theora movies decoded with libtheora over libogg into image handles.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "platform/graphics_internal.h"
#include "platform/image_files.h"
#include "platform/log.h"
#include "platform/movie.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "decode/ogg_pages.h"

namespace {

// The decoder's buffers grow with the coded frame, whatever the picture it holds.
constexpr uint32_t kMaxSide = kMaxMovieSide;
// Coded pixels one call may decode, and what a frame costs at least, so that a stream of tiny or
// empty frames is bounded as well.
constexpr uint64_t kPixelsAtOnce = uint64_t{kMaxMovieFramesAtOnce} * kMaxSide * kMaxSide;
constexpr uint64_t kLeastFramePixels = 256 * 256;

// The Theora stream of an Ogg file in memory, decoded frame by frame from its start.
class TheoraReader {
public:
    TheoraReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size), pages_(bytes, size) {
        th_info_init(&info_);
        th_comment_init(&comment_);
    }
    ~TheoraReader() {
        if (decoder_) th_decode_free(decoder_);
        if (setup_) th_setup_free(setup_);
        if (haveStream_) ogg_stream_clear(&stream_);
        th_comment_clear(&comment_);
        th_info_clear(&info_);
    }
    TheoraReader(const TheoraReader&) = delete;
    TheoraReader& operator=(const TheoraReader&) = delete;

    // Reads up to the first frame's data. False with `error` set when there is no usable stream.
    bool Open(std::string& error) {
        if (!FindTheoraStream()) {
            error = "no Theora video stream";
            return false;
        }
        ogg_packet packet;
        for (;;) {
            if (!NextPacket(packet)) {
                error = "the Theora headers are incomplete";
                return false;
            }
            int r = th_decode_headerin(&info_, &comment_, &setup_, &packet);
            if (r < 0) {
                error = "the Theora headers are damaged";
                return false;
            }
            if (r == 0) break;
        }
        if (FrameTooLarge()) {
            error = "the Theora frame of " + std::to_string(info_.frame_width) + "x" +
                    std::to_string(info_.frame_height) + " is past the limit of " + std::to_string(kMaxSide) +
                    " pixels a side";
            return false;
        }
        if (info_.pic_width == 0 || info_.pic_height == 0 || info_.pic_x + info_.pic_width > info_.frame_width ||
            info_.pic_y + info_.pic_height > info_.frame_height || !RateWithinBounds()) {
            error = "the Theora picture size or frame rate (" + std::to_string(info_.fps_numerator) + "/" +
                    std::to_string(info_.fps_denominator) + " a second) is out of range";
            return false;
        }
        decoder_ = th_decode_alloc(&info_, setup_);
        if (!decoder_) {
            error = "the Theora decoder refused the stream";
            return false;
        }
        pending_ = packet;  // the first data packet, still held by the stream
        havePending_ = true;
        return true;
    }

    // Decodes the next frame; false at the end of the stream or at damage.
    bool Next() {
        if (!decoder_) return false;
        ogg_packet packet;
        if (havePending_) {
            packet = pending_;
            havePending_ = false;
        } else if (!NextPacket(packet)) {
            return false;
        }
        ogg_int64_t granule = 0;
        int r = th_decode_packetin(decoder_, &packet, &granule);
        return r == 0 || r == TH_DUPFRAME;
    }

    // Writes the last decoded frame into `store` as opaque RGB; false when there is none, or when
    // the window closed on the way (the store then holds parts of two frames).
    bool Convert(PixelStore& store) {
        th_ycbcr_buffer planes;
        if (th_decode_ycbcr_out(decoder_, planes) != 0) return false;
        const ConversionTables& t = Tables();
        const int xShift = info_.pixel_fmt == TH_PF_444 ? 0 : 1;
        const int yShift = info_.pixel_fmt == TH_PF_420 ? 1 : 0;
        for (uint32_t y = 0; y < info_.pic_height; ++y) {
            if (y % 256 == 255 && ProcessMessagesIfDue(kAnswerIntervalMs) != 0) return false;
            // Rows of the planes run from the top here: libtheora gives a positive stride.
            const uint32_t fy = info_.pic_y + y;
            const unsigned char* row = planes[0].data + static_cast<ptrdiff_t>(fy) * planes[0].stride + info_.pic_x;
            const unsigned char* cb = planes[1].data + static_cast<ptrdiff_t>(fy >> yShift) * planes[1].stride;
            const unsigned char* cr = planes[2].data + static_cast<ptrdiff_t>(fy >> yShift) * planes[2].stride;
            uint32_t* out = store.pixels.data() + static_cast<size_t>(y) * store.width;
            for (uint32_t x = 0; x < info_.pic_width; ++x) {
                const uint32_t c = (info_.pic_x + x) >> xShift;
                const int luma = t.luma[row[x]], u = cb[c], v = cr[c];
                out[x] = 0xFF000000u | t.Clamp(luma + t.redV[v]) << 16 |
                         t.Clamp(luma - t.greenU[u] - t.greenV[v]) << 8 | t.Clamp(luma + t.blueU[u]);
            }
        }
        MarkWritten(store);
        return true;
    }

    const th_info& Info() const { return info_; }
    // What decoding one frame costs against kPixelsAtOnce.
    uint64_t FrameCost() const {
        return std::max<uint64_t>(uint64_t{info_.frame_width} * info_.frame_height, kLeastFramePixels);
    }
    // The headers read claim a coded frame past the side limit.
    bool FrameTooLarge() const { return info_.frame_width > kMaxSide || info_.frame_height > kMaxSide; }
    // The last frame number that a page of the stream reaches, from its granule positions; -1 when none.
    ogg_int64_t LastFrame() const {
        ogg_int64_t last = -1;
        WalkOggPages(bytes_, size_, [&](ogg_page& page) {
            const ogg_int64_t granule = ogg_page_granulepos(&page);
            if (ogg_page_serialno(&page) == serial_ && granule >= 0) {
                last = std::max(last, th_granule_frame(decoder_, granule));
            }
            return true;
        });
        return last;
    }

private:
    bool RateWithinBounds() const {
        const uint64_t numerator = info_.fps_numerator, denominator = info_.fps_denominator;
        return numerator > 0 && denominator > 0 && numerator <= denominator * kMaxMovieFramesPerSecond &&
               numerator * 3600 >= denominator * kMinMovieFramesPerHour;
    }

    // Exact whole-number BT.601 conversion (video levels), so frames are the same on every machine:
    // value = (298 (Y - 16) + 128 + chroma term) >> 8, each term looked up.
    struct ConversionTables {
        int luma[256], redV[256], greenU[256], greenV[256], blueU[256];
        static uint32_t Clamp(int v) { return static_cast<uint32_t>(std::clamp(v >> 8, 0, 255)); }
    };
    static const ConversionTables& Tables() {
        static const ConversionTables tables = [] {
            ConversionTables t{};
            for (int i = 0; i < 256; ++i) {
                t.luma[i] = 298 * (i - 16) + 128;
                t.redV[i] = 409 * (i - 128);
                t.greenU[i] = 100 * (i - 128);
                t.greenV[i] = 208 * (i - 128);
                t.blueU[i] = 516 * (i - 128);
            }
            return t;
        }();
        return tables;
    }

    // The first logical stream whose first packet is a Theora header.
    bool FindTheoraStream() {
        ogg_page page;
        while (pages_.Next(page)) {
            if (!ogg_page_bos(&page)) return false;  // the streams' first pages come first
            ogg_stream_state stream;
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            ogg_packet packet;
            th_info info;
            th_comment comment;
            th_info_init(&info);
            th_comment_init(&comment);
            th_setup_info* setup = nullptr;
            bool theora = ogg_stream_pagein(&stream, &page) == 0 && ogg_stream_packetout(&stream, &packet) == 1 &&
                          th_decode_headerin(&info, &comment, &setup, &packet) > 0;
            if (setup) th_setup_free(setup);
            th_comment_clear(&comment);
            th_info_clear(&info);
            ogg_stream_clear(&stream);
            if (theora) {
                serial_ = ogg_page_serialno(&page);
                ogg_stream_init(&stream_, serial_);
                haveStream_ = true;
                ogg_stream_pagein(&stream_, &page);
                return true;
            }
        }
        return false;
    }

    // The next packet of the Theora stream; pages of other streams are passed over.
    bool NextPacket(ogg_packet& packet) {
        for (;;) {
            int r = ogg_stream_packetout(&stream_, &packet);
            if (r == 1) return true;
            if (r < 0) return false;  // a gap: data are missing
            ogg_page page;
            if (!pages_.Next(page)) return false;
            if (ogg_page_serialno(&page) == serial_ && ogg_stream_pagein(&stream_, &page) != 0) return false;
        }
    }

    const uint8_t* bytes_;
    size_t size_;
    OggPageReader pages_;
    ogg_stream_state stream_;
    bool haveStream_ = false;
    int serial_ = 0;
    th_info info_;
    th_comment comment_;
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* decoder_ = nullptr;
    ogg_packet pending_{};
    bool havePending_ = false;
};

// The pages of the file's Vorbis or Opus stream, which make an Ogg file of their own; empty when
// the movie has no sound.
std::vector<uint8_t> SoundTrack(const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> track;
    bool found = false;
    int serial = 0;
    WalkOggPages(bytes, size, [&](ogg_page& page) {
        if (!found && ogg_page_bos(&page) && page.body_len >= 8 &&
            (std::memcmp(page.body, "\x01vorbis", 7) == 0 || std::memcmp(page.body, "OpusHead", 8) == 0)) {
            found = true;
            serial = ogg_page_serialno(&page);
        }
        if (found && ogg_page_serialno(&page) == serial) {
            track.insert(track.end(), page.header, page.header + page.header_len);
            track.insert(track.end(), page.body, page.body + page.body_len);
        }
        return true;
    });
    return track;
}

struct Movie {
    std::shared_ptr<std::vector<uint8_t>> bytes;
    std::unique_ptr<TheoraReader> reader;
    std::shared_ptr<PixelStore> store;  // held, so a released handle can never match a new image's store
    int decoded = -1;                   // frame number the reader has reached
    int shown = -1;                     // frame number in the store
    int frames = 0;
    int64_t frameTime = 0;  // microseconds
    double clock = 0;       // microseconds
    double speed = 1;
    int volume = 10000;
    bool playing = false;
    int sound = -1;     // the sound track's handle, or -1
    int soundRate = 0;  // its rate in Hz at speed 1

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

    // Decodes towards `frame` (from the start when it lies behind) and shows the last frame
    // decoded: at most kPixelsAtOnce of frames, and none more once the window is closing. A
    // stream that ends early or is damaged stops at its last good frame, which becomes the
    // movie's end.
    void Show(int64_t frame) {
        frame = std::clamp<int64_t>(frame, 0, std::max(frames - 1, 0));
        if (frame < decoded) {
            reader = std::make_unique<TheoraReader>(bytes->data(), bytes->size());
            std::string ignored;
            decoded = -1;
            if (!reader->Open(ignored)) frames = 1;
        }
        const uint64_t cost = reader->FrameCost();
        for (uint64_t spent = 0; decoded < frame && spent + cost <= kPixelsAtOnce; spent += cost) {
            if (spent > 0 && ProcessMessagesIfDue(kAnswerIntervalMs) != 0) break;
            if (!reader->Next()) {
                frames = std::max(decoded + 1, 1);
                break;
            }
            ++decoded;
        }
        if (decoded >= 0 && decoded != shown) {
            FinishDrawBatchFor(store.get());
            if (reader->Convert(*store)) shown = decoded;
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

// The store of a movie's frames, made a part at a time with looks at the close (after the
// decoder's own allocation, and between parts: a frame of the largest size takes a while to make
// on a busy machine); nullptr once the window closes or when memory is short. The first frame
// fills it before it is shown.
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

int LoadMovie(const void* bytes, size_t size, std::string* error, MovieFrameRefusal* refused, int64_t maxPixels) {
    std::string why;
    Movie movie;
    movie.bytes = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(bytes),
                                                         static_cast<const uint8_t*>(bytes) + size);
    movie.reader = std::make_unique<TheoraReader>(movie.bytes->data(), movie.bytes->size());
    if (!IsOggData(bytes, size)) {
        why = "not an Ogg file";
    } else if (movie.reader->Open(why)) {
        const th_info& info = movie.reader->Info();
        if (int64_t{info.pic_width} * info.pic_height > maxPixels) {
            if (refused) refused->pastRoom = true;
            if (error) *error = "the frame is past the room left";
            return -1;
        }
        movie.frameTime = std::max<int64_t>(1, int64_t{1000000} * info.fps_denominator / info.fps_numerator);
        movie.frames = static_cast<int>(std::min<ogg_int64_t>(movie.reader->LastFrame() + 1, INT32_MAX / 2));
        movie.store = FrameStore(static_cast<int>(info.pic_width), static_cast<int>(info.pic_height));
        if (!movie.store) {
            why = IsWindowClosing() ? "the window is closing" : "no memory for the frame";
        } else if (movie.frames < 1) {
            why = "the movie holds no frame";
        } else {
            movie.Show(0);
            if (movie.shown != 0) why = "the first frame cannot be decoded";
        }
    }
    if (!why.empty()) {
        if (error) *error = why;
        if (refused && movie.reader->FrameTooLarge()) {
            refused->width = static_cast<int>(std::min<uint32_t>(movie.reader->Info().frame_width, INT32_MAX));
            refused->height = static_cast<int>(std::min<uint32_t>(movie.reader->Info().frame_height, INT32_MAX));
        }
        return -1;
    }
    const int width = movie.store->width, height = movie.store->height;
    int image = AddImage(movie.store, 0, 0, width, height);
    if (image == -1) return -1;
    const std::vector<uint8_t> track = SoundTrack(movie.bytes->data(), movie.bytes->size());
    // A sound track that does not decode leaves a silent movie.
    if (!track.empty()) movie.sound = CreateSoundFromMemory(track.data(), track.size(), false);
    if (movie.sound != -1) movie.soundRate = GetSoundFrequency(movie.sound);
    g_Movies[image] = std::move(movie);
    return image;
}

}  // namespace

bool IsOggData(const void* bytes, size_t size) { return size >= 4 && std::memcmp(bytes, "OggS", 4) == 0; }

int LoadMovieFromMemory(const void* bytes, size_t size, std::string* error) {
    return LoadMovie(bytes, size, error, nullptr, int64_t{kMaxSide} * kMaxSide);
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
