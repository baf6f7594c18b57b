/*
 * Turns 16-bit samples and MIDI events into complete sound files held in byte vectors. WAV and
 * MIDI are laid out by hand with Put and Tag, and MP3 comes from LAME. Vorbis and Opus packets go
 * through a libogg stream, whose finished pages AppendPage copies to the output. The Vorbis file
 * writers share EncodeOggVorbis, while VorbisSetupHeader stops once the headers exist. An encoder
 * that refuses its settings yields no bytes, and no encoder state outlives a call.
 */
#include "tools/gamedata/sound_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <lame/lame.h>
#include <opus/opus.h>
#include <vorbis/vorbisenc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature and GCC defines __SANITIZE_ADDRESS__, hence two tests. The
// feature test is nested because a compiler without __has_feature could not parse it in the outer
// condition.
#define ZANT_WRITER_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZANT_WRITER_LEAK_CHECKED 1
#endif
#if defined(ZANT_WRITER_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// libvorbisenc loses a little memory setting up more than two channels: not ours to report.
class EncoderLeaksIgnored {
public:
#if defined(ZANT_WRITER_LEAK_CHECKED)
    // Allocations made by this thread while the object lives are left out of the leak report. The
    // two calls must be paired, which the scope ensures on an early return too.
    EncoderLeaksIgnored() { __lsan_disable(); }
    ~EncoderLeaksIgnored() { __lsan_enable(); }
#endif
};

// 0x0102 in 2 bytes becomes 01 02 big-endian and 02 01 little-endian. Bits above `bytes` are
// dropped.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Byte by byte: g++ takes a range insert into the still empty vector for an overflow.
void Tag(std::vector<uint8_t>& out, const char* text) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(text[i]));
}

// A page only points into the stream's own buffers, which the next call on that stream may change,
// so its bytes are copied at once.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// One Ogg packet of our own bytes.
ogg_packet Packet(std::vector<uint8_t>& bytes, int64_t granule, int64_t number, bool first, bool last) {
    // The packet borrows `bytes`: the vector must stay alive and unchanged until
    // ogg_stream_packetin has copied it.
    ogg_packet packet{};
    packet.packet = bytes.data();
    packet.bytes = static_cast<long>(bytes.size());
    packet.b_o_s = first;
    packet.e_o_s = last;
    packet.granulepos = granule;
    packet.packetno = number;
    return packet;
}

// MIDI's variable-length number: seven bits a byte, the highest group first. The groups are
// collected from the low end and then written in reverse, so 200 becomes 0x81 0x48.
void VariableLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int count = 0;
    // The body runs at least once, so that zero still gives one byte. Five groups are enough for
    // 32 bits.
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count-- > 0) out.push_back(static_cast<uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
}

}  // namespace

std::vector<int16_t> SineTone(double hertz, int rate, int64_t frames, double amplitude, int channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * 3.14159265358979323846 * hertz * i / rate);
        // Scaling by 32767 keeps an amplitude of 1 within 16 bits at both peaks. The channels of a
        // frame all get the same value.
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<int16_t>(std::lround(value * 32767));
    }
    return samples;
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int rate, int channels) {
    std::vector<uint8_t> out;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    Tag(out, "RIFF");
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's header make 36, and then the samples.
    Put(out, 36 + dataSize, 4, false);
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    Put(out, 16, 4, false);
    Put(out, 1, 2, false);  // PCM
    Put(out, channels, 2, false);
    Put(out, rate, 4, false);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    Put(out, rate * channels * 2, 4, false);
    Put(out, channels * 2, 2, false);
    Put(out, 16, 2, false);
    Tag(out, "data");
    Put(out, dataSize, 4, false);
    for (int16_t s : samples) Put(out, static_cast<uint16_t>(s), 2, false);
    return out;
}

namespace {

// The comment header as libvorbis writes it, from the one it wrote with no comments (its count,
// 0, and framing bit end it): the library's packer grows its buffer 256 bytes at a time, which
// for megabytes of comments takes minutes.
std::vector<uint8_t> CommentPacket(const ogg_packet& empty, const std::vector<std::string>& comments) {
    // Dropping 5 bytes removes the 4-byte count and the framing byte, and leaves the packet type,
    // signature and vendor string as the library wrote them.
    std::vector<uint8_t> packet(empty.packet, empty.packet + empty.bytes - 5);
    Put(packet, static_cast<uint32_t>(comments.size()), 4, false);
    for (const std::string& text : comments) {
        Put(packet, static_cast<uint32_t>(text.size()), 4, false);
        packet.insert(packet.end(), text.begin(), text.end());
    }
    packet.push_back(1);
    return packet;
}

// `setup`, when given, goes out in place of the encoder's setup header.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, int rate, int channels,
                                     const std::vector<std::string>& comments, float quality,
                                     const std::vector<uint8_t>* setup, int serial = 1) {
    // Declared first so that it is destroyed last and covers the whole life of the encoder.
    // Without the leak checker the class is empty, hence the attribute.
    [[maybe_unused]] const EncoderLeaksIgnored ignored;
    vorbis_info info;
    vorbis_info_init(&info);
    std::vector<uint8_t> out;
    // On failure nothing but `info` has been set up, so it alone is cleared.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);  // a fixed serial number keeps the bytes the same in every run
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    std::vector<uint8_t> commentBytes = CommentPacket(commentPacket, comments);
    // Only the packet's pointer and size are redirected. The stream copies the bytes, and the
    // library still frees the memory it allotted for its own headers.
    commentPacket.packet = commentBytes.data();
    commentPacket.bytes = static_cast<long>(commentBytes.size());
    ogg_stream_packetin(&stream, &commentPacket);
    if (setup) {
        // libogg's packet field is not const, but ogg_stream_packetin only reads from it.
        codebooks.packet = const_cast<unsigned char*>(setup->data());
        codebooks.bytes = static_cast<long>(setup->size());
    }
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing, unlike ogg_stream_pageout, also gives out pages that are not full. Ogg Vorbis
    // needs this here, since the first sound packet must begin on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

    const size_t frames = samples.size() / channels;
    constexpr size_t kChunk = 4096;
    // The last pass writes no samples: the end of the stream, which makes the encoder give out
    // its last blocks (without it a tune loses its final part-block).
    for (size_t at = 0;; at += kChunk) {
        // The inner minimum keeps the unsigned subtraction from wrapping once `at` is past the
        // end. 5000 frames give passes of 4096, 904 and 0.
        const size_t count = std::min(kChunk, frames - std::min(at, frames));
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                // The encoder wants one float array per channel, not interleaved samples; dividing
                // by 32768 maps the lowest sample to exactly -1.
                for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        }
        // One write may complete no block or several, and a block may release several packets, so
        // each level is drained before more samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) AppendPage(out, page);
            }
        }
        // Left only here, after the draining above, so that the blocks released by the end of the
        // stream are kept.
        if (count == 0) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
    // The block goes before the state it belongs to, and `info` last because the state refers to
    // it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace

std::vector<uint8_t> OggVorbisBytes(const std::vector<int16_t>& samples, int rate, int channels,
                                    const std::vector<std::string>& comments, float quality) {
    return EncodeOggVorbis(samples, rate, channels, comments, quality, nullptr);
}

std::vector<uint8_t> OggVorbisBytesWithSetup(const std::vector<int16_t>& samples, int rate, int channels,
                                             const std::vector<uint8_t>& setup) {
    // The pointer is passed even for an empty `setup`, which then goes out as an empty packet.
    return EncodeOggVorbis(samples, rate, channels, {}, 0.5f, &setup);
}

std::vector<uint8_t> ChainedOggVorbisBytes(const std::vector<VorbisLinkDescription>& links) {
    std::vector<uint8_t> out;
    int serial = 1;
    for (const VorbisLinkDescription& link : links) {
        // An empty `setup` means the encoder's own header here. Each link takes the next serial
        // number, from 1 on, because the streams of a chained file are told apart by it.
        const std::vector<uint8_t> bytes = EncodeOggVorbis(link.samples, link.rate, link.channels, link.comments, 0.5f,
                                                           link.setup.empty() ? nullptr : &link.setup, serial++);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<uint8_t> VorbisSetupHeader(int rate, int channels, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    std::vector<uint8_t> out;
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) == 0) {
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        vorbis_dsp_state dsp;
        vorbis_analysis_init(&dsp, &info);
        ogg_packet header, commentPacket, codebooks;
        // The setup header depends on rate, channels and quality alone, so no samples are needed.
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
        // The packet's bytes belong to `dsp`, so they are copied out before it is cleared.
        out.assign(codebooks.packet, codebooks.packet + codebooks.bytes);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
    }
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> OggOpusBytes(const std::vector<int16_t>& samples, int channels,
                                  const std::vector<std::string>& comments, int bitsPerSecond, int serial) {
    constexpr int kPacketFrames = 960;
    std::vector<uint8_t> out;
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &error);
    if (!encoder) return out;
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(bitsPerSecond));
    opus_int32 preSkip = 0;
    opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&preSkip));

    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<uint8_t>(channels)};
    // The decoder drops this many frames from the start, which removes the delay the encoder's
    // look-ahead puts before the sound.
    Put(head, static_cast<uint32_t>(preSkip), 2, false);
    Put(head, 48000, 4, false);
    Put(head, 0, 2, false);  // output gain
    head.push_back(0);       // channel mapping family 0: mono or stereo
    // Laid out as Vorbis comments are, with vendor, count and then each text behind its length,
    // but without the closing framing bit.
    std::vector<uint8_t> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    const std::string vendor = "zant";
    Put(tags, static_cast<uint32_t>(vendor.size()), 4, false);
    tags.insert(tags.end(), vendor.begin(), vendor.end());
    Put(tags, static_cast<uint32_t>(comments.size()), 4, false);
    for (const std::string& text : comments) {
        Put(tags, static_cast<uint32_t>(text.size()), 4, false);
        tags.insert(tags.end(), text.begin(), text.end());
    }
    // The flush after each of the two headers puts them on pages of their own, as Ogg Opus asks.
    // Both carry granule position 0 because they hold no sound.
    ogg_packet packet = Packet(head, 0, 0, true, false);
    ogg_stream_packetin(&stream, &packet);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
    packet = Packet(tags, 0, 1, false, false);
    ogg_stream_packetin(&stream, &packet);
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

    // The encoder's look-ahead is made up with zeros at the end; the last granule position
    // tells the decoder where the sound really ends.
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
    std::vector<int16_t> input(kPacketFrames * channels);
    std::vector<uint8_t> encoded(4000);
    int64_t number = 2;
    // Runs until the sound and the look-ahead are both covered. 2000 frames with a look-ahead of
    // 312 make three packets, at granule positions 960, 1920 and 2312.
    for (int64_t at = 0; at < frames + preSkip; at += kPacketFrames) {
        // Clearing first leaves silence after a short final piece instead of samples from the
        // packet before.
        std::fill(input.begin(), input.end(), 0);
        const int64_t count = std::clamp<int64_t>(frames - at, 0, kPacketFrames);
        std::copy_n(samples.begin() + at * channels, count * channels, input.begin());
        const int bytes =
            opus_encode(encoder, input.data(), kPacketFrames, encoded.data(), static_cast<int>(encoded.size()));
        if (bytes < 0) break;
        const bool last = at + kPacketFrames >= frames + preSkip;
        std::vector<uint8_t> body(encoded.begin(), encoded.begin() + bytes);
        packet = Packet(body, last ? frames + preSkip : at + kPacketFrames, number++, false, last);
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) AppendPage(out, page);
    }
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
    ogg_stream_clear(&stream);
    opus_encoder_destroy(encoder);
    return out;
}

std::vector<uint8_t> Mp3Bytes(const std::vector<int16_t>& samples, int rate, int channels, int kilobitsPerSecond) {
    std::vector<uint8_t> out;
    lame_global_flags* lame = lame_init();
    if (!lame) return out;
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, rate);
    // Naming the output rate keeps LAME from choosing a lower one and resampling.
    lame_set_out_samplerate(lame, rate);
    lame_set_brate(lame, kilobitsPerSecond);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return out;
    }
    const int frames = static_cast<int>(samples.size()) / channels;
    // The worst case LAME documents, 1.25 bytes a frame and 7200 more: 1000 frames get 8450 bytes.
    std::vector<unsigned char> buffer(static_cast<size_t>(frames) * 5 / 4 + 7200);
    std::vector<int16_t> copy(samples);  // LAME takes writable buffers
    // The plain call takes separate left and right buffers, so a mono tune is passed as both;
    // stereo samples are already interleaved.
    const int written =
        channels == 1
            ? lame_encode_buffer(lame, copy.data(), copy.data(), frames, buffer.data(), static_cast<int>(buffer.size()))
            : lame_encode_buffer_interleaved(lame, copy.data(), frames, buffer.data(), static_cast<int>(buffer.size()));
    // A negative result is an error, and `out` then stays empty.
    if (written >= 0) {
        out.assign(buffer.begin(), buffer.begin() + written);
        // Gives out the frames LAME still held back. It reuses `buffer`, so the encoded bytes had
        // to be copied out before this call.
        const int tail = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
        if (tail > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + tail);
    }
    lame_close(lame);
    return out;
}

// The low four bits of the status byte are the channel, so note-on for channel 9 is 0x99. Nothing
// here is masked: channels must be 0 to 15, keys and velocities 0 to 127.
MidiEvent MidiNoteOn(uint32_t tick, int channel, int key, int velocity) {
    return {tick, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)}};
}
MidiEvent MidiNoteOff(uint32_t tick, int channel, int key) {
    return {tick, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0}};
}
MidiEvent MidiController(uint32_t tick, int channel, int controller, int value) {
    return {tick,
            {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller), static_cast<uint8_t>(value)}};
}
MidiEvent MidiProgram(uint32_t tick, int channel, int program) {
    return {tick, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}};
}
// The 3 is the length of the data, a 24-bit number with its high byte first: 500000 becomes 07 A1
// 20.
MidiEvent MidiTempo(uint32_t tick, uint32_t microsecondsPerQuarter) {
    return {tick,
            {0xFF, 0x51, 3, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
             static_cast<uint8_t>(microsecondsPerQuarter >> 8), static_cast<uint8_t>(microsecondsPerQuarter)}};
}

std::vector<uint8_t> MidiFileBytes(int division, const std::vector<MidiTrack>& tracks) {
    std::vector<uint8_t> out;
    Tag(out, "MThd");
    Put(out, 6, 4, true);
    // Format 0 can hold only a single track, so any other count is written as format 1.
    Put(out, tracks.size() == 1 ? 0 : 1, 2, true);
    Put(out, static_cast<uint32_t>(tracks.size()), 2, true);
    Put(out, division, 2, true);
    for (const MidiTrack& track : tracks) {
        std::vector<uint8_t> body;
        uint32_t last = 0;
        for (const MidiEvent& event : track.events) {
            // Events are stored by the ticks since the one before. One that comes out of order
            // gets a difference of 0 instead of a wrapped huge number: ticks 10, 5, 20 give 10, 0,
            // 10.
            VariableLength(body, event.tick - std::min(event.tick, last));
            last = std::max(last, event.tick);
            if (event.bytes.size() >= 2 && event.bytes[0] == 0xFF) {
                // meta: FF type, then the length as a variable-length number
                body.push_back(0xFF);
                body.push_back(event.bytes[1]);
                // The first three bytes are 0xFF, the type and the event's own length byte, which
                // is replaced by the length counted here. A tempo event of 6 bytes writes length 3
                // and its last 3 bytes.
                VariableLength(body, static_cast<uint32_t>(event.bytes.size() - 3));
                body.insert(body.end(), event.bytes.begin() + 3, event.bytes.end());
            } else {
                body.insert(body.end(), event.bytes.begin(), event.bytes.end());
            }
        }
        const uint8_t end[] = {1, 0xFF, 0x2F, 0};
        body.insert(body.end(), end, end + 4);
        Tag(out, "MTrk");
        // The track's length stands before its events, which is why they are gathered in `body`
        // first.
        Put(out, static_cast<uint32_t>(body.size()), 4, true);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}
