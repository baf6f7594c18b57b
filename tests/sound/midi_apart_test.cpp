// The synthesiser in its decoder process: a font FluidSynth refuses, after its other loaders tried
// the name (the filter answers "not found"), costs that font and not the decoder; a decoder that
// dies costs the font it held, the music goes silent, and the next font plays in a new decoder.
#include "platform/midi_apart.h"

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_fonts.h"

namespace {

class MidiApart : public SoundCaptureTest {
protected:
    void SetUp() override {
        SoundCaptureTest::SetUp();
        if (PinnedSoundFont().empty()) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
        ASSERT_TRUE(StartMidiSynth(PinnedSoundFont()));
        SetMidiLevel(-12);
        SetMidiTempo(1.0f);
        MidiTrack track;
        track.events = {MidiProgram(0, 0, 19), MidiNoteOn(0, 0, 60, 110), MidiNoteOff(96000, 0, 60)};
        const std::vector<uint8_t> song = MidiFileBytes(480, {track});
        ASSERT_TRUE(AddMidiSong(31, song.data(), song.size()));
    }
    double Level(int frames) {
        const std::vector<int> out = RunFrames(frames);
        return Rms(out, out.size() - 800, 800);
    }
};

TEST_F(MidiApart, AFontFluidSynthRefusesLeavesTheDecoderStanding) {
    const int decoder = MidiDecoderProcessForTests();
    ASSERT_GT(decoder, 0);
    TempFolder folder;
    std::vector<uint8_t> broken = {'R', 'I', 'F', 'F', 0, 1, 0, 0, 's', 'f', 'b', 'k'};
    broken.resize(256, 0x5A);
    WriteBytesToFile(folder.file("Broken.sf2"), broken);
    const int fd = ::open(folder.file("Broken.sf2").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string why;
    const MidiApartAnswer answer = LoadSoundFontApart(fd, "Broken.sf2", {48000, 256, 2.0f}, why);
    ::close(fd);
    EXPECT_EQ(answer, MidiApartAnswer::Refused) << why;
    EXPECT_EQ(why, "not a sound font FluidSynth reads");
    EXPECT_EQ(MidiDecoderProcessForTests(), decoder);
    // Its synthesiser went with the refusal: the player's font is loaded again for the tests after.
    const int font = ::open(PinnedSoundFont().c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(LoadSoundFontApart(font, PinnedSoundFont(), {48000, 256, 2.0f}, why), MidiApartAnswer::Done) << why;
    ::close(font);
    EXPECT_EQ(MidiDecoderProcessForTests(), decoder);
    PlayMidiSong(31, 0, 0);
    EXPECT_GT(Level(20), 300);
}

TEST_F(MidiApart, ADecoderThatDiesCostsItsFontAndTheNextPlaysInANewOne) {
    PlayMidiSong(31, 0, 0);
    EXPECT_GT(Level(20), 300);
    const int decoder = MidiDecoderProcessForTests();
    ASSERT_GT(decoder, 0);
    ASSERT_EQ(kill(decoder, SIGKILL), 0);
    EXPECT_LT(Level(20), 1) << "the music goes silent";
    EXPECT_FALSE(IsMidiSynthReady());
    PlayMidiSong(31, 0, 0);
    EXPECT_LT(Level(5), 1) << "no font is left to try";

    SetMidiSoundFonts({PinnedSoundFont()});
    PlayMidiSong(31, 0, 0);
    EXPECT_GT(Level(20), 300);
    EXPECT_GT(MidiDecoderProcessForTests(), 0);
    EXPECT_NE(MidiDecoderProcessForTests(), decoder);
}

}  // namespace
