// The device output, through SDL's disk driver: the callback mixes what the sound thread decodes ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/sound.h"
#include "tests/support/temp_folder.h"
#include "tools/gamedata/sound_writer.h"

namespace {

TEST(SoundDevice, TheCallbackPlaysASoundDecodedAhead) {
    TempFolder folder;
    // Encoded before the device opens: the device writes silence while the test waits.
    const std::vector<uint8_t> ogg = OggVorbisBytes(SineTone(1000, 48000, 48000 * 3, 0.5), 48000, 1, {});
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", folder.file("out.raw").c_str(), 1);
    OpenSoundOutput();
    const std::string mode = SoundOutputMode();
    if (mode != "device") {
        CloseSoundOutput();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        GTEST_SKIP() << "SDL's disk driver is not available";
    }
    const int sound = CreateSoundFromMemory(ogg.data(), ogg.size(), false);
    ASSERT_GE(sound, 1);
    PlaySound(sound, false, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int position = GetSoundPositionMs(sound);
    CloseSoundOutput();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string bytes = ReadFileText(folder.file("out.raw"));
    double sum = 0;
    size_t count = 0;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8, ++count) {
        float left;
        std::memcpy(&left, bytes.data() + at, 4);
        sum += left * left;
    }
    ASSERT_GT(count, 48000u);
    EXPECT_NEAR(std::sqrt(sum / count), 0.5 / std::sqrt(2.0), 0.1);  // the second and a half all sounded
    EXPECT_GT(position, 1000);
}

}  // namespace
