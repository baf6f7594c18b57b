#pragma once
// The scene object of the main loop: the map world's drawables, the message and choice windows,
// the frame pacing and the scene table. It lives on GameMain's stack for the whole run.
#include <span>
#include <vector>

#include "core/frame_pacing.h"
#include "world/map_drawing.h"
#include "screen/message_windows.h"
#include "game/draw_order_rows.h"

class EventInterpreter;

// The steps of one frame's update pass.
enum class UpdateStep {
    MapUpdate,    // every map event's update and own interpreter
    PlayerMove,   // the player's movement
    LayerScroll,  // panorama and fog
    PollDownload,
    MainInterpreter,
    ParallelCommonEvents,
    EarlyEnd,    // a loaded save, a skipped rest of frame or a quit ends the frame here
    PlayerStep,  // the player's input-driven step start and touch triggers
    PlayerStepAndMove,
    MapTransfer,  // a pending transfer; a failed map load ends the frame
    WindowsPicturesSound,
    TransitionCountdowns,
    MouseClip,
    Effects,  // tone, flash, filters and the other timed effects
};

// The update pass's steps in order for the game's data version: up to 230 every interpreter runs
// before the player, above it the player moves before the interpreters and steps after them.
std::span<const UpdateStep> UpdatePassOrder(int dataVersion);

class GameScene {
public:
    GameScene();
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // Paced frames until the scene state changes or the window closes.
    void RunFrameLoop();
    void ReloadWindowImages();
    void InitMembers();
    // Binds new sprites to the player, the followers and the map events; fresh renderer and layers.
    void RebuildSprites();
    // Releases the map-drawing half of the scene.
    void DestroyMapMembers();

    // One pass: transfer, post-load block, update pass, save flush and, when due, the draw pass.
    void Frame();
    void ProcessMapTransfer();
    // The map part of the draw pass.
    void DrawLayers();

    FramePacing pacing;
    // The clock the frame loop paces against (the platform's unless replaced).
    PacingClock clock;

private:
    void ApplyLoadedState();
    // False when the frame ends early (no save flush, no drawing).
    bool UpdatePass();
    // False when the frame ends after this step.
    bool RunUpdateStep(UpdateStep step);
    void RunParallelCommonEvents();
    void DrawPass();

    CharacterSprite playerSprite_;
    std::vector<CharacterSprite> followerSprites_;
    MapTileRenderer tileRenderer_;
    ScrollingLayer panoramaLayer_;
    ScrollingLayer fogLayer_;
    std::vector<CharacterSprite> eventSprites_;
    DrawOrderRows drawOrderRows_;
    MessageWindow messageWindow_;
    ChoiceWindow choiceWindow_;
};

// Draws the text-entry field of a running string-input command (innermost child context).
void DrawStringInput(const EventInterpreter& interpreter);
