#pragma once
// Set when the rest of the frame's update pass must be skipped.
extern int SkipRestOfFrame;

// The scene object of the main loop. It lives on GameMain's stack for the whole run.

class GameScene {
public:
    GameScene();
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // Runs the handler of the current scene value (0 does nothing, 1 the frame loop).
    void RunScene(int scene);
    void RunFrameLoop();
    void ReloadWindowImages();

private:
    void Frame();
    using Handler = void (GameScene::*)();
    Handler sceneTable_[2];
    bool presentPending_ = false;
};
