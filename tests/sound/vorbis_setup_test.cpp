// Our read of Vorbis setup headers takes every setup libvorbisenc writes and refuses forged
// codebooks past the bounds, and setups cut short.
#include "decode/vorbis_setup.h"

#include <gtest/gtest.h>

#include "tools/gamedata/sound_writer.h"
#include "tests/sound/forged_vorbis_books.h"

namespace {

TEST(VorbisSetup, EveryEncoderSetupIsTaken) {
    for (int channels : {1, 2})  // libvorbisenc itself leaks at 6 channels
        for (int rate : {8000, 22050, 44100, 48000, 96000})
            for (float quality : {-0.1f, 0.5f, 1.0f}) {
                const std::vector<uint8_t> setup = VorbisSetupHeader(rate, channels, quality);
                ASSERT_FALSE(setup.empty()) << rate;
                VorbisSetupTotals totals;
                EXPECT_TRUE(VorbisSetupIsSound(setup.data(), setup.size(), channels, &totals))
                    << channels << " channels, " << rate << " Hz, quality " << quality;
                EXPECT_GT(totals.books, 10);
            }
}

TEST(VorbisSetup, ForgedBooksAndCutSetupsAreRefused) {
    const std::vector<uint8_t> setup = VorbisSetupHeader(44100, 2);
    const struct {
        int books, k;
        bool sound;
    } cases[] = {
        {1, 10, true},    // 1,025 entries
        {1, 16, false},   // 65,537 entries in one book
        {1, 22, false},   // 4,194,305: libvorbis overran its stack
        {60, 13, true},   // 8,193 each, within the bound in all
        {64, 13, false},  // past it in all
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> forged = forged_vorbis::WithBooksAdded(setup, c.books, c.k);
        EXPECT_EQ(VorbisSetupIsSound(forged.data(), forged.size(), 2), c.sound) << c.books << " books, k " << c.k;
    }
    // Code lengths that make no whole tree: libvorbis cannot build the book, and a second set-up of
    // the decoder met it empty and divided by its dimensions.
    const struct {
        std::vector<int> lengths;
        bool sound;
    } trees[] = {
        {{1, 2, 3, 3}, true}, {{0, 5, 0}, true},        {{0, 0, 0, 0}, false},
        {{1, 1, 1}, false},   {{1, 2, 0, 2, 3}, false}, {{1, 2}, false},
    };
    for (const auto& t : trees) {
        const std::vector<uint8_t> forged = forged_vorbis::WithFirstBookOfLengths(setup, t.lengths);
        EXPECT_EQ(VorbisSetupIsSound(forged.data(), forged.size(), 2), t.sound) << testing::PrintToString(t.lengths);
    }
    for (size_t cut : {size_t{0}, size_t{7}, size_t{8}, setup.size() / 2, setup.size() - 1})
        EXPECT_FALSE(VorbisSetupIsSound(setup.data(), cut, 2)) << cut;
    EXPECT_FALSE(VorbisSetupIsSound(setup.data(), setup.size(), 0));
}

// The whole file is walked: a forged setup in the second link of a chain is found too.
TEST(VorbisSetup, EveryLinkOfAChainIsChecked) {
    const std::vector<int16_t> silence(4800, 0);
    const std::vector<uint8_t> good = OggVorbisBytes(silence, 48000, 1, {});
    const std::vector<uint8_t> forged =
        OggVorbisBytesWithSetup(silence, 48000, 1, forged_vorbis::WithBooksAdded(VorbisSetupHeader(48000, 1), 1, 22));
    EXPECT_TRUE(OggVorbisSetupsAreSound(good.data(), good.size()));
    EXPECT_FALSE(OggVorbisSetupsAreSound(forged.data(), forged.size()));
    std::vector<uint8_t> chain = good;
    chain.insert(chain.end(), forged.begin(), forged.end());
    EXPECT_FALSE(OggVorbisSetupsAreSound(chain.data(), chain.size()));
}

}  // namespace
