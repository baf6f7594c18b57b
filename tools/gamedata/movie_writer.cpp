/*
 * Encodes a described movie with libtheora and packs it into Ogg pages held in one byte vector.
 * The headers come first, then the frames, each asked pixel by pixel from the description,
 * converted to YCbCr and drained from the encoder into the Ogg stream. The sound arrives as
 * finished pages and is cut in two: its first page follows the video's first, the remainder is
 * appended after the last video page. A claimed frame size is patched in at the end, on the
 * finished bytes. Two small functions turn a frame number into a colour and back.
 */
#include "tools/gamedata/movie_writer.h"

#include <algorithm>
#include <cstdlib>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

namespace {

// BT.601 at video levels, the conversion the player decodes with.
void RgbToYcbcr(uint32_t rgb, int& y, int& cb, int& cr) {
    // The cast cuts off fractions, so the extra 0.5 in each offset rounds to nearest. Black gives
    // 16, 128, 128 and white gives a luma of 235.
    const double r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    y = std::clamp(static_cast<int>(16.5 + (65.738 * r + 129.057 * g + 25.064 * b) / 256), 0, 255);
    cb = std::clamp(static_cast<int>(128.5 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256), 0, 255);
    cr = std::clamp(static_cast<int>(128.5 + (112.439 * r - 94.154 * g - 18.285 * b) / 256), 0, 255);
}

// Length of the Ogg page at `at`, or 0 when none is whole there.
size_t PageLength(const std::vector<uint8_t>& bytes, size_t at) {
    // A page has 27 fixed bytes, the last of them the number of segments, then one length byte per
    // segment, then the segments. One segment of 42 bytes makes 27 + 1 + 42 = 70.
    if (at + 27 > bytes.size()) return 0;
    const size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) return 0;
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += bytes[at + 27 + i];
    return at + length <= bytes.size() ? length : 0;
}

// Without `flush` a page comes out only once libogg has gathered enough for one; with it, whatever
// is waiting is forced out. A page points into the stream's own memory, so its bytes are copied
// before the next call.
void AppendPages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// Rewrites the frame size in macroblocks in the identification header, which stands alone on
// the first page, and seals the page again.
void ClaimFrameSize(std::vector<uint8_t>& bytes, int width, int height) {
    const size_t length = PageLength(bytes, 0);
    const size_t body = length > 0 ? 27 + bytes[26] : 0;
    if (length < body + 14) return;
    // The header stores the size in units of 16 pixels, high byte first, at bytes 10 to 13 of the
    // packet: a width of 65520 becomes 4095, stored as 0F FF.
    const int blocks[2] = {width / 16, height / 16};
    for (int i = 0; i < 2; ++i) {
        bytes[body + 10 + 2 * i] = static_cast<uint8_t>(blocks[i] >> 8);
        bytes[body + 11 + 2 * i] = static_cast<uint8_t>(blocks[i]);
    }
    // The page points into `bytes` itself, so the new checksum lands in place. Without it a reader
    // would drop the changed page as damaged.
    ogg_page page;
    page.header = bytes.data();
    page.header_len = static_cast<long>(body);
    page.body = bytes.data() + body;
    page.body_len = static_cast<long>(length - body);
    ogg_page_checksum_set(&page);
}

// Puts the key frame `packet` (the stream's first frame) into the stream `copies` times, each
// copy a key frame of its own place: its granule position counts key frames in its upper bits.
void CopyKeyFrame(ogg_stream_state& stream, const ogg_packet& packet, int copies, std::vector<uint8_t>& out) {
    const std::vector<unsigned char> data(packet.packet, packet.packet + packet.bytes);
    // Counting the zero bits below the lowest set bit gives the shift: a first position of 64
    // means 6, and the copies then get 64, 128, 192 and so on.
    int shift = 0;  // the encoder's key frame shift: its first frame is key frame 1
    while (packet.granulepos > 0 && ((packet.granulepos >> shift) & 1) == 0) ++shift;
    for (int i = 0; i < copies; ++i) {
        ogg_packet copy = packet;
        copy.packet = const_cast<unsigned char*>(data.data());
        copy.granulepos = static_cast<ogg_int64_t>(i + 1) << shift;
        copy.packetno = packet.packetno + i;
        copy.b_o_s = 0;
        copy.e_o_s = i == copies - 1;
        ogg_stream_packetin(&stream, &copy);
        AppendPages(stream, out, false);
    }
}

}  // namespace

uint32_t MovieFrameColor(int frame) {
    // Red climbs while green falls: frame 3 gives 47 and 203, frame 24 gives 236 and 14, so both
    // still fit a byte at the last frame the search below tries.
    const uint32_t r = static_cast<uint32_t>(20 + frame * 9), g = static_cast<uint32_t>(230 - frame * 9);
    return r << 16 | g << 8 | 0x60;
}

int MovieFrameFromColor(uint32_t rgb) {
    // Blue is the same in all frames and is left out of the distance. On a tie the lower frame
    // number stays, as only a smaller distance replaces the best.
    int best = 0, bestDistance = 1 << 30;
    for (int f = 0; f < 25; ++f) {
        uint32_t c = MovieFrameColor(f);
        int d = std::abs(static_cast<int>((c >> 16) & 255) - static_cast<int>((rgb >> 16) & 255)) +
                std::abs(static_cast<int>((c >> 8) & 255) - static_cast<int>((rgb >> 8) & 255));
        if (d < bestDistance) best = f, bestDistance = d;
    }
    return best;
}

std::vector<uint8_t> TheoraMovieBytes(const MovieDescription& movie) {
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16-pixel blocks, so the frame is rounded up and the picture size says
    // what is shown: a width of 100 is coded as 112.
    info.frame_width = static_cast<ogg_uint32_t>((movie.width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((movie.height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(movie.width);
    info.pic_height = static_cast<ogg_uint32_t>(movie.height);
    info.fps_numerator = static_cast<ogg_uint32_t>(movie.framesPerSecondNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(movie.framesPerSecondDenominator);
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_444;
    info.quality = 63;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    std::vector<uint8_t> out;
    if (!encoder) return out;
    ogg_stream_state stream;
    // The serial number marks the video's pages; it must differ from the one in the sound's pages,
    // or a reader would mix the two streams.
    ogg_stream_init(&stream, 0x5a414e54);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    // The first header alone on the first page, as Ogg wants the streams' first pages first; the
    // sound's first page goes right after it.
    const size_t soundFirst = PageLength(movie.sound, 0);
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            AppendPages(stream, out, true);
            out.insert(out.end(), movie.sound.begin(), movie.sound.begin() + static_cast<std::ptrdiff_t>(soundFirst));
        }
        first = false;
    }
    // Ends the header pages here, so the first frame starts on a page of its own.
    AppendPages(stream, out, true);
    th_comment_clear(&comment);

    const int fw = (movie.width + 15) & ~15, fh = (movie.height + 15) & ~15;
    std::vector<unsigned char> planes[3];
    // With 4:4:4 pixels the colour planes are as large as the luma plane. Pixels past the
    // picture's edge repeat its last column or row, so `pixel` is never asked for a place outside.
    for (auto& p : planes) p.assign(static_cast<size_t>(fw) * fh, 0);
    const int frames = movie.copiedKeyFrames > 0 ? 1 : movie.frames;
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                int yy, cb, cr;
                RgbToYcbcr(movie.pixel(f, std::min(x, movie.width - 1), std::min(y, movie.height - 1)), yy, cb, cr);
                size_t i = static_cast<size_t>(y) * fw + x;
                planes[0][i] = static_cast<unsigned char>(yy);
                planes[1][i] = static_cast<unsigned char>(cb);
                planes[2][i] = static_cast<unsigned char>(cr);
            }
        th_ycbcr_buffer buffer;
        for (int k = 0; k < 3; ++k) {
            buffer[k].width = fw;
            buffer[k].height = fh;
            buffer[k].stride = fw;
            buffer[k].data = planes[k].data();
        }
        if (th_encode_ycbcr_in(encoder, buffer) != 0) break;
        // The 1 tells the encoder that this is the last frame; the copies are then made from its
        // packet alone, without coding anything again.
        if (movie.copiedKeyFrames > 0) {
            if (th_encode_packetout(encoder, 1, &packet) > 0) CopyKeyFrame(stream, packet, movie.copiedKeyFrames, out);
            break;
        }
        while (th_encode_packetout(encoder, f == movie.frames - 1, &packet) > 0) ogg_stream_packetin(&stream, &packet);
        AppendPages(stream, out, false);
    }
    AppendPages(stream, out, true);
    out.insert(out.end(), movie.sound.begin() + static_cast<std::ptrdiff_t>(soundFirst), movie.sound.end());
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    if (movie.claimedFrameWidth > 0 && movie.claimedFrameHeight > 0)
        ClaimFrameSize(out, movie.claimedFrameWidth, movie.claimedFrameHeight);
    return out;
}
