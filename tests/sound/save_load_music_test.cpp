// The BGM of a save plays again after the save is loaded, whatever played or stopped between:
// whole games run by the real player with the sound captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"

namespace {

struct Between {
    const char* name;
    std::vector<EventCommand> commands;  // after the save, before the load
    double hertz;                        // heard there; 0 for silence
};

// The autorun event plays the first BGM, saves, runs `between`, then loads; the phase lives in a
// save of its own, since the load starts the event again from its top.
GameDescription MusicGame(const std::vector<EventCommand>& between) {
    std::vector<EventCommand> first = {WriteSaveData(1, 9, NumberVariable(1)), PlayBgmFile("BGM/first.wav"), Wait(40),
                                       Code(kCodeSaveLoad, {0, 1})};
    first.insert(first.end(), between.begin(), between.end());
    first.push_back(Wait(40));
    first.push_back(Code(kCodeSaveLoad, {1, 1}));
    std::vector<EventCommand> commands = {ReadSaveData(NumberVariable(1), 9, NumberVariable(1))};
    Append(commands, If(1, 0, kEqual, 0, first));
    commands.push_back(Wait(60));
    GameDescription game = ResultGame(commands, "done");
    // A save without a variable database cannot be loaded.
    game.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
    AddBgmTypeForFileNames(game);
    return game;
}

TEST(SaveLoadMusic, TheSavedBgmPlaysAgainAfterTheLoad) {
    const std::vector<Between> cases = {
        {"another BGM", {PlayBgmFile("BGM/second.wav")}, 1500},
        {"BGM stopped", {StopBgm()}, 0},
    };
    for (const Between& between : cases) {
        SCOPED_TRACE(between.name);
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), MusicGame(between.commands)));
        WriteBytesToFile(game.file("Data/BGM/first.wav"), WavBytes(SineTone(500, 48000, 48000 * 5, 0.4), 48000, 1));
        WriteBytesToFile(game.file("Data/BGM/second.wav"), WavBytes(SineTone(1500, 48000, 48000 * 5, 0.4), 48000, 1));
        PlayerOptions options;
        options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
        const PlayerRun result = RunPlayer(game.path(), options);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        ASSERT_EQ(ReadResult(game.path()), "done");
        EXPECT_EQ(ReadFileText(game.file("Game_ErrorLog.txt")), "");

        // The first BGM, then what came between, then the first again to the end.
        const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
        size_t start = 0;
        while (start + kSamplesPerFrame <= out.size() && Rms(out, start, kSamplesPerFrame) < 1000)
            start += kSamplesPerFrame;
        ASSERT_GE(out.size(), start + 120 * kSamplesPerFrame) << "no BGM heard";
        EXPECT_NEAR(MeasuredHertz(out, start + 5 * kSamplesPerFrame, 20 * kSamplesPerFrame), 500, 5);
        const size_t middle = start + 55 * kSamplesPerFrame;
        if (between.hertz == 0) {
            EXPECT_EQ(Rms(out, middle, 20 * kSamplesPerFrame), 0);
        } else {
            EXPECT_NEAR(MeasuredHertz(out, middle, 20 * kSamplesPerFrame), between.hertz, 5);
        }
        const size_t end = out.size() - 20 * kSamplesPerFrame;
        EXPECT_GT(Rms(out, end, 20 * kSamplesPerFrame), 1000);
        EXPECT_NEAR(MeasuredHertz(out, end, 20 * kSamplesPerFrame), 500, 5);
    }
}

}  // namespace
