// The choice window's own sounds in whole games run by the real player with the sound captured: a
// choice whose sound rows name nothing leaves the effect already playing alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/support/game_fixture.h"

namespace {

struct ChoiceKeys {
    const char* name;
    int32_t soundRow;  // written into system values 17-19; -1 leaves their default
    int32_t lastKey;   // after a cursor move
    const char* branch;
};

// Hums for three seconds, then shows the choice 2 a / 3 b (cancel: 4) answered by the watcher's keys.
GameDescription ChoiceGame(const ChoiceKeys& keys) {
    std::vector<EventCommand> main;
    if (keys.soundRow >= 0) {
        for (int value = 17; value <= 19; ++value)
            main.push_back(MakeCommand({kCodeVariableOperation, kSystemValue + value, keys.soundRow, 0, 0}));
    }
    Append(main,
           {MakeCommand({kCodeSound, (2 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {"SE/hum.wav"}),
            Code(kCodeChoices, {2 | (4 << 4)}, 0, {"a", "b"}), Code(kCodeCase, {2}), Indented(SetVariable(3, 2), 1),
            Code(kCodeCase, {3}), Indented(SetVariable(3, 3), 1), Code(kCodeCase, {4}), Indented(SetVariable(3, 4), 1),
            Code(kCodeBranchEnd), MakeCommand({kCodeWait, 20})});
    GameDescription game = ResultGame(main, "\\v[3]");
    // SE rows: row 0 names no file, the ten after it are the rows of sounds played by file name.
    std::vector<DatabaseRowDesc> rows(11, DatabaseRowDesc{"", {std::string(), 100, 100}});
    const DatabaseFiles se = DescribeDatabase({DatabaseTypeDesc{"SE", {{"file", true}, {"volume"}, {"pitch"}}, rows}});
    game.databases[2].types[3] = se.types[0];
    game.databases[2].typeDefs[3] = se.typeDefs[0];
    std::vector<EventCommand> watcher = {CalculateVariable(10, NumberVariable(10), kAdd, 1)};
    Append(watcher, If(10, 20, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDown})}));
    Append(watcher, If(10, 26, kEqual, 0, {Code(kCodeSimulateKeyInput, {keys.lastKey})}));
    game.commonEvents.push_back(KeyWatcher(watcher));
    return game;
}

TEST(ChoiceSoundGame, KeysOfAChoiceWithoutSoundsLeaveAPlayingEffectPlaying) {
    const ChoiceKeys cases[] = {
        {"default rows, decide", -1, kDecide, "3"},
        {"a row without a file, cancel", 0, kCancel, "4"},
    };
    for (const ChoiceKeys& keys : cases) {
        SCOPED_TRACE(keys.name);
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), ChoiceGame(keys)));
        WriteBytesToFile(game.file("Data/SE/hum.wav"), WavBytes(SineTone(440, 48000, 48000 * 3, 0.4), 48000, 1));
        PlayerOptions options;
        options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
        const PlayerRun run = RunPlayer(game.path(), options);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(ReadResult(game.path()), keys.branch);
        EXPECT_EQ(ReadFileText(game.file("Game_ErrorLog.txt")), "");

        // The hum sounds from its first frame to the end of the game, through both keys.
        const std::vector<int> out = CapturedLeft(game.file("capture.wav"));
        size_t start = 0;
        while (start + kSamplesPerFrame <= out.size() && Rms(out, start, kSamplesPerFrame) < 1000)
            start += kSamplesPerFrame;
        const size_t frames = (out.size() - start) / kSamplesPerFrame;
        ASSERT_GE(frames, 40u) << "no hum heard";
        for (size_t f = 0; f + 1 < frames; ++f)
            ASSERT_GT(Rms(out, start + f * kSamplesPerFrame, kSamplesPerFrame), 1000)
                << "frame " << f << " of " << frames;
    }
}

}  // namespace
