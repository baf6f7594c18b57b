/*
 * Owns the drawables of the map world and the two text windows, and drives the game pass by pass.
 * Construction builds sprites from the player, followers and events in g_WorldState and publishes
 * the windows and scrolling layers through global pointers, which the destructor takes back.
 * RunFrameLoop then repeats waiting, presenting, input, the frame itself and sound until the
 * window closes or the shared runtime request changes state. The sprites refer to world objects by
 * address, so code that replaces those objects has to call RebuildSprites.
 */
#include "game/game_scene.h"

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/route_sound.h"
#include "world/world_state.h"
#include "sound/map_music_play.h"
#include "sound/midi_synth.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "devtools/function_keys.h"
#include "devtools/map_reload.h"

namespace {
// The scene whose sprites follow the map events that a test-play reload rebuilds.
GameScene* ReloadedScene = nullptr;
}  // namespace

// g_TileSize and g_WorldState are read during construction, so both must be set up before a scene
// is made.
GameScene::GameScene() : clock(PlatformPacingClock()) {
    InitMembers();
    // A route's sound code plays a system-database sound effect.
    g_RouteSoundPort = [](int32_t index) { g_SoundState.soundManager.Play(2, index, 1, 0, -1); };
    g_MapMusicPort = PlayMapMusic;
    ReloadedScene = this;
    // Captures nothing and goes through ReloadedScene, so a reload after the scene is gone does
    // nothing instead of reaching a dead object.
    g_MapReloadPorts.rebuildSprites = [] {
        if (ReloadedScene) ReloadedScene->RebuildSprites();
    };
    messageWindow_.LoadWaitCursor();
    choiceWindow_.LoadImages();
    pacing.speedCredit = g_CoreState.systemState.gameSpeedFactor;
    pacing.framePeriod = pacing.basePeriod = 16;
    pacing.threePeriods = 49;
    for (int& d : pacing.durations) d = 16;
    pacing.lastFrameStartCounter = 0;
    pacing.presentPending = false;
    g_MessageWindow = &messageWindow_;
    g_ChoiceWindow = &choiceWindow_;
}

// A global pointer is cleared only while it still names this scene or its member, so one that
// another scene has published since is kept.
GameScene::~GameScene() {
    if (ReloadedScene == this) ReloadedScene = nullptr;
    if (g_MessageWindow == &messageWindow_) g_MessageWindow = nullptr;
    if (g_ChoiceWindow == &choiceWindow_) g_ChoiceWindow = nullptr;
    if (g_CoreState.runtime.layers.panorama == &panoramaLayer_) g_CoreState.runtime.layers.panorama = nullptr;
    if (g_CoreState.runtime.layers.fog == &fogLayer_) g_CoreState.runtime.layers.fog = nullptr;
    DestroyMapMembers();
}

void GameScene::InitMembers() {
    playerSprite_ = CharacterSprite();
    followerSprites_.clear();
    tileRenderer_ = MapTileRenderer();
    panoramaLayer_ = ScrollingLayer();
    fogLayer_ = ScrollingLayer();
    eventSprites_.clear();
    drawOrderRows_ = DrawOrderRows();
    // The fresh DrawOrderRows above knows nothing of the game's tile size, so this has to follow
    // the reset.
    drawOrderRows_.SetTileSize(g_TileSize);
    RebuildSprites();
}

// Leaves both layers and the global pointers to them in place; the player sprite stays unbound
// until RebuildSprites runs.
void GameScene::DestroyMapMembers() {
    eventSprites_.clear();
    tileRenderer_ = MapTileRenderer();
    followerSprites_.clear();
    playerSprite_ = CharacterSprite();
}

void GameScene::RebuildSprites() {
    playerSprite_ = CharacterSprite(&g_WorldState.player);
    playerSprite_.Update();
    g_WorldState.player.spriteRefresh = 1;
    followerSprites_.resize(kFollowerCount);
    for (int i = 0; i < kFollowerCount; ++i) {
        // There is a sprite for every slot up to kFollowerCount. With two followers, slots 2 and
        // up get an unbound sprite, so none stays tied to a follower who has left.
        if (i >= static_cast<int>(g_WorldState.player.followers.size())) {
            followerSprites_[i] = CharacterSprite();
            continue;
        }
        followerSprites_[i] = CharacterSprite(&g_WorldState.player.followers[i]);
        followerSprites_[i].Update();
        g_WorldState.player.followers[i].spriteRefresh = 1;
    }
    eventSprites_.clear();
    eventSprites_.reserve(g_WorldState.currentMap.events.size());
    for (Game_Event& event : g_WorldState.currentMap.events) eventSprites_.emplace_back(&event);
    for (CharacterSprite& sprite : eventSprites_) sprite.Update();
    tileRenderer_ = MapTileRenderer();
    panoramaLayer_ = ScrollingLayer();
    fogLayer_ = ScrollingLayer();
    // Rebuilding assigns the layers in place, so their addresses stay the same; storing them
    // matters the first time and after another scene has published its own.
    g_CoreState.runtime.layers.panorama = &panoramaLayer_;
    g_CoreState.runtime.layers.fog = &fogLayer_;
}

void GameScene::ReloadWindowImages() {
    messageWindow_.LoadWaitCursor();
    choiceWindow_.LoadImages();
}

// A closed window or a quit returns at once, with the text windows left as they are. A stopped
// replay or another change of state clears both windows first, so no old text is carried over.
void GameScene::RunFrameLoop() {
    pacing.speedCredit = 0.0f;
    pacing.lastFrameStart = clock.milliseconds();
    RebuildSprites();
    pacing.Begin(g_UpdateDivider, pacing.lastFrameStart);
    // A pad whose hat already points somewhere at the start is not trusted for directions.
    clock.messageStep();
    // Set before the pad is read and withdrawn only after a successful read, so without a pad the
    // flag stays 1.
    g_CoreState.inputState.hatTrusted = 1;
    clock.messageStep();
    PadState pad;
    if (GetPadState(0, pad) && pad.hats[0] != -1) g_CoreState.inputState.hatTrusted = 0;

    for (;;) {
        if (clock.messageStep() != 0) return;
        pacing.Pace(g_CoreState.systemState.gameSpeedFactor, g_CoreState.systemState.measuredFrameRate,
                    g_CoreState.runtime.timing.waitDebt, clock);
        // The frame drawn in the previous pass becomes visible now, after the wait.
        if (pacing.presentPending) PresentScreen();
        UpdateInput();
        // The stop is requested at the end of an earlier pass and carried out here, before Frame,
        // so no further frame runs on replayed input. Both flags are cleared together so that the
        // next replay does not stop at once.
        if (g_ReplayPlaying != 0 && g_ReplayStopRequested != 0) {
            g_ReplayPlaying = 0;
            g_ReplayStopRequested = 0;
            g_CoreState.runtime.request.ResetGame();
            messageWindow_.Clear();
            choiceWindow_.Clear();
            return;
        }
        // Shifts from the oldest slot down; counting upward would copy slot 0 into all the others.
        // Times 50, 40, 30, 20, 10 become 50, 50, 40, 30, 20, and then the new time replaces slot
        // 0.
        for (int i = 4; i > 0; --i) g_CoreState.runtime.timing.history[i] = g_CoreState.runtime.timing.history[i - 1];
        g_CoreState.runtime.timing.history[0] = clock.microseconds();
        Frame();
        AdvanceSoundFrame();
        if (g_CoreState.runtime.request.Quitting()) return;
        HandleFunctionKeys();
        // Every pass counts: the measured rate is the update rate that chooses the pacing mode.
        CountFrameRate(true, clock.milliseconds());
        // Tested after both Frame and HandleFunctionKeys, so a state change made by either ends
        // the loop in this same pass.
        if (!g_CoreState.runtime.request.Running()) {
            messageWindow_.Clear();
            choiceWindow_.Clear();
            CreateMidiPlayer();
            MidiStop(0);
            g_SoundState.soundManager.StopSE(0);
            g_SoundState.soundManager.FreeUnused(1);
            return;
        }
        bool replaying = g_ReplayPlaying != 0;
        // Takes effect in the next pass's wait. It is derived from basePeriod, not from the last
        // framePeriod, so changes do not build up from pass to pass.
        pacing.framePeriod = NextFramePeriod(pacing.basePeriod, replaying, g_CoreState.inputState.decideHeld != 0,
                                             g_CoreState.inputState.subHeld != 0);
        if (replaying && g_CoreState.inputState.cancelHeld != 0) g_ReplayStopRequested = 1;
    }
}
