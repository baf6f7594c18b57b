// Streamed music through a device (SDL's disk driver): the sound thread keeps decoding ahead,
// over a loop seam and after a jump, and the callback never runs dry.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/sound.h"
#include "platform/sound_apart.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/disk_sound_output.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(StreamDevice, TheSoundThreadKeepsALoopingSongSounding) {
    TempFolder folder;
    // 12 s: too long to be held decoded. Encoded before the device opens.
    const std::vector<uint8_t> ogg = OggVorbisBytes(SineTone(1000, 48000, 48000 * 12, 0.5), 48000, 1, {});
    if (!OpenDiskSoundOutput(folder.file("out.raw"))) GTEST_SKIP() << "SDL's disk driver is not available";
    const int sound = CreateSoundFromMemory(ogg.data(), ogg.size(), false);
    ASSERT_GE(sound, 1);
    SetSoundLoopStartSamples(sound, 48000);
    SetSoundPositionMs(sound, 11500);  // the seam after half a second, back to 1 s
    PlaySound(sound, true, false);
    // Waits on the position, not on a clock, so a busy machine only makes the test slower.
    auto waitFor = [&](auto reached) {
        int position = 0;
        WaitUntil([&] { return reached(position = GetSoundPositionMs(sound)); }, "the song's position", 2);
        return position;
    };
    const int looped = waitFor([](int at) { return at < 11500; });
    waitFor([](int at) { return at >= 1500 && at < 11500; });
    // The device plays on between the set and the get: no further than the time between them and a
    // device buffer (about 11 ms; 100 ms allowed).
    const auto jumpedAt = std::chrono::steady_clock::now();
    SetSoundPositionMs(sound, 6000);
    const int jumped = GetSoundPositionMs(sound);
    const auto playedOn =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - jumpedAt).count();
    waitFor([](int at) { return at >= 6600; });
    CloseDiskSoundOutput();

    const std::vector<float> left = LeftChannelOf(folder.file("out.raw"));
    auto rms = [&](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) sum += left[i] * left[i];
        return std::sqrt(sum / count);
    };
    // From the first sound over the seam, every 10 ms holds the tone (a gap left by decoding
    // that fell behind would not); after the jump it sounds on.
    size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < 0.1f) ++first;
    ASSERT_GT(left.size(), first + 48000 * 14 / 10);
    for (size_t at = first + 480; at < first + 48000 * 9 / 10; at += 480) {
        ASSERT_GT(rms(at, 480), 0.25) << "at " << (at - first) / 48 << " ms";
    }
    EXPECT_GT(rms(first + 48000 * 11 / 10, 48000 * 3 / 10), 0.3);
    // The seam turns back to the loop start, not to the top; the jump lands where it was sent.
    EXPECT_GE(looped, 1000);
    EXPECT_LT(looped, 11000);
    EXPECT_GE(jumped, 6000);
    EXPECT_LE(jumped, 6000 + playedOn + 100);
}

// The sound thread reads on from a new decoder when the one holding the stream dies: the song
// sounds on past the window decoded before.
TEST(StreamDevice, TheSoundThreadOpensALostStreamAgain) {
    TempFolder folder;
    const std::vector<uint8_t> ogg = OggVorbisBytes(SineTone(1000, 48000, 48000 * 12, 0.5), 48000, 1, {});
    if (!OpenDiskSoundOutput(folder.file("out.raw"))) GTEST_SKIP() << "SDL's disk driver is not available";
    AllowSoundDecoderTestFaultsForTests(true);
    const int sound = CreateSoundFromMemory(ogg.data(), ogg.size(), false);
    ASSERT_GE(sound, 1);
    PlaySound(sound, false, true);
    WaitUntil([&] { return GetSoundPositionMs(sound) >= 500; }, "the song's position", 2);
    EXPECT_FALSE(SendSoundDecoderFaultForTests(DecoderRequestKind::CrashForTests));
    const int crashedAt = GetSoundPositionMs(sound);
    // Past the window decoded before the crash (0.7 s), and two seconds on.
    WaitUntil([&] { return GetSoundPositionMs(sound) >= crashedAt + 3000 || SoundPlayingState(sound) != 1; },
              "the song's position", 2);
    EXPECT_EQ(SoundPlayingState(sound), 1);
    CloseDiskSoundOutput();
    AllowSoundDecoderTestFaultsForTests(false);

    const std::vector<float> left = LeftChannelOf(folder.file("out.raw"));
    size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < 0.1f) ++first;
    // A new decoder's start may leave the stream a gap as long as starting a process takes (0.3-0.6
    // s in the sanitized build, more on a loaded machine): past the window decoded before the
    // crash, a whole second of the tone sounds, every 10 ms of it.
    const size_t crash = first + static_cast<size_t>(crashedAt) * 48;
    size_t tone = 0;  // pieces of 10 ms in a row that hold the tone
    for (size_t at = crash; at + 480 <= left.size() && !(tone >= 100 && at >= crash + 48000 * 17 / 10); at += 480) {
        double sum = 0;
        for (size_t i = at; i < at + 480; ++i) sum += left[i] * left[i];
        tone = std::sqrt(sum / 480) > 0.25 ? tone + 1 : 0;
    }
    EXPECT_GE(tone, 100u) << "a second of the tone past the window decoded before the crash";
}

}  // namespace
