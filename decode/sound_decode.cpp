/*
 * Turns a sound file held in memory into interleaved 16-bit samples in one or two channels. The
 * first bytes decide the format, the matching decoder is opened over the same bytes, and the
 * caller then pulls frames with Read and moves with Seek, both counted in frames at the decoder's
 * rate. WAV samples are converted here; Vorbis, Opus and MP3 go through their libraries, which
 * read the bytes through small callbacks over a ByteSource. WavDecoder keeps a pointer into the
 * bytes rather than a copy, so they have to outlive it.
 */
#include "decode/sound_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <mpg123.h>
#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include "decode/byte_source.h"
#include "decode/sound_convert.h"
#include "decode/vorbis_setup.h"

namespace {

// Converts samples straight from the file's bytes in pieces of 256 frames, each going to floats,
// through the down-mix and then to 16 bits. The stack buffers hold eight channels, so the layout
// must name 1 to 8 of them.
class WavDecoder : public SoundDecoder {
public:
    WavDecoder(const uint8_t* bytes, const WavLayout& layout)
        : layout_(layout),
          data_(bytes + layout.dataOffset),
          mix_(DownMixOf(layout.channels, std::min(layout.channels, 2), ChannelOrder::Wav, layout.speakers)) {
        rate_ = layout.rate;
        channels_ = mix_.outChannels;
        declaredFrames_ = static_cast<int64_t>(layout.dataSize / FrameBytes());
    }
    int Read(int16_t* out, int frames) override {
        const size_t frameBytes = FrameBytes();
        // Whole frames alone are counted: with 4-byte frames and 4098 bytes left, 1024 can be read
        // and the last 2 bytes are ignored. `at_` never passes dataSize, as Read and Seek both
        // bound it, so the subtraction cannot wrap.
        const int count = static_cast<int>(std::min<size_t>(frames, (layout_.dataSize - at_) / frameBytes));
        const int sampleBytes = layout_.bitsPerSample / 8;
        float values[kPieceFrames * 8];
        float mixed[kPieceFrames * 2];
        const float* channels[8];
        // The samples are interleaved, so channel c starts at value c and its next frame lies
        // `channels` values on, which is the stride given to DownMixFrames.
        for (int c = 0; c < layout_.channels; ++c) channels[c] = values + c;
        for (int done = 0; done < count;) {
            const int piece = std::min(count - done, kPieceFrames);
            const uint8_t* p = data_ + at_ + done * frameBytes;
            for (int i = 0; i < piece * layout_.channels; ++i) values[i] = SampleAt(p + i * sampleBytes);
            DownMixFrames(mix_, channels, layout_.channels, piece, mixed);
            for (int i = 0; i < piece * channels_; ++i) out[done * channels_ + i] = ToSample(mixed[i]);
            done += piece;
        }
        at_ += count * frameBytes;
        return count;
    }
    bool Seek(int64_t frame) override {
        // The end itself is a valid target; the next Read then returns 0.
        if (frame < 0 || frame > declaredFrames_) return false;
        at_ = static_cast<size_t>(frame) * FrameBytes();
        return true;
    }

private:
    static constexpr int kPieceFrames = 256;

    size_t FrameBytes() const { return static_cast<size_t>(layout_.channels) * (layout_.bitsPerSample / 8); }
    float SampleAt(const uint8_t* p) const {
        switch (layout_.bitsPerSample) {
            // 8-bit WAV samples are unsigned around 128, so 0 becomes -1 and 255 becomes 127 /
            // 128; the wider ones are signed and little-endian.
            case 8: return (p[0] - 128) / 128.0f;
            case 16: return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
            case 24:
                // The three bytes fill the top of a 32-bit word so that their sign bit lands on
                // its sign bit: bytes 00 00 80 make 0x80000000, which is -1.
                return static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) / 2147483648.0f;
            default: {
                const uint32_t bits = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
                if (!layout_.isFloat) return static_cast<int32_t>(bits) / 2147483648.0f;
                float value;
                std::memcpy(&value, &bits, 4);
                // ToSample's clamp would let a NaN through to the rounding, which has no defined
                // result for it, so values that are not finite become silence.
                return std::isfinite(value) ? value : 0.0f;
            }
        }
    }
    WavLayout layout_;
    const uint8_t* data_;
    DownMix mix_;
    size_t at_ = 0;
};

// The libraries' callbacks over a file's bytes.
size_t VorbisRead(void* out, size_t size, size_t count, void* source) {
    auto* bytes = static_cast<ByteSource*>(source);
    if (size == 0) return 0;
    const uint64_t left = static_cast<uint64_t>(bytes->size() - bytes->position());
    return bytes->Read(out, std::min<uint64_t>(count, left / size) * size) / size;
}
int VorbisSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<ByteSource*>(source)->Seek(offset, whence) ? 0 : -1;
}
long VorbisTell(void* source) { return static_cast<long>(static_cast<ByteSource*>(source)->position()); }

int OpusRead(void* source, unsigned char* out, int count) {
    return static_cast<int>(static_cast<ByteSource*>(source)->Read(out, static_cast<size_t>(std::max(count, 0))));
}
int OpusSeek(void* source, opus_int64 offset, int whence) {
    return static_cast<ByteSource*>(source)->Seek(offset, whence) ? 0 : -1;
}
opus_int64 OpusTell(void* source) { return static_cast<ByteSource*>(source)->position(); }

mpg123_ssize_t Mp3Read(void* source, void* out, size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<ByteSource*>(source)->Read(out, count));
}
// Unlike the two seeks above, which report 0 for success, mpg123 expects the new position back, as
// from lseek.
off_t Mp3Seek(void* source, off_t offset, int whence) {
    auto* bytes = static_cast<ByteSource*>(source);
    return bytes->Seek(offset, whence) ? static_cast<off_t>(bytes->position()) : -1;
}

// Where a link of a chain lies: in its own frames among all links' (as the library counts
// positions) and in output frames at the first link's rate.
struct VorbisLink {
    // With a first link of 441000 frames at 44100 Hz and a second of 220500 at 22050 Hz, the
    // second has sourceStart and outputStart 441000. Its step is one half, so it gives 220499 * 2
    // + 1 = 440999 output frames.
    int64_t sourceStart = 0;
    int64_t outputStart = 0;
    int64_t outputFrames = 0;
    int rate = 0;
};

// Every link of a chain may change its channels and rate: the output keeps the first link's
// channels and rate, each link mixed to those channels and resampled to that rate.
class VorbisDecoder : public SoundDecoder {
public:
    bool Open(const uint8_t* bytes, size_t size) {
        // The setup headers are checked before the library is given the file.
        if (!OggVorbisSetupsAreSound(bytes, size)) return false;
        source_ = std::make_unique<ByteSource>(bytes, size);
        const ov_callbacks callbacks = {VorbisRead, VorbisSeek, nullptr, VorbisTell};
        if (ov_open_callbacks(source_.get(), &file_, nullptr, 0, callbacks) != 0) return false;
        // Set once the library has opened the file, since the destructor may call ov_clear on
        // `file_` only from then on.
        open_ = true;
        const long links = ov_streams(&file_);
        if (links < 1) return false;
        for (long i = 0; i < links; ++i) {
            const vorbis_info* info = ov_info(&file_, static_cast<int>(i));
            // Every link's rate is checked before use: ResampleStep divides by the first one, and
            // the bounds keep a step between 1/384 and 384 source frames for each output frame.
            if (!info || info->channels < 1 || info->rate < 1000 || info->rate > 384000) return false;
        }
        const vorbis_info* first = ov_info(&file_, 0);
        rate_ = static_cast<int>(first->rate);
        channels_ = std::min(first->channels, 2);
        // MapLinks needs `rate_`, and Seek needs the map it makes, so these steps must stay in
        // this order.
        MapLinks(links);
        // The library may leave a chain placed past its first link once it has measured the links.
        Seek(0);
        return true;
    }
    ~VorbisDecoder() override {
        // Runs before `source_` is destroyed, so the library never outlives the bytes it reads
        // through.
        if (open_) ov_clear(&file_);
    }
    int Read(int16_t* out, int frames) override {
        int done = 0;
        int holes = 0;
        while (done < frames) {
            // Each turn first makes what it can from the frames already pulled, and asks the
            // library for more when that falls short.
            done += Emit(out + done * channels_, frames - done);
            if (done >= frames || ended_) break;
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&file_, &pcm, kPullFrames, &section);
            // The 64th hole in one Read falls through to the test below and ends the sound, so a
            // badly damaged file cannot hold the loop for long.
            if (got == OV_HOLE && ++holes < 64) continue;  // a damaged page: skip the gap
            if (got <= 0) {
                ended_ = true;
                break;
            }
            // Emit has just run dry, so what is still pending of the old link cannot make another
            // output frame, and StartLink may drop it.
            if (section != section_) StartLink(section, 0, 0);
            // An empty mix means StartLink found no information about the link.
            if (mix_.channels == 0) {
                ended_ = true;
                break;
            }
            const size_t at = pending_.size();
            pending_.resize(at + static_cast<size_t>(got) * channels_);
            // The library hands over one array for each channel, hence a stride of 1. The mix is
            // done before resampling, so pending_ holds frames of `channels_` floats at the link's
            // own rate.
            DownMixFrames(mix_, pcm, 1, static_cast<int>(got), pending_.data() + at);
        }
        return done;
    }
    bool Seek(int64_t frame) override {
        if (frame < 0) return false;
        ended_ = false;
        if (links_.empty()) {
            // Lengths unknown: positions are the library's, each link read from its own start.
            section_ = -1;
            pending_.clear();
            return ov_pcm_seek(&file_, frame) == 0;
        }
        // Finds the last link that starts at or before `frame`; a frame past the whole sound stays
        // in the final link and fails the length test below.
        size_t i = 0;
        while (i + 1 < links_.size() && frame >= links_[i + 1].outputStart) ++i;
        const VorbisLink& link = links_[i];
        const int64_t k = frame - link.outputStart;
        // In the example at VorbisLink, output frame 441100 is frame 100 of the second link. At a
        // step of one half that is source frame 50, so the library is sent to 441050.
        const int64_t source = SourcePointOf(k, ResampleStep(link.rate, rate_)).frame;
        if (k > link.outputFrames || ov_pcm_seek(&file_, link.sourceStart + source) != 0) return false;
        // Recording the link here keeps Read from seeing a change of section and restarting it at
        // frame 0.
        StartLink(static_cast<int>(i), k, source);
        return true;
    }

private:
    static constexpr int kPullFrames = 2048;

    // Lengths of the links in output frames; left empty (positions taken as the library's)
    // when the library cannot tell them.
    void MapLinks(long links) {
        int64_t source = 0, output = 0;
        std::vector<VorbisLink> map;
        for (long i = 0; i < links; ++i) {
            const ogg_int64_t total = ov_pcm_total(&file_, static_cast<int>(i));
            // The map is built aside and stored after the last link, so one unknown length leaves
            // links_ empty rather than half filled.
            if (total < 0) return;
            const int64_t frames = std::min<int64_t>(total, kMaxSoundFrames);
            VorbisLink link;
            link.rate = static_cast<int>(ov_info(&file_, static_cast<int>(i))->rate);
            link.sourceStart = source;
            link.outputStart = output;
            link.outputFrames = ResampledFrames(frames, ResampleStep(link.rate, rate_));
            source += frames;
            output = std::min(output + link.outputFrames, kMaxSoundFrames);
            map.push_back(link);
        }
        links_ = std::move(map);
        declaredFrames_ = output;
    }
    // Decoding goes on in link `section`, at output frame `outputFrame` of it, whose next frame
    // read is the link's frame `sourceFrame`.
    void StartLink(int section, int64_t outputFrame, int64_t sourceFrame) {
        section_ = section;
        const vorbis_info* info = ov_info(&file_, section);
        step_ = ResampleStep(info ? static_cast<int>(info->rate) : rate_, rate_);
        mix_ = info ? DownMixOf(info->channels, channels_, ChannelOrder::Vorbis) : DownMix();
        outputAt_ = outputFrame;
        pendingStart_ = sourceFrame;
        pending_.clear();
    }
    // Output frames made from the link's frames read so far, at most `frames`.
    int Emit(int16_t* out, int frames) {
        // `held` counts frames, while pending_ counts floats. Each output position is computed
        // afresh from `outputAt_`, so no rounding error builds up from one call to the next.
        const int64_t held = static_cast<int64_t>(pending_.size()) / channels_;
        int made = 0;
        for (; made < frames; ++made, ++outputAt_) {
            const SourcePoint point = SourcePointOf(outputAt_, step_);
            const int64_t source = point.frame - pendingStart_;
            // A point between two frames needs the later one too. With a step of one half and 2
            // frames held, outputs 0, 1 and 2 can be made; output 3 lies between frames 1 and 2
            // and waits for the next pull.
            if (source < 0 || source + (point.fraction != 0) >= held) break;
            const float* now = pending_.data() + source * channels_;
            for (int c = 0; c < channels_; ++c) {
                const float value = point.fraction == 0 ? now[c]
                                                        : Interpolate(now[c], now[c + channels_], point.fraction);
                out[made * channels_ + c] = ToSample(value);
            }
        }
        // Frames before the one the next output starts from are no longer needed.
        const int64_t keepFrom = std::clamp<int64_t>(SourcePointOf(outputAt_, step_).frame - pendingStart_, 0, held);
        pending_.erase(pending_.begin(), pending_.begin() + keepFrom * channels_);
        pendingStart_ += keepFrom;
        return made;
    }

    std::unique_ptr<ByteSource> source_;
    OggVorbis_File file_{};
    bool open_ = false;
    bool ended_ = false;
    std::vector<VorbisLink> links_;
    int section_ = -1;
    uint64_t step_ = 0;  // through the link's frames for each output frame
    DownMix mix_;
    int64_t outputAt_ = 0;      // output frames made of the current link
    int64_t pendingStart_ = 0;  // the link's frame pending_ begins with
    std::vector<float> pending_;
};

class OpusStreamDecoder : public SoundDecoder {
public:
    bool Open(const uint8_t* bytes, size_t size) {
        if (!OggLinksAreWithinBound(bytes, size)) return false;
        source_ = std::make_unique<ByteSource>(bytes, size);
        const OpusFileCallbacks callbacks = {OpusRead, OpusSeek, OpusTell, nullptr};
        int error = 0;
        file_ = op_open_callbacks(source_.get(), &callbacks, nullptr, 0, &error);
        if (!file_) return false;
        // opusfile decodes at 48 kHz whatever rate the file was made from, and op_read_stereo
        // mixes any channel count to two, so links need no conversion here.
        rate_ = 48000;
        channels_ = 2;
        const ogg_int64_t total = op_pcm_total(file_, -1);
        declaredFrames_ = total >= 0 ? total : -1;
        return true;
    }
    ~OpusStreamDecoder() override {
        if (file_) op_free(file_);
    }
    int Read(int16_t* out, int frames) override {
        int done = 0;
        int holes = 0;
        while (done < frames) {
            // The buffer size is given in values for both channels together, but the result counts
            // frames.
            const int got = op_read_stereo(file_, out + done * 2, (frames - done) * 2);
            if (got == OP_HOLE && ++holes < 64) continue;
            if (got <= 0) break;
            done += got;
        }
        return done;
    }
    // The library decodes 80 ms before the target; a decoder that starts there still differs
    // from one that ran from the top by up to a tenth of full scale. A further 200 ms brings that
    // under a thousandth, so a loop seam sounds as the song decoded whole.
    bool Seek(int64_t frame) override {
        constexpr int64_t kSettleFrames = 48000 / 5;
        const int64_t from = std::max<int64_t>(0, frame - kSettleFrames);
        if (op_pcm_seek(file_, from) != 0) return false;
        int16_t scratch[960 * 2];
        // A seek to 48000 starts at 38400 and throws away ten reads of 960 frames. A seek to 5000
        // starts at 0 and throws away all 5000. If the sound ends before the target, the seek
        // fails.
        for (int64_t left = frame - from; left > 0;) {
            const int got = Read(scratch, static_cast<int>(std::min<int64_t>(left, 960)));
            if (got <= 0) return false;
            left -= got;
        }
        return true;
    }

private:
    std::unique_ptr<ByteSource> source_;
    OggOpusFile* file_ = nullptr;
};

class Mp3Decoder : public SoundDecoder {
public:
    bool Open(const uint8_t* bytes, size_t size) {
        static std::once_flag initialised;
        // The library is set up once for the process, before the first handle is made.
        std::call_once(initialised, [] { mpg123_init(); });
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_) return false;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // All output formats are cleared and 16-bit ones allowed at each listed rate, so Read can
        // let the library write straight into the caller's samples.
        mpg123_format_none(handle_);
        for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
            mpg123_format(handle_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        }
        // Read through a seekable reader: a scan then gives the exact length, and seeks land on
        // the sample.
        source_ = std::make_unique<ByteSource>(bytes, size);
        // The reader has to be replaced before the handle is opened, as opening already reads
        // through it.
        if (mpg123_replace_reader_handle(handle_, Mp3Read, Mp3Seek, nullptr) != MPG123_OK) return false;
        if (mpg123_open_handle(handle_, source_.get()) != MPG123_OK) return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        if (rate_ <= 0 || (channels_ != 1 && channels_ != 2)) return false;
        // A failed scan does not refuse the file; it leaves the length undeclared.
        if (mpg123_scan(handle_) == MPG123_OK) {
            const off_t length = mpg123_length(handle_);
            declaredFrames_ = length >= 0 ? length : -1;
        }
        return true;
    }
    ~Mp3Decoder() override {
        if (handle_) mpg123_delete(handle_);
    }
    int Read(int16_t* out, int frames) override {
        const size_t wanted = static_cast<size_t>(frames) * channels_ * sizeof(int16_t);
        size_t done = 0;
        while (done < wanted && !ended_) {
            size_t got = 0;
            const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + done, wanted - done, &got);
            // mpg123 can return bytes together with a status other than MPG123_OK, so they are
            // counted before the status is judged.
            done += got;
            if (result == MPG123_NEW_FORMAT && SameFormat()) continue;
            // A format change mid-stream is not followed: the sound ends there.
            if (result != MPG123_OK) ended_ = true;
        }
        return static_cast<int>(done / (channels_ * sizeof(int16_t)));
    }
    bool Seek(int64_t frame) override {
        if (mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0) return false;
        ended_ = false;
        return true;
    }

private:
    // A format notice may repeat the format already in use; only a real change of rate or channels
    // should end the sound.
    bool SameFormat() {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK && rate == rate_ &&
               channels == channels_;
    }
    std::unique_ptr<ByteSource> source_;
    mpg123_handle* handle_ = nullptr;
    bool ended_ = false;
};

// The text must end within the first `within` bytes. An Ogg page with a single short packet has 28
// bytes of header, so "OpusHead" there lies at bytes 28 to 35, well inside the 80 searched.
bool HasText(const uint8_t* bytes, size_t size, const char* text, size_t within) {
    const size_t length = std::strlen(text);
    for (size_t i = 0; i + length <= std::min(size, within); ++i) {
        if (std::memcmp(bytes + i, text, length) == 0) return true;
    }
    return false;
}

}  // namespace

SoundFormat SniffSoundFormat(const uint8_t* bytes, size_t size) {
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0) {
        return SoundFormat::Wav;
    }
    if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) {
        if (HasText(bytes, size, "\x01vorbis", 80)) return SoundFormat::OggVorbis;
        if (HasText(bytes, size, "OpusHead", 80)) return SoundFormat::OggOpus;
        return SoundFormat::Unknown;  // Theora alone, or not Ogg after all
    }
    // An ID3 tag alone is enough to try MP3; Open fails later if mpg123 finds no audio format
    // behind it.
    if (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0) return SoundFormat::Mp3;
    // An MPEG audio frame header: sync bits, a known version and layer.
    if (size >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0 &&
        (bytes[1] & 0x18) != 0x08 && (bytes[2] & 0xF0) != 0xF0) {
        // Bytes FF FB 90 pass: the sync bits are set, and the version, layer and bit rate are none
        // of the reserved or invalid values.
        return SoundFormat::Mp3;
    }
    return SoundFormat::Unknown;
}

// Returns null for an unknown format or a failed open. A decoder whose Open stopped halfway is
// destroyed on return, and each destructor frees just what had been opened.
std::unique_ptr<SoundDecoder> OpenSoundDecoder(const uint8_t* bytes, size_t size) {
    switch (SniffSoundFormat(bytes, size)) {
        case SoundFormat::Wav: {
            const WavLayout layout = ReadWavLayout(bytes, size);
            if (!layout.ok) return nullptr;
            return std::make_unique<WavDecoder>(bytes, layout);
        }
        case SoundFormat::OggVorbis: {
            auto decoder = std::make_unique<VorbisDecoder>();
            if (!decoder->Open(bytes, size)) return nullptr;
            return decoder;
        }
        case SoundFormat::OggOpus: {
            auto decoder = std::make_unique<OpusStreamDecoder>();
            if (!decoder->Open(bytes, size)) return nullptr;
            return decoder;
        }
        case SoundFormat::Mp3: {
            auto decoder = std::make_unique<Mp3Decoder>();
            if (!decoder->Open(bytes, size)) return nullptr;
            return decoder;
        }
        case SoundFormat::Unknown: break;
    }
    return nullptr;
}
