// The arena a large picture comes back through: its copy out stops between two pieces once it is
// no longer wanted (the window closed), and the room is given back whether it ran whole or not.
#include "platform/decoder_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint64_t kLargeBytes = uint64_t{64} << 20;

// Words the decoder would have written at the arena's start, each told apart by its place.
std::vector<uint32_t> WrittenWords(DecoderArena& arena) {
    std::vector<uint32_t> words(kLargeBytes / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint32_t>(i * 2654435761u);
    const auto* bytes = reinterpret_cast<const char*>(words.data());
    for (uint64_t done = 0; done < kLargeBytes;) {
        const ssize_t wrote = pwrite(arena.Fd(), bytes + done, kLargeBytes - done, static_cast<off_t>(done));
        if (wrote <= 0) return {};
        done += static_cast<uint64_t>(wrote);
    }
    return words;
}

TEST(DecoderArena, ACopyNoLongerWantedStopsBetweenPiecesAndGivesTheRoomBack) {
    DecoderArena arena;
    ASSERT_TRUE(arena.Ready());
    ASSERT_TRUE(arena.Hold(kLargeBytes));
    const std::vector<uint32_t> words = WrittenWords(arena);
    ASSERT_FALSE(words.empty());
    int asked = 0;
    std::vector<uint32_t> out;
    EXPECT_FALSE(arena.CopyOut(kLargeBytes, out, [&asked] { return ++asked > 1; }));
    EXPECT_EQ(asked, 2) << "asked before each piece, and no further once stopped";
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), words.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), words.begin())) << "the pieces before the stop are whole";
    EXPECT_LT(arena.Size(), kLargeBytes) << "the room of the stopped copy is given back";

    // The next large picture comes back whole.
    ASSERT_TRUE(arena.Hold(kLargeBytes));
    ASSERT_EQ(WrittenWords(arena), words);
    out.clear();
    EXPECT_TRUE(arena.CopyOut(kLargeBytes, out, [] { return false; }));
    EXPECT_TRUE(out == words);
    EXPECT_LT(arena.Size(), kLargeBytes);
}

}  // namespace
