#pragma once
#include <string>
#include <vector>

#include "world/game_character.h"

// The hero with its five followers.
class Game_Player : public Game_Character {
public:
    std::string graphic;
    std::vector<Game_Character> followers = std::vector<Game_Character>(5);
    uint8_t followerGrouping = 0;     // set and cleared by the party command
    int followerGroupingCounter = 0;  // zeroed whenever the party command sets or clears the byte

    void SetGraphic(const std::string& fileName) {
        graphic = fileName;
        Game_Character::SetGraphic(fileName);
    }
    void ApplySystemSettings() {}
    // The per-frame update: `step` starts input-driven steps and touch triggers, `move` moves.
    void Update(bool step, bool move) { (void)step, (void)move; }
    // What a map transfer resets: the pattern at rest while held, the step counter, the
    // pixel-move accumulator and the short step state.
    void ResetStepState() {}
    // Every follower onto the player's cell; the move history refilled with zeros.
    void GatherFollowers() { calls.push_back("GatherFollowers"); }
};

extern Game_Player g_Player;
