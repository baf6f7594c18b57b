#include <gtest/gtest.h>

#include <array>

#include "core/core_state.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "save/save_state.h"
#include "screen/screen_state.h"
#include "sound/sound_state.h"
#include "world/world_state.h"

namespace {

// A mark in each layer's record (lowest first) that a fresh record does not carry.
struct LayerMark {
    const char* layer;
    void (*set)();
    bool (*fresh)();
};

// clang-format off
const std::array<LayerMark, 7> kMarks = {{
    {"core", [] { g_CoreState.systemState.elapsedFrames = 77; }, [] { return g_CoreState.systemState.elapsedFrames == 0; }},
    {"data", [] { g_DataState.databaseOutOfRangeFlag = 1; }, [] { return g_DataState.databaseOutOfRangeFlag == 0; }},
    {"interpreter", [] { g_InterpreterState.variables.mapIdOverride = 5; }, [] { return g_InterpreterState.variables.mapIdOverride == -1; }},
    {"world", [] { g_WorldState.currentMap.mapId = 12; }, [] { return g_WorldState.currentMap.mapId == CurrentMap().mapId; }},
    {"sound", [] { g_SoundState.soundManager.bgm.pitch = 55; }, [] { return g_SoundState.soundManager.bgm.pitch == 100; }},
    {"screen", [] { g_ScreenState.pictureList.pictures.resize(1); }, [] { return g_ScreenState.pictureList.pictures.empty(); }},
    {"save", [] { g_SaveState.saveLoadRequest.emplace(); }, [] { return !g_SaveState.saveLoadRequest.has_value(); }},
}};
// clang-format on

// A layer's reset renews its own record and every record below it, and leaves those above: a
// test of a layer starts fresh without losing what a higher layer's fixture set up.
TEST(LayerReset, RenewsItsLayerAndTheLayersBelowOnly) {
    struct Case {
        void (*reset)();
        size_t renewed;  // the layers kMarks[0 .. renewed - 1]
    };
    for (const Case& c : {Case{ResetThroughCore, 1}, Case{ResetThroughData, 2}, Case{ResetThroughInterpreter, 3},
                          Case{ResetThroughWorld, 4}, Case{ResetThroughSound, 5}, Case{ResetThroughScreen, 6},
                          Case{ResetThroughSave, 7}}) {
        for (const LayerMark& mark : kMarks) mark.set();
        c.reset();
        for (size_t i = 0; i < kMarks.size(); ++i) {
            EXPECT_EQ(kMarks[i].fresh(), i < c.renewed)
                << kMarks[i].layer << " after the reset of " << c.renewed << " layers";
        }
    }
    ResetThroughSave();
}

}  // namespace
