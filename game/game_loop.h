#pragma once
class GameScene;

// The re-initialisation point and the scene loop: returns when the program must end.
void RunGame(GameScene& scene);
