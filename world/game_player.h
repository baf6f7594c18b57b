#pragma once
#include <cstdint>
#include <vector>

#include "world/game_character.h"

// The followers who walk behind the hero: always this many, shown or not.
constexpr int kFollowerCount = 5;

// The hero with its followers.
class Game_Player : public Game_Character {
public:
    uint8_t cellChanged = 0;
    uint8_t formationMove = 0;  // followers copy each hero step at once
    int32_t formationDirection = 0;
    std::vector<Game_Character> followers;

    Game_Player();
    // takeInput: the input step and the action key; advance: movement, followers, view, touch.
    void Update(int takeInput, int advance);
    void PushMoveHistory(int32_t direction);
    // The party record of saves: the hero, the followers and the step histories.
    bool WriteSave();
    bool ReadSave();
    void GatherFollowers();
    void UpdateFollowers();
    bool CheckTriggersHere(const uint8_t allowed[5]);
    bool CheckActionTrigger(const uint8_t allowed[5]);
    bool CheckEventTouchAt(int32_t cellX, int32_t cellY, int dirKind);
    // A map transfer puts the hero at rest: pattern, stop counter and pixel state.
    void ResetStepState();
    // The view follows the hero's movement (dx, dy) in quarter pixels.
    void FollowView(int32_t dx, int32_t dy);

private:
    void InputStep();
    void TryStep(int dir);
    bool InputAllowed() const;
    void WrapOnLoopingMap();

public:
    bool operator==(const Game_Player&) const = default;
};

// The longest move history kept: followers read at most spacing x 5 entries back.
constexpr size_t kMoveHistoryKept = 100;
