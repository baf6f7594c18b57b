// One frame's update half: the map transfer, the state applied after a load, the update pass of
// the map world, the interpreters, the windows, the pictures and the sound.
#include <algorithm>

#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/screen_effects.h"
#include "world/world_state.h"
#include "screen/icon_table.h"
#include "screen/picture_list.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "devtools/debug_window.h"
#include "net/download.h"
#include "save/pending_save_writes.h"
#include "game/game_main.h"
#include "game/game_scene.h"
#include "game/save_load_request.h"
#include "game/screen_mode.h"

namespace {

constexpr int kResumeFadeFrames = 20;

// A BGM or BGS played by file name is put back into the first spare row of its type.
int RestoreSoundByName(int kind, int current, const std::string& fileName, const int32_t* playValues) {
    // Rows from this one on are the spare ones, filled at run time rather than by the database's
    // author.
    int start = g_CoreState.runtime.spareSound.start[kind];
    // An ordinary row, or a negative value other than -3, needs no restoring and goes back
    // unchanged. -3 and the spare rows go on to the file name.
    if (current != -3 && current < start) return current;
    if (fileName.empty()) return -1;
    int row = start;
    // Kind 0 uses database type 1 and kind 1 type 2; the name goes to field 0 and the three play
    // values to fields 1 to 3.
    int type = kind + 1;
    g_DataState.systemDatabase.WriteString(type, row, 0, fileName);
    for (int i = 0; i < 3; ++i) g_DataState.systemDatabase.WriteNumber(type, row, i + 1, playValues[i]);
    // The spare row plays the handle the file now has (a MIDI file has none: its row is flagged).
    const int handle = g_SoundState.soundManager.LoadSoundFile(kind, row, fileName);
    if (handle != 0) g_SoundState.soundManager.handleByIndex[kind][row] = handle;
    // The restored row counts as used in the ring of spare rows.
    ++g_CoreState.runtime.spareSound.ringPosition[kind];
    return row;
}

}  // namespace

// Runs one frame in a fixed order: first map, loaded state, update pass, save or load, screen
// mode, then the draw pass if this frame is to be drawn. It leaves early when the update stopped
// or a load replaced the state, so a half-updated frame is not drawn.
void GameScene::Frame() {
    // The start of a game sets the map to -1 and leaves a transfer request, so the first map is
    // loaded before anything updates.
    if (g_WorldState.currentMap.mapId == -1) {
        ProcessMapTransfer();
        if (g_CoreState.runtime.request.Quitting()) return;
    }
    if (g_CoreState.runtime.reloadMark) ApplyLoadedState();
    // Counts from 0 to 9999999 and then starts again at 0.
    g_CoreState.systemState.elapsedFrames = (g_CoreState.systemState.elapsedFrames + 1) % 10000000;
    if (g_CoreState.runtime.tileChangedFlag != 0) {
        g_CoreState.runtime.tileChangedFlag = 0;
        tileRenderer_.RefreshTileFlags();
        if (g_CoreState.systemState.ImageChipMode == 1) tileRenderer_.LoadTileset();
    }
    // Both results are kept and the requests below carried out before either is tested, because a
    // stopped update pass must not hold back a load or a screen mode change.
    const bool updated = UpdatePass();
    const bool loaded = CarryOutSaveLoadRequest(*this);
    CarryOutScreenModeRequest();
    if (!updated || loaded) return;
    FlushPendingSaveWrites();
    // Until here the entry holds a start time; the subtraction turns it into the time the update
    // half took.
    g_CoreState.runtime.timing.history[0] = clock.microseconds() - g_CoreState.runtime.timing.history[0];
    // The renderer works in whole pixels, the map's view in quarter pixels.
    tileRenderer_.rendererViewX = g_WorldState.currentMap.viewX / 4;
    tileRenderer_.rendererViewY = g_WorldState.currentMap.viewY / 4;
    if (g_CoreState.runtime.eventGraphicsReload != 0) {
        for (CharacterSprite& sprite : eventSprites_) sprite.LoadGraphics();
    }
    // Cleared first and set again by DrawPass, so a frame that is not drawn leaves nothing to
    // present.
    pacing.presentPending = false;
    if (pacing.drawThisFrame && g_CoreState.runtime.transition.prepared == 0) DrawPass();
    if (g_DebugTextChanged != 0) RefreshDebugWindow();
}

// Brings what lives outside the loaded records back in line with them: images and sprites, sound,
// databases, common events, and last the interpreter and the map.
void GameScene::ApplyLoadedState() {
    g_CoreState.runtime.stringInputOwner = 0;
    g_CoreState.systemState.stringInputActive = -1;
    choiceWindow_.Clear();
    // The old images go before the sprites, windows and icons load theirs again.
    ReleaseCachedGraphics();
    RebuildSprites();
    choiceWindow_.LoadImages();
    messageWindow_.Clear();
    messageWindow_.LoadWaitCursor();
    LoadIconList();
    // Dropped here so that one load is applied once; while it is set, the EarlyEnd step also stops
    // the update pass.
    g_CoreState.runtime.reloadMark = false;
    g_CoreState.runtime.request.TakeLoaded();

    // Sound: the next play must not be taken for a repeat of the saved one.
    int bgm = g_CoreState.systemState.currentBgm;
    int bgs = g_CoreState.systemState.currentBgs;
    g_CoreState.systemState.currentBgm = -100;
    g_CoreState.systemState.currentBgs = -100;
    bgm = RestoreSoundByName(0, bgm, g_CoreState.systemState.bgmFileName, g_CoreState.systemState.bgmPlayValues);
    bgs = RestoreSoundByName(1, bgs, g_CoreState.systemState.bgsFileName, g_CoreState.systemState.bgsPlayValues);
    g_SoundState.soundManager.Play(0, bgm, kResumeFadeFrames, 0, -1);
    g_SoundState.soundManager.Play(1, bgs, kResumeFadeFrames, 0, -1);

    ConnectDatabases();
    // The loader is handed a list with at least one entry.
    if (g_DataState.commonEvents.empty()) g_DataState.commonEvents.emplace_back();
    StopOnFatalLoad(LoadCommonEventFile(g_DataState.commonEvents, "BasicData/CommonEvent.dat"));
    // Precompiling needs the commands just read, and the main interpreter is reset only after it.
    PrecompileCommonEvents();

    if (g_CoreState.runtime.reloadTiles != 0) g_WorldState.currentMap.LoadTiles(g_WorldState.currentMap.mapId);
    g_InterpreterState.mainInterpreter.Reset(1);
    // Raised for this one map update only. It is a global, so it must go back to 0 before the
    // ordinary updates of later frames.
    g_KeepEventAppearance = 1;
    g_WorldState.currentMap.Update();
    g_KeepEventAppearance = 0;
    // Shows an empty screen straight away instead of leaving the old picture up until the next
    // drawn frame.
    if (g_CoreState.runtime.request.TakeClearScreen()) {
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0);
        PresentScreen();
    }
}

void GameScene::RunParallelCommonEvents() {
    MapEventRun run;
    for (size_t i = 0; i < g_WorldState.currentMap.parallelSlots.size(); ++i) {
        ParallelCommonSlot& slot = g_WorldState.currentMap.parallelSlots[i];
        if (slot.interpreters.empty()) continue;
        EventInterpreter& context = slot.interpreters.front();
        // A context without a command list has not begun: it is set up at the first line of its
        // common event. One that has a list goes straight to Run with its state untouched.
        if (context.list == nullptr) {
            int index = slot.commonEventIndex;
            // An index outside the loaded common events skips the slot without running it.
            if (index < 0 || index >= static_cast<int>(g_DataState.commonEvents.size())) continue;
            context.Clear();
            context.mapId = g_WorldState.currentMap.mapId;
            // This points into the common event list and copies nothing, so it holds only while
            // that list is neither rebuilt nor resized.
            context.list = &g_DataState.commonEvents[index].commands;
            // No map event owns this run; commonId tells which common event it is.
            context.eventId = -1;
            context.commonId = index;
            context.line = 0;
            std::fill(context.branchSlots.begin(), context.branchSlots.begin() + 50, 0);
        }
        context.Run();
    }
}

// Gives the step order for a data version. The tables are static, so the returned span stays valid
// after the call.
std::span<const UpdateStep> UpdatePassOrder(int dataVersion) {
    using S = UpdateStep;
    // Here the interpreters run before the player, who steps and moves in one update, and the
    // layers scroll near the end.
    static constexpr UpdateStep kOldOrder[] = {
        S::MapUpdate,         S::MainInterpreter, S::ParallelCommonEvents, S::EarlyEnd,
        S::PlayerStepAndMove, S::MapTransfer,     S::WindowsPicturesSound, S::TransitionCountdowns,
        S::MouseClip,         S::Effects,         S::LayerScroll,          S::PollDownload,
    };
    // Here the player moves and the layers scroll before the interpreters, so commands see the new
    // positions; the player's step follows after them as a separate update.
    static constexpr UpdateStep kNewOrder[] = {
        S::MapUpdate,
        S::PlayerMove,
        S::LayerScroll,
        S::PollDownload,
        S::MainInterpreter,
        S::ParallelCommonEvents,
        S::EarlyEnd,
        S::PlayerStep,
        S::MapTransfer,
        S::WindowsPicturesSound,
        S::TransitionCountdowns,
        S::MouseClip,
        S::Effects,
    };
    // Version 2.30 itself still takes the old order; only later data gets the new one.
    if (dataVersion > kDataVersion2_30) return kNewOrder;
    return kOldOrder;
}

// Runs the steps in order and returns false as soon as one stops the frame or an end is asked for,
// which makes Frame skip its drawing.
bool GameScene::UpdatePass() {
    for (UpdateStep step : UpdatePassOrder(g_GameInfo.DataVersion())) {
        if (!RunUpdateStep(step)) return false;
        // An end asked for by a command: nothing more of this game runs.
        if (g_CoreState.runtime.request.Ending()) return false;
    }
    return true;
}

// False means the rest of the pass must not run; only EarlyEnd and MapTransfer can return it.
bool GameScene::RunUpdateStep(UpdateStep step) {
    switch (step) {
        case UpdateStep::MapUpdate: g_WorldState.currentMap.Update(); break;
        // The first argument asks for the step part and the second for the move part; the new
        // order calls them apart, the old one together.
        case UpdateStep::PlayerMove: g_WorldState.player.Update(false, true); break;
        case UpdateStep::LayerScroll:
            UpdatePanoramaScroll(panoramaLayer_);
            UpdateFogScroll(fogLayer_);
            break;
        case UpdateStep::PollDownload: PollDownload(); break;
        case UpdateStep::MainInterpreter: g_InterpreterState.mainInterpreter.Run(); break;
        case UpdateStep::ParallelCommonEvents: RunParallelCommonEvents(); break;
        case UpdateStep::EarlyEnd:
            // The interpreters have just run and may have loaded a game or asked to quit; the
            // later steps would then work on state that is no longer this frame's.
            return !g_CoreState.runtime.request.LoadedThisFrame() && !g_CoreState.runtime.reloadMark &&
                   !g_CoreState.runtime.request.Quitting();
        case UpdateStep::PlayerStep: g_WorldState.player.Update(true, false); break;
        case UpdateStep::PlayerStepAndMove: g_WorldState.player.Update(true, true); break;
        case UpdateStep::MapTransfer:
            // A transfer asked for by a command is carried out in the same frame, before the
            // windows and pictures update. Loading the map can end in a quit, hence the test after
            // it.
            if (g_CoreState.runtime.request.transfer.pending != 0) ProcessMapTransfer();
            return !g_CoreState.runtime.request.Quitting();
        case UpdateStep::WindowsPicturesSound:
            choiceWindow_.Update();
            messageWindow_.Update();
            UpdatePictures();
            g_SoundState.soundManager.UpdateFade();
            break;
        case UpdateStep::TransitionCountdowns:
            // The second countdown follows the first one's new value.
            g_CoreState.runtime.transition.countdown =
                std::max(g_CoreState.runtime.transition.countdown - g_UpdateDivider, -10);
            // With a divider of 1, a first countdown of 5 becomes 4 and this one 3. Neither falls
            // below -10.
            g_CoreState.runtime.transition.countdown2 =
                std::max(g_CoreState.runtime.transition.countdown - g_UpdateDivider, -10);
            break;
        case UpdateStep::MouseClip:
            // The cursor is confined only while the window is active, so it stays free for other
            // programs.
            if (IsWindowActive()) g_CoreState.runtime.ClipMouseCursor(-1);
            break;
        case UpdateStep::Effects: UpdateScreenEffects(g_CoreState.systemState); break;
    }
    return true;
}

void GameScene::ProcessMapTransfer() {
    const MapTransferRequest transfer = g_CoreState.runtime.request.TakeTransfer();
    bool mapChanged = false;
    // A transfer within the same map skips the loading, the map's sound and the sprite rebuild,
    // and only moves the player and the view.
    if (transfer.map != g_WorldState.currentMap.mapId) {
        g_SoundState.soundManager.FreeUnused(0);
        g_WorldState.currentMap.Load(transfer.map);
        // A quit raised by the load ends the transfer before the player is placed.
        if (g_CoreState.runtime.request.Quitting()) return;
        g_WorldState.currentMap.StartSound();
        mapChanged = true;
    }
    g_WorldState.player.MoveTo(transfer.x, transfer.y, 1);
    // The view centres on the player, kept inside the map on an axis that does not loop.
    const int scale = std::max(1, g_ScreenScale);
    const int width = g_ScreenWidth / scale;
    const int height = g_ScreenHeight / scale;
    // The target is in half tiles and the view in quarter pixels. With 32-pixel tiles, a 320-pixel
    // width and no camera offset, x = 20 (tile 10) gives 42 * 32 - 640 = 704, or pixel 176: the
    // tile's centre at 336 less half the width.
    int x = (2 * transfer.x + 2) * g_TileSize - 2 * (width + 2 * g_CoreState.systemState.cameraOffsetX);
    int y = (2 * transfer.y + 2) * g_TileSize - 2 * (height + 2 * g_CoreState.systemState.cameraOffsetY);
    // The inner max keeps the upper bound from going negative on a map narrower than the screen,
    // where clamp would be undefined; such a map stays at 0.
    if (!g_WorldState.currentMap.loopHorizontal)
        x = std::clamp(x, 0, std::max(0, (g_WorldState.currentMap.GetWidth() * g_TileSize - width) * 4));
    if (!g_WorldState.currentMap.loopVertical)
        y = std::clamp(y, 0, std::max(0, (g_WorldState.currentMap.GetHeight() * g_TileSize - height) * 4));
    g_WorldState.currentMap.viewX = x;
    g_WorldState.currentMap.viewY = y;
    g_WorldState.player.ResetStepState();
    // Set before the update, so that this update already refreshes the event pages for the
    // player's new place.
    g_WorldState.currentMap.refreshPages = 1;
    g_WorldState.currentMap.Update();
    // The sprites are rebuilt after the update, from the events as it left them.
    if (mapChanged) {
        ReleaseCachedGraphics();
        RebuildSprites();
    }
    // Followers gather last, once the player stands at the new place.
    g_WorldState.player.GatherFollowers();
}
