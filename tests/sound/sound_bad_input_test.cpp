// Damaged, truncated and foreign bytes given as sounds: a clear -1 or a sound that plays what
// it can, never a crash or a hang.
#include <cstring>
#include <functional>

#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "decode/sound_decode.h"

namespace {

using SoundBadInput = SoundCaptureTest;

// Whatever the bytes give, creating and playing them ends.
void PlaysOrRefuses(const std::vector<uint8_t>& bytes, const std::string& what,
                    std::function<std::vector<int>(int)> run) {
    // Refusal and success are both accepted here, as a damaged file may still hold enough to play.
    // What may not come back is 0 or a negative number other than -1.
    const int sound = CreateSoundFromMemory(bytes.data(), bytes.size(), false);
    if (sound == -1) return;
    ASSERT_GE(sound, 1) << what;
    EXPECT_GE(GetSoundLengthMs(sound), 0) << what;
    // A loop start just after the first sample is set before play begins, so the loop is in force
    // while the two frames below draw samples from the damaged bytes.
    SetSoundLoopStartSamples(sound, 1);
    PlaySound(sound, true, true);
    run(2);
    // Each sound made is deleted again, which the count of handles at the end of the first test
    // relies on.
    DeleteSound(sound);
}

TEST_F(SoundBadInput, TruncatedAndCorruptedFilesOfEveryKind) {
    const std::vector<int16_t> tone = SineTone(700, 44100, 22050, 0.4, 2);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"wav", WavBytes(tone, 44100, 2)},
        {"ogg", OggVorbisBytes(tone, 44100, 2, {"LOOPSTART=99999999999999999999"})},
        {"opus", OggOpusBytes(SineTone(700, 48000, 24000, 0.4, 2), 2, {"LOOPLENGTH=-5"})},
        {"mp3", Mp3Bytes(tone, 44100, 2)},
        // An MPEG frame header followed by noise.
        {"mp3 header", {0xFF, 0xFB, 0x90, 0x64, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    // RunFrames belongs to the fixture and PlaysOrRefuses is a free function, so it is handed over
    // as a callable.
    auto run = [this](int frames) { return RunFrames(frames); };
    for (const auto& [name, bytes] : files) {
        for (size_t cut : {size_t{0}, size_t{3}, size_t{11}, size_t{40}, size_t{44}, size_t{58}, bytes.size() / 3,
                           bytes.size() / 2, bytes.size() - 1}) {
            // The short MPEG entry has 16 bytes, so the cuts at 40, 44 and 58 are skipped for it;
            // an iterator past the end would be undefined.
            if (cut > bytes.size()) continue;
            PlaysOrRefuses(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut),
                           name + " cut at " + std::to_string(cut), run);
        }
        // The seed starts afresh for each file, so a failing round can be repeated exactly from
        // its number.
        uint32_t seed = 12345;
        for (int round = 0; round < 24; ++round) {
            std::vector<uint8_t> damaged = bytes;
            for (int flips = 0; flips < 8; ++flips) {
                seed = seed * 1103515245 + 12345;
                // The whole seed picks the byte and its bits 16 to 23 the change. A mask of 0
                // leaves the byte as it was, and one byte may be hit twice, so a round changes at
                // most eight bytes.
                damaged[seed % damaged.size()] ^= static_cast<uint8_t>(seed >> 16);
            }
            PlaysOrRefuses(damaged, name + " damaged round " + std::to_string(round), run);
        }
    }
    // Refused files must not leave a handle behind either.
    EXPECT_EQ(CountSoundHandles(), 0);
}

TEST_F(SoundBadInput, RefusedBytesGiveMinusOne) {
    const std::vector<uint8_t> wav = WavBytes(SineTone(440, 8000, 800, 0.5), 8000, 1);
    // The first 44 bytes are the whole header: it still announces 1600 bytes of samples, but none
    // follow.
    std::vector<uint8_t> noData(wav.begin(), wav.begin() + 44);
    std::vector<uint8_t> adpcm = wav;
    // Byte 20 is the low byte of the WAV format tag, where 1 is PCM and 2 is ADPCM.
    adpcm[20] = 2;
    std::vector<uint8_t> noChannels = wav;
    // Byte 22 is the low byte of the channel count, so the single channel becomes none.
    noChannels[22] = 0;
    std::vector<uint8_t> dataFirst = wav;
    std::memcpy(dataFirst.data() + 12, "data", 4);  // samples before any format
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    // An Ogg page whose packet opens as Theora video: the container is a known one, but it holds
    // no sound.
    const std::vector<uint8_t> theoraOnly = {'O', 'g', 'g', 'S', 0,    2,   0,   0,   0,   0,   0,  0,
                                             0,   0,   1,   0,   0,    0,   0,   0,   0,   0,   0,  0,
                                             0,   0,   1,   42,  0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    for (const auto& bytes : {noData, adpcm, noChannels, dataFirst, png, theoraOnly}) {
        EXPECT_EQ(CreateSoundFromMemory(bytes.data(), bytes.size(), true), -1);
    }
    EXPECT_EQ(CreateSoundFromMemory(nullptr, 0, true), -1);
}

TEST_F(SoundBadInput, ChunkSizesPastTheEndAreCutToTheBytesPresent) {
    std::vector<uint8_t> wav = WavBytes(SineTone(440, 8000, 800, 0.5), 8000, 1);
    for (int b = 40; b < 44; ++b) wav[b] = 0xFF;  // a data size of 4 GiB
    wav.pop_back();                               // and half a frame at the end
    const WavLayout layout = ReadWavLayout(wav.data(), wav.size());
    ASSERT_TRUE(layout.ok);
    // 800 mono samples of 16 bits make 1600 bytes. One is removed, leaving 1599, and the layout
    // counts whole frames of 2 bytes: 799 frames, or 1598 bytes.
    EXPECT_EQ(layout.dataSize, 1598u);
    const int sound = CreateSoundFromMemory(wav.data(), wav.size(), true);
    // 799 * 1000 / 8000 is 99.875 ms, which is cut to 99 rather than rounded.
    EXPECT_EQ(GetSoundLengthMs(sound), 99);  // 799 frames at 8 kHz
}

TEST_F(SoundBadInput, FormatsAreKnownByTheirContentNotTheirName) {
    const std::vector<int16_t> tone = SineTone(440, 8000, 800, 0.5);
    const std::vector<uint8_t> wav = WavBytes(tone, 8000, 1);
    const std::vector<uint8_t> ogg = OggVorbisBytes(tone, 8000, 1, {});
    EXPECT_EQ(SniffSoundFormat(wav.data(), wav.size()), SoundFormat::Wav);
    EXPECT_EQ(SniffSoundFormat(ogg.data(), ogg.size()), SoundFormat::OggVorbis);
    // Five bytes are enough to know an ID3 tag, which stands before the first MPEG frame, so no
    // frame is needed for the answer.
    const uint8_t id3[] = {'I', 'D', '3', 4, 0};
    EXPECT_EQ(SniffSoundFormat(id3, sizeof id3), SoundFormat::Mp3);
    // A loop tag outside its container is plain text and must not pass for a sound; the size given
    // includes the closing zero.
    const uint8_t text[] = "LOOPSTART=1";
    EXPECT_EQ(SniffSoundFormat(text, sizeof text), SoundFormat::Unknown);
}

}  // namespace
