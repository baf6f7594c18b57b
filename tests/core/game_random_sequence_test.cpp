#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/game_random.h"

namespace {

TEST(GameRandom, SeedOneGivesTheMinimalStandardSequenceWithLargeDrawsDrawnAgain) {
    GameRandom(kGameRandomSet, 1);
    // The published minimal-standard values from seed 1; the tenth step gives 2,007,237,709,
    // above 2,000,000,000, so the step is taken once more.
    const std::vector<int32_t> expected = {16807,     282475249,  1622650073, 984943658, 1144108930, 470211272,
                                           101027544, 1457850878, 1458777923, 823564440, 1115438165, 1784484492};
    for (int32_t value : expected) EXPECT_EQ(GameRandom(kGameRandomNext), value);
}

TEST(GameRandom, GetLeavesTheStateAndSetReplacesIt) {
    EXPECT_EQ(GameRandom(kGameRandomSet, 12345), 12345);
    EXPECT_EQ(GameRandom(kGameRandomGet), 12345);
    EXPECT_EQ(GameRandom(kGameRandomGet), 12345);
    EXPECT_EQ(GameRandom(kGameRandomNext), static_cast<int32_t>(12345LL * 16807));
    // The same state repeats the same draws.
    GameRandom(kGameRandomSet, 987654321);
    std::vector<int32_t> first;
    for (int i = 0; i < 5; ++i) first.push_back(GameRandom(kGameRandomNext));
    GameRandom(kGameRandomSet, 987654321);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GameRandom(kGameRandomNext), first[static_cast<size_t>(i)]);
}

TEST(GameRandom, AZeroStateIsReplacedByTheTickCount) {
    const int32_t seeded = GameRandom(kGameRandomSet, 0);
    EXPECT_NE(seeded, 0);
    EXPECT_EQ(GameRandom(kGameRandomGet), seeded);
    // The modulus itself steps to 0, which must not stick either.
    GameRandom(kGameRandomSet, 2147483647);
    const int32_t next = GameRandom(kGameRandomNext);
    EXPECT_GE(next, 1);
    EXPECT_LE(next, 2000000000);
}

TEST(GameRandom, EveryDrawStaysWithinTheRange) {
    GameRandom(kGameRandomSet, 2000000000);
    for (int i = 0; i < 100000; ++i) {
        const int32_t value = GameRandom(kGameRandomNext);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 2000000000);
    }
}

}  // namespace
