#pragma once
#include <string>

// The hero with its followers.
struct Game_Player {
    std::string graphic;
    void SetGraphic(const std::string& fileName) { graphic = fileName; }
    void ApplySystemSettings() {}
};

extern Game_Player g_Player;
