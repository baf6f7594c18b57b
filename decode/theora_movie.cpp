#include "decode/theora_movie.h"

#include <algorithm>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "decode/ogg_pages.h"

namespace {

// The decoder's buffers grow with the coded frame, whatever the picture it holds.
constexpr uint32_t kMaxSide = kMaxMovieSide;
// Coded pixels one call may decode, and what a frame costs at least, so that a stream of tiny or
// empty frames is bounded as well.
constexpr uint64_t kPixelsAtOnce = uint64_t{kMaxMovieFramesAtOnce} * kMaxSide * kMaxSide;
constexpr uint64_t kLeastFramePixels = 256 * 256;

// Exact whole-number BT.601 conversion (video levels), so frames are the same on every machine:
// value = (298 (Y - 16) + 128 + chroma term) >> 8, each term looked up.
struct ConversionTables {
    int luma[256], redV[256], greenU[256], greenV[256], blueU[256];
    static uint32_t Clamp(int v) { return static_cast<uint32_t>(std::clamp(v >> 8, 0, 255)); }
};

const ConversionTables& Tables() {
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

}  // namespace

// The Theora stream of an Ogg file in memory, decoded frame by frame from its start.
struct TheoraMovie::Reader {
    Reader(const uint8_t* bytes, size_t size) : bytes(bytes), size(size), pages(bytes, size) {
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Reader() {
        if (decoder) th_decode_free(decoder);
        if (setup) th_setup_free(setup);
        if (haveStream) ogg_stream_clear(&stream);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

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
            int r = th_decode_headerin(&info, &comment, &setup, &packet);
            if (r < 0) {
                error = "the Theora headers are damaged";
                return false;
            }
            if (r == 0) break;
        }
        if (FrameTooLarge()) {
            error = "the frame of " + std::to_string(info.frame_width) + "x" + std::to_string(info.frame_height) +
                    " is past " + std::to_string(kMaxSide) + " a side";
            return false;
        }
        if (info.pic_width == 0 || info.pic_height == 0 || info.pic_x + info.pic_width > info.frame_width ||
            info.pic_y + info.pic_height > info.frame_height || !RateWithinBounds()) {
            error = "the picture or frame rate " + std::to_string(info.fps_numerator) + "/" +
                    std::to_string(info.fps_denominator) + " is out of range";
            return false;
        }
        decoder = th_decode_alloc(&info, setup);
        if (!decoder) {
            // The headers passed every check: what it could not have is memory.
            noMemory = true;
            error = "no memory for the Theora decoder";
            return false;
        }
        pending = packet;  // the first data packet, still held by the stream
        havePending = true;
        return true;
    }

    // Decodes the next frame; false at the end of the stream or at damage.
    bool Next() {
        if (!decoder) return false;
        ogg_packet packet;
        if (havePending) {
            packet = pending;
            havePending = false;
        } else if (!NextPacket(packet)) {
            return false;
        }
        ogg_int64_t granule = 0;
        int r = th_decode_packetin(decoder, &packet, &granule);
        return r == 0 || r == TH_DUPFRAME;
    }

    // Rows `first` to `first + rows` of the last decoded frame into `out` as opaque RGB; false
    // when there is none.
    bool Convert(uint32_t first, uint32_t rows, uint32_t* out) {
        th_ycbcr_buffer planes;
        if (!decoder || th_decode_ycbcr_out(decoder, planes) != 0) return false;
        const ConversionTables& t = Tables();
        const int xShift = info.pixel_fmt == TH_PF_444 ? 0 : 1;
        const int yShift = info.pixel_fmt == TH_PF_420 ? 1 : 0;
        for (uint32_t y = first; y < first + rows && y < info.pic_height; ++y) {
            // Rows of the planes run from the top here: libtheora gives a positive stride.
            const uint32_t fy = info.pic_y + y;
            const unsigned char* row = planes[0].data + static_cast<ptrdiff_t>(fy) * planes[0].stride + info.pic_x;
            const unsigned char* cb = planes[1].data + static_cast<ptrdiff_t>(fy >> yShift) * planes[1].stride;
            const unsigned char* cr = planes[2].data + static_cast<ptrdiff_t>(fy >> yShift) * planes[2].stride;
            uint32_t* to = out + static_cast<size_t>(y - first) * info.pic_width;
            for (uint32_t x = 0; x < info.pic_width; ++x) {
                const uint32_t c = (info.pic_x + x) >> xShift;
                const int luma = t.luma[row[x]], u = cb[c], v = cr[c];
                to[x] = 0xFF000000u | t.Clamp(luma + t.redV[v]) << 16 | t.Clamp(luma - t.greenU[u] - t.greenV[v]) << 8 |
                        t.Clamp(luma + t.blueU[u]);
            }
        }
        return true;
    }

    // What decoding one frame costs against kPixelsAtOnce.
    uint64_t FrameCost() const {
        return std::max<uint64_t>(uint64_t{info.frame_width} * info.frame_height, kLeastFramePixels);
    }
    // The headers read claim a coded frame past the side limit.
    bool FrameTooLarge() const { return info.frame_width > kMaxSide || info.frame_height > kMaxSide; }
    // The last frame number that a page of the stream reaches, from its granule positions; -1 when none.
    ogg_int64_t LastFrame() const {
        ogg_int64_t last = -1;
        WalkOggPages(bytes, size, [&](ogg_page& page) {
            const ogg_int64_t granule = ogg_page_granulepos(&page);
            if (ogg_page_serialno(&page) == serial && granule >= 0) {
                last = std::max(last, th_granule_frame(decoder, granule));
            }
            return true;
        });
        return last;
    }

    bool RateWithinBounds() const {
        const uint64_t numerator = info.fps_numerator, denominator = info.fps_denominator;
        return numerator > 0 && denominator > 0 && numerator <= denominator * kMaxMovieFramesPerSecond &&
               numerator * 3600 >= denominator * kMinMovieFramesPerHour;
    }

    // The first logical stream whose first packet is a Theora header.
    bool FindTheoraStream() {
        ogg_page page;
        while (pages.Next(page)) {
            if (!ogg_page_bos(&page)) return false;  // the streams' first pages come first
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_packet packet;
            th_info probeInfo;
            th_comment probeComment;
            th_info_init(&probeInfo);
            th_comment_init(&probeComment);
            th_setup_info* probeSetup = nullptr;
            bool theora = ogg_stream_pagein(&probe, &page) == 0 && ogg_stream_packetout(&probe, &packet) == 1 &&
                          th_decode_headerin(&probeInfo, &probeComment, &probeSetup, &packet) > 0;
            if (probeSetup) th_setup_free(probeSetup);
            th_comment_clear(&probeComment);
            th_info_clear(&probeInfo);
            ogg_stream_clear(&probe);
            if (theora) {
                serial = ogg_page_serialno(&page);
                ogg_stream_init(&stream, serial);
                haveStream = true;
                ogg_stream_pagein(&stream, &page);
                return true;
            }
        }
        return false;
    }

    // The next packet of the Theora stream; pages of other streams are passed over.
    bool NextPacket(ogg_packet& packet) {
        for (;;) {
            int r = ogg_stream_packetout(&stream, &packet);
            if (r == 1) return true;
            if (r < 0) return false;  // a gap: data are missing
            ogg_page page;
            if (!pages.Next(page)) return false;
            if (ogg_page_serialno(&page) == serial && ogg_stream_pagein(&stream, &page) != 0) return false;
        }
    }

    const uint8_t* bytes;
    size_t size;
    OggPageReader pages;
    ogg_stream_state stream;
    bool haveStream = false;
    int serial = 0;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    bool noMemory = false;
    ogg_packet pending{};
    bool havePending = false;
};

TheoraMovie::TheoraMovie(const uint8_t* bytes, size_t size)
    : bytes_(bytes), size_(size), reader_(std::make_unique<Reader>(bytes, size)) {}

TheoraMovie::~TheoraMovie() = default;

bool TheoraMovie::FrameTooLarge() const { return reader_->FrameTooLarge(); }

bool TheoraMovie::NoMemory() const { return reader_->noMemory; }

bool TheoraMovie::Open(std::string& error) {
    const bool opened = reader_->Open(error);
    const th_info& info = reader_->info;
    header_.frameWidth = info.frame_width;
    header_.frameHeight = info.frame_height;
    if (!opened) return false;
    header_.width = info.pic_width;
    header_.height = info.pic_height;
    header_.rateNumerator = info.fps_numerator;
    header_.rateDenominator = info.fps_denominator;
    header_.frames = std::min<int64_t>(reader_->LastFrame() + 1, INT32_MAX / 2);
    return true;
}

MovieStep TheoraMovie::DecodeTowards(int64_t frame) {
    MovieStep step;
    if (frame < decoded_) {
        reader_ = std::make_unique<Reader>(bytes_, size_);
        std::string ignored;
        decoded_ = -1;
        if (!reader_->Open(ignored)) step.ended = true;
    }
    const uint64_t cost = reader_->FrameCost();
    for (uint64_t spent = 0; !step.ended && decoded_ < frame && spent + cost <= kPixelsAtOnce; spent += cost) {
        if (!reader_->Next()) {
            step.ended = true;
            break;
        }
        ++decoded_;
    }
    step.decoded = decoded_;
    return step;
}

bool TheoraMovie::ConvertRows(uint32_t first, uint32_t rows, uint32_t* out) {
    return decoded_ >= 0 && reader_->Convert(first, rows, out);
}

std::vector<uint8_t> MovieSoundTrack(const uint8_t* bytes, size_t size) {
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
