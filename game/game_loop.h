#pragma once
class GameScene;

// The re-initialisation point and the scene loop: returns when the program must end.
void RunGame(GameScene& scene);

// The game that ends can write nothing more: its downloads stop, its pending save writes reach
// their files and its open string inputs close, as cancelled.
void EndRunningGame();

// EndRunningGame, then every layer's state fresh, lowest layer first (core, data, interpreter,
// world, sound, screen, save). Each record's Reset() says what it renews; what the game's data
// files fill in is the reset's reloads (Reinitialise), and what outlives a reset is in
// core/process_settings.h.
void ResetGameObjects();

// The re-initialisation's first step: drawing goes back to the back screen, then the previous
// run's images are released and the screens a run draws with are made again.
void ReleaseGameGraphics(GameScene& scene);
