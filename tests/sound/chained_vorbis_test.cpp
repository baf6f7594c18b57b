// A chained Ogg Vorbis file whose later links change their channels and rate decodes with the
// first link's channels and rate: each later link is mixed down by where its channels stand and
// resampled, and a seek into a later link lands where decoding from the top would be. A later link
// of more channels than the first wrote past the decoder's buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tools/gamedata/sound_writer.h"
#include "decode/sound_decode.h"

namespace {

constexpr int kRate = 48000;
constexpr int kLeadFrames = 4800;  // the first link: 0.1 s of silence

// `channels` channels of `frames` frames, silent but channel `loud`, which holds a 1 kHz tone.
std::vector<int16_t> ToneInOneChannel(int channels, int loud, int rate, int frames) {
    const std::vector<int16_t> tone = SineTone(1000, rate, frames, 0.5, 1);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels, 0);
    for (int f = 0; f < frames; ++f) samples[static_cast<size_t>(f) * channels + loud] = tone[f];
    return samples;
}

std::vector<int16_t> DecodeAll(SoundDecoder& decoder) {
    std::vector<int16_t> out;
    std::vector<int16_t> block(4096 * 2);
    for (int got; (got = decoder.Read(block.data(), 4096)) > 0;)
        out.insert(out.end(), block.begin(), block.begin() + got * decoder.channels());
    return out;
}

// Root mean square of channel `channel` of `samples` (of `channels`) from frame `from` to `to`.
double ChannelRms(const std::vector<int16_t>& samples, int channels, int channel, size_t from, size_t to) {
    double sum = 0;
    for (size_t f = from; f < to; ++f) sum += std::pow(samples[f * channels + channel] / 32768.0, 2);
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(ChainedVorbis, LaterLinksOfMoreChannelsAreMixedToTheFirstLinks) {
    // The tone's level in each output side, for each channel of a 3- and a 6-channel link: sides
    // take their own channels, centres half, and the low-frequency channel nothing, each side then
    // divided by the sum of its weights (1.5 for three channels, 2.5 for six).
    const double tone = 0.5 / std::sqrt(2.0);
    const struct {
        int channels, loud;
        double left, right;
    } cases[] = {
        {3, 0, 2 / 3.0, 0}, {3, 1, 1 / 3.0, 1 / 3.0}, {3, 2, 0, 2 / 3.0}, {6, 0, 0.4, 0}, {6, 1, 0.2, 0.2},
        {6, 2, 0, 0.4},     {6, 3, 0.4, 0},           {6, 4, 0, 0.4},     {6, 5, 0, 0},
    };
    for (int first : {1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << first << " then " << c.channels << " channels, tone in " << c.loud);
            const std::vector<uint8_t> chain = ChainedOggVorbisBytes({
                {std::vector<int16_t>(kLeadFrames * first, 0), kRate, first, {}, {}},
                {ToneInOneChannel(c.channels, c.loud, kRate, kRate / 2), kRate, c.channels, {}, {}},
            });
            const std::unique_ptr<SoundDecoder> decoder = OpenSoundDecoder(chain.data(), chain.size());
            ASSERT_TRUE(decoder);
            ASSERT_EQ(decoder->channels(), first);
            EXPECT_EQ(decoder->rate(), kRate);
            const std::vector<int16_t> out = DecodeAll(*decoder);
            ASSERT_EQ(out.size(), static_cast<size_t>(kLeadFrames + kRate / 2) * first);
            EXPECT_EQ(decoder->declaredFrames(), kLeadFrames + kRate / 2);
            const size_t from = kLeadFrames + 2400, to = kLeadFrames + kRate / 2 - 2400;
            EXPECT_LT(ChannelRms(out, first, 0, 0, kLeadFrames), 0.001);
            if (first == 1) {
                EXPECT_NEAR(ChannelRms(out, 1, 0, from, to), tone * (c.left + c.right) / 2, 0.01);
            } else {
                EXPECT_NEAR(ChannelRms(out, 2, 0, from, to), tone * c.left, 0.01);
                EXPECT_NEAR(ChannelRms(out, 2, 1, from, to), tone * c.right, 0.01);
            }
        }
    }
}

// The second link at half the rate: it lasts as long at the first link's rate, its tone keeps its
// pitch, and a seek into it gives the frames decoding from the top gives.
TEST(ChainedVorbis, ALaterLinkAtAnotherRateIsResampledToTheFirstLinks) {
    const int slow = kRate / 2;
    const std::vector<uint8_t> chain = ChainedOggVorbisBytes({
        {std::vector<int16_t>(kLeadFrames, 0), kRate, 1, {}, {}},
        {SineTone(1000, slow, slow, 0.5, 2), slow, 2, {}, {}},
    });
    const std::unique_ptr<SoundDecoder> decoder = OpenSoundDecoder(chain.data(), chain.size());
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->channels(), 1);
    ASSERT_EQ(decoder->rate(), kRate);
    const int64_t expected = kLeadFrames + (slow - 1) * 2 + 1;
    EXPECT_EQ(decoder->declaredFrames(), expected);
    const std::vector<int16_t> out = DecodeAll(*decoder);
    ASSERT_EQ(static_cast<int64_t>(out.size()), expected);
    int crossings = 0;
    for (size_t f = kLeadFrames + 4800; f + 1 < out.size() - 4800; ++f) crossings += (out[f] < 0) != (out[f + 1] < 0);
    const double seconds = (out.size() - kLeadFrames - 9600) / static_cast<double>(kRate);
    EXPECT_NEAR(crossings / seconds, 2000, 20);
    EXPECT_NEAR(ChannelRms(out, 1, 0, kLeadFrames + 4800, out.size() - 4800), 0.5 / std::sqrt(2.0), 0.02);

    for (int64_t at : {int64_t{kLeadFrames}, int64_t{kLeadFrames + 12345}, expected - 100}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(decoder->Seek(at));
        std::vector<int16_t> block(100);
        ASSERT_EQ(decoder->Read(block.data(), 100), 100);
        for (int i = 0; i < 100; ++i) EXPECT_NEAR(block[i], out[at + i], 2) << i;
    }
}

}  // namespace
