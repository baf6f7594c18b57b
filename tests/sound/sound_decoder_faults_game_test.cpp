// Whole games whose sounds plant a fault in the sound decoder process (the tests' leave given in
// the player's environment): the sound gets the report of a file that cannot be read, and the game
// and its other sounds go on; a close while the decoder spins in a sound is answered at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "decode/decoder_protocol.h"

namespace {

namespace fs = std::filesystem;

void WriteFault(const fs::path& file, const std::string& fault) { WriteFileText(file, kTestFaultPrefix + fault); }

PlayerOptions WithTestFaults() {
    PlayerOptions options;
    options.environment = {{kDecoderTestFaultsVariable, "1"}};
    options.timeoutSeconds = 600;  // a guard against a hang only, far above a busy machine's need
    return options;
}

// Music and effects whose decoder crashes or spins past a block's budget are each reported by
// name; the music playing meanwhile, the sounds after them and the game go on.
TEST(SoundDecoderFaultsGame, ASoundWhoseDecoderFailsIsRefusedAndTheGameGoesOn) {
    TempFolder folder;
    const std::vector<EventCommand> c = {PlayFile(0, "BGM/song.ogg"),
                                         Wait(10),
                                         PlayFile(2, "SE/crash.ogg"),
                                         PlayFile(0, "BGM/crash.ogg"),
                                         PlayFile(2, "SE/spin.ogg"),
                                         PlayFile(2, "SE/plain.ogg"),
                                         Wait(10)};
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(c, "done")));
    const fs::path data = folder.path() / "Data";
    fs::create_directories(data / "BGM");
    fs::create_directories(data / "SE");
    WriteBytesToFile((data / "BGM" / "song.ogg").string(),
                     OggVorbisBytes(SineTone(440, 48000, 48000 * 30, 0.3, 2), 48000, 2, {}, 0.1f));
    WriteBytesToFile((data / "SE" / "plain.ogg").string(),
                     OggVorbisBytes(SineTone(880, 48000, 4800, 0.3, 1), 48000, 1, {}));
    WriteFault(data / "SE" / "crash.ogg", "crash");
    WriteFault(data / "BGM" / "crash.ogg", "crash");
    WriteFault(data / "SE" / "spin.ogg", "spin");
    const PlayerRun run = RunPlayer(folder.path(), WithTestFaults());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    EXPECT_EQ(ReadResult(folder.path()), "done");
    const std::string errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    for (const char* file : {"SE/crash.ogg", "BGM/crash.ogg", "SE/spin.ogg"}) {
        EXPECT_NE(errors.find(std::string(file) + ": its samples do not decode: the file is damaged"),
                  std::string::npos)
            << file << "\n"
            << errors;
    }
    EXPECT_EQ(errors.find("plain.ogg"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("song.ogg"), std::string::npos) << errors;
}

// SIGTERM while the sound decoder spins in an effect: the player ends the decoder and closes. The
// spinning decoder's processor time counts in the player's once the player reaps it, so a close
// that waited for the block's budget would show as seconds here.
TEST(SoundDecoderFaultsGame, TheCloseIsAnsweredWhileTheSoundDecoderSpins) {
    TempFolder folder;
    const std::vector<EventCommand> c = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt"),
                                         PlayFile(2, "SE/spin.ogg"), Wait(100000)};
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(c, "unreached")));
    fs::create_directories(folder.path() / "Data" / "SE");
    WriteFault(folder.path() / "Data" / "SE" / "spin.ogg", "spin");
    // Closed a while after the game reached the sound, so that the decoder is spinning then.
    const double afterClose = CloseWhenBusy(folder.path(), WithTestFaults(), std::chrono::milliseconds(300));
    RecordProperty("cpuSecondsAfterClose", std::to_string(afterClose));
    EXPECT_LT(afterClose, 2.0);
}

}  // namespace
