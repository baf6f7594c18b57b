#pragma once
class GameScene;

// The re-initialisation point and the scene loop: returns when the program must end.
void RunGame(GameScene& scene);

// Replaces every long-lived game object that a reset rebuilds by a freshly built one, in the
// reset's order (run-time record, variable database, variable store, state record, player,
// current map, picture list, input state, save manager, execution point), and points the store at the live
// state record and the three databases at each other. What the loaders read from files (the
// system and user databases, common events, tilesets) is theirs to replace.
void ResetGameObjects();

// The re-initialisation's first step: drawing goes back to the back screen, then the previous
// run's images are released and the screens a run draws with are made again.
void ReleaseGameGraphics(GameScene& scene);
