// The device output, through SDL's disk driver: the callback mixes what the sound thread decodes ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sound.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/disk_sound_output.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(SoundDevice, TheCallbackPlaysASoundDecodedAhead) {
    TempFolder folder;
    // Encoded before the device opens: the device writes silence while the test waits.
    const std::vector<uint8_t> ogg = OggVorbisBytes(SineTone(1000, 48000, 48000 * 3, 0.5), 48000, 1, {});
    if (!OpenDiskSoundOutput(folder.file("out.raw"))) GTEST_SKIP() << "SDL's disk driver is not available";
    const int sound = CreateSoundFromMemory(ogg.data(), ogg.size(), false);
    ASSERT_GE(sound, 1);
    PlaySound(sound, false, true);
    // The device plays in real time, later on a busy machine: wait for a second of the sound.
    WaitUntil([&] { return GetSoundPositionMs(sound) > 1000; }, "a second of the sound on the disk device", 20);
    const int position = GetSoundPositionMs(sound);
    CloseDiskSoundOutput();
    EXPECT_GT(position, 1000);
    // The left channel from the sound's first sample on: the silence the device wrote before it
    // started is not counted.
    std::vector<float> left = LeftChannelOf(folder.file("out.raw"));
    left.erase(left.begin(), std::find_if(left.begin(), left.end(), [](float sample) { return sample != 0.0f; }));
    ASSERT_GT(left.size(), 48000u);
    double sum = 0;
    for (float sample : left) sum += double{sample} * sample;
    EXPECT_NEAR(std::sqrt(sum / left.size()), 0.5 / std::sqrt(2.0), 0.1);  // the whole second sounded
}

}  // namespace
