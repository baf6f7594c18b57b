// A reset of the sound manager alone (the "INITIALIZE" file name, test play's F11 reload) keeps
// the BGM's volume item: a map that keeps its music then stores the volume the music played at
// as the saved BGM volume, in the real player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/database_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"

namespace {

// System value 95: the saved volume of the current BGM.
constexpr int32_t kSavedBgmVolume = kSystemValue + 95;
constexpr int kPlayedVolume = 60;

// The BGM by file name at kPlayedVolume.
EventCommand PlayBgmAtVolume(const std::string& file) {
    EventCommand command = PlayBgmFile(file);
    command.args[5] = kPlayedVolume;
    return command;
}

// A game of two maps whose BGM type has the fields a BGM played by file name keeps its volume in.
GameDescription VolumeGame(const std::vector<EventCommand>& commands) {
    // Two maps that keep the music that plays (BGM setting -2).
    ResultWorld world = OneMapWorld(20, 15);
    world.maps.push_back(world.maps[0]);
    world.maps[1].first.fileName = "MapData/Second.mps";
    GameDescription game = ResultGame(commands, "\\v[1]", world);
    AddBgmTypeForFileNames(game);
    return game;
}

struct SoundResetCase {
    const char* what;
    bool testPlay;
    // Run once (variable 5 marks it: the F11 reload keeps the variables and starts the event again).
    std::vector<EventCommand> once;
};

TEST(SoundResetVolumeGame, AMapThatKeepsItsMusicStoresTheVolumeFromBeforeTheReset) {
    // clang-format off
    const std::vector<SoundResetCase> cases = {
        {"INITIALIZE, then another map entered", false,
         {PlayBgmFile("INITIALIZE"), Code(kCodeTransferCharacter, {-1, 0, 0, 1}), Wait(3)}},
        // The reload enters the map again itself.
        {"F11 reload in test play", true, {Code(kCodeSimulateKeyInput, {1 << 28, kF11 + 100}), Wait(3)}},
    };
    // clang-format on
    for (const SoundResetCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder game;
        std::vector<EventCommand> once = {CalculateVariable(5, NumberVariable(5), kAdd, 1), PlayBgmAtVolume("tone.wav"),
                                          Wait(2)};
        Append(once, c.once);
        std::vector<EventCommand> commands = If(5, 0, kEqual, 0, once);
        commands.push_back(CalculateVariable(1, kSavedBgmVolume, kAdd, 0));
        ASSERT_TRUE(WriteGame(game.path().string(), VolumeGame(commands)));
        WriteBytesToFile(game.file("Data/tone.wav"), WavBytes(SineTone(440, 48000, 4800, 0.3), 48000, 1));
        PlayerOptions options;
        options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
        if (c.testPlay) options.tokens = {"Test_Of_Main"};
        const PlayerRun run = RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(ReadResult(game.path()), std::to_string(kPlayedVolume)) << run.standardError;
    }
}

}  // namespace
