#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "core/core_state.h"
#include "core/input_replay.h"
#include "data/data_state.h"
#include "data/database_loading.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/world_state.h"
#include "screen/game_picture.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "sound/sound_state.h"
#include "save/save_state.h"
#include "game/game_loop.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/temp_folder.h"

namespace {

// A mark in each layer's record (lowest first) that a fresh record does not carry.
struct LayerMark {
    const char* layer;
    void (*set)();
    bool (*fresh)();
};

enum Layer { kCore, kData, kInterpreter, kWorld, kSound, kScreen, kSave, kLayerCount };

// clang-format off
const std::array<LayerMark, kLayerCount> kMarks = {{
    {"core", [] { g_CoreState.systemState.elapsedFrames = 77; }, [] { return g_CoreState.systemState.elapsedFrames == 0; }},
    {"data", [] { g_DataState.databaseOutOfRangeFlag = 1; }, [] { return g_DataState.databaseOutOfRangeFlag == 0; }},
    {"interpreter", [] { g_InterpreterState.variables.mapIdOverride = 5; }, [] { return g_InterpreterState.variables.mapIdOverride == -1; }},
    {"world", [] { g_WorldState.currentMap.mapId = 12; }, [] { return g_WorldState.currentMap.mapId == CurrentMap().mapId; }},
    {"sound", [] { g_SoundState.soundManager.bgm.pitch = 55; }, [] { return g_SoundState.soundManager.bgm.pitch == 100; }},
    {"screen", [] { g_ScreenState.pictureList.pictures.resize(1); }, [] { return g_ScreenState.pictureList.pictures.empty(); }},
    {"save", [] { g_SaveState.saveManager.lastFileName = "x"; }, [] { return g_SaveState.saveManager.lastFileName.empty(); }},
}};
// clang-format on

// A layer's reset renews its own record after the records its reset reads, and leaves the
// others: a test of a layer starts fresh without losing what another layer's fixture set up.
TEST(LayerReset, RenewsItsLayerAfterTheLayersItReads) {
    struct Case {
        void (*reset)();
        std::array<bool, kLayerCount> renewed;  // by Layer
    };
    // clang-format off
    const Case cases[] = {
        //                           core   data   interp world  sound  screen save
        {ResetThroughCore,        {{true,  false, false, false, false, false, false}}},
        {ResetThroughData,        {{false, true,  false, false, false, false, false}}},
        {ResetThroughInterpreter, {{true,  true,  true,  false, false, false, false}}},
        {ResetThroughWorld,       {{true,  false, false, true,  false, false, false}}},
        {ResetThroughSound,       {{true,  true,  false, false, true,  false, false}}},
        {ResetThroughScreen,      {{false, false, false, false, false, true,  false}}},
        {ResetThroughSave,        {{false, false, false, false, false, false, true}}},
        {ResetEveryLayer,         {{true,  true,  true,  true,  true,  true,  true}}},
    };
    // clang-format on
    for (size_t c = 0; c < std::size(cases); ++c) {
        for (const LayerMark& mark : kMarks) mark.set();
        cases[c].reset();
        for (size_t i = 0; i < kMarks.size(); ++i) {
            EXPECT_EQ(kMarks[i].fresh(), cases[c].renewed[i]) << kMarks[i].layer << " after reset case " << c;
        }
    }
    ResetEveryLayer();
}

// The live record against one that `build` makes fresh in its place (so that links into the
// global records agree), given what the reset keeps of the live one; the live record is put back.
template <class Record, class Build>
void ExpectFreshRecord(Record& global, const char* layer, Build build) {
    Record live = std::move(global);
    build(live);
    EXPECT_TRUE(live == global) << "the " << layer << " record after a reset differs from a fresh one";
    global = std::move(live);
}

// Every record after a reset of the game equals a fresh one whole, but for what the reset keeps
// on purpose: a member a reset forgets shows here.
TEST(LayerReset, LeavesEveryRecordFreshButForWhatItKeeps) {
    TempFolder folder;
    GameDescription game = ResultGame({SetVariable(1, 7), SetStringVariable(1, "seven"),
                                       WriteSaveData(NumberVariable(1), 1, NumberVariable(2))},
                                      "");
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    InProcessGame run(folder.path(), 64, 48);
    ASSERT_TRUE(run.Start());
    run.DrawnFrames(3);
    // What the game's frames leave untouched.
    for (const LayerMark& mark : kMarks) mark.set();
    PictureShowArgs text;
    text.source = "words";
    ShowPictureRange3(2, 3, text);
    g_SoundState.seFileHandles["se.wav"] = 9;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(NumberVariable(1)), 7);

    ResetGameObjects();

    // The replay is a new recording; the world's fresh characters ask for their graphics.
    ExpectFreshRecord(g_CoreState, "core", [](const CoreState&) {
        g_CoreState = CoreState{.inputReplay = InputReplay()};
        g_CoreState.runtime.eventGraphicsReload = 1;
    });
    // The databases and common events are kept: the reset's reloads read them again.
    ExpectFreshRecord(g_DataState, "data", [](const DataState& live) {
        g_DataState = DataState{.userDatabase = live.userDatabase,
                                .systemDatabase = live.systemDatabase,
                                .commonEvents = live.commonEvents,
                                .commonEventNameIndex = live.commonEventNameIndex,
                                .appendedCommonEventFiles = live.appendedCommonEventFiles};
        ConnectDatabases();
    });
    ExpectFreshRecord(g_InterpreterState, "interpreter", [](const InterpreterState&) {
        g_InterpreterState = InterpreterState{.variables = Game_Variables()};
    });
    ExpectFreshRecord(g_WorldState, "world", [](const WorldState&) { g_WorldState = WorldState(); });
    ExpectFreshRecord(g_SoundState, "sound", [](const SoundState&) {
        g_SoundState = SoundState();
        g_SoundState.soundManager.ResizeTables();
    });
    ExpectFreshRecord(g_ScreenState, "screen", [](const ScreenState&) { g_ScreenState = ScreenState(); });
    ExpectFreshRecord(g_SaveState, "save", [](const SaveState&) { g_SaveState = SaveState(); });
}

}  // namespace
