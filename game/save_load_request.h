#pragma once
// The load of a save into the running game, carried out by the scene at the frame's safe point.
class GameScene;

// After the frame's interpreters: applies the load the save/load command asked for, if any,
// and starts the prepared screen transition into the loaded game. True when a load was
// applied: nothing more of the frame may run on the scene's old sprites.
bool CarryOutSaveLoadRequest(GameScene& scene);
