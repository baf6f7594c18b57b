// A sound font loads on the thread that asks for it. FluidSynth loads the samples, and walks each
// one's loop, in an OpenMP pool as wide as the machine, whose threads then stayed: a costly font
// held every core for as long as its load lasted.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "tests/sound/sound_fonts.h"
#include "decode/sound_font_loader.h"

namespace {

int ProcessThreads() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.exists();
    return count;
}

TEST(SoundFontLoad, RunsOnTheCallingThreadAlone) {
    if (PinnedSoundFont().empty()) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    const int before = ProcessThreads();
    int during = 0;
    int id = FLUID_FAILED;
    // A thread of its own: a pool is kept by the thread that made it, and ends with it.
    std::thread loading([&] {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = new_fluid_synth(settings);
        fluid_synth_add_sfloader(synth, NewDescriptorSoundFontLoader(settings));
        const int font = ::open(PinnedSoundFont().c_str(), O_RDONLY | O_CLOEXEC);
        id = LoadSoundFontFrom(synth, font, PinnedSoundFont());
        during = ProcessThreads();
        ::close(font);
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    });
    loading.join();
    EXPECT_NE(id, FLUID_FAILED);
    EXPECT_LE(during, before + 1) << "threads beside the one that loaded the font";
}

}  // namespace
