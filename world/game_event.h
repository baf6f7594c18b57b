#pragma once
// A map event: a character with its definition's pages, triggers, erase fade and the
// interpreter of a parallel page.
#include <cstdint>
#include <vector>

#include "data/map_file.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_page_condition.h"
#include "world/game_character.h"

class Game_Event final : public Game_Character {
public:
    int32_t mapId = -1;
    std::vector<EventInterpreter> interpreters;  // one while the trigger is 2
    int32_t activePage = -1;
    int32_t appliedPage = -1;
    EventPage page;
    int32_t trigger = 0;  // 0 action key, 1 autorun, 2 parallel, 3 hero touch, 4 event touch
    uint8_t startFlag = 0;
    MapEventDef definition;
    PageConditionTable pageConditions;   // the definition's page conditions, prepared
    std::vector<EventCommand> commands;  // the active page's list
    int32_t eraseRemaining = -1;
    int32_t eraseFrames = -1;  // -1: no erase in progress
    int32_t eraseStartOpacity = 0;
    // Set while this event's own interpreter runs: a page change then leaves the interpreter
    // to be dropped after its run instead of destroying it under its own feet.
    uint8_t running = 0;
    uint8_t dropInterpreter = 0;

    Game_Event() = default;
    Game_Event(int32_t mapId, MapEventDef definition);

    void Refresh(int mode) override;
    // Prepares the definition's page conditions for this event; called again by whatever
    // replaces the definition or its pages.
    void PreparePageConditions() { pageConditions.Build(definition.pages, id); }
    bool IsOverlappable();
    void CheckTouchAt(int32_t cellX, int32_t cellY);
    void CheckTriggers();
    // The event's one-step move in direction 1-9: the bump test, then the character step.
    void StepEvent(int dir, bool turnFirst);
    void Update();
    void StepCustomRoute();
    void MoveRandom();
    void MoveTowardPlayer();
    void MoveForward();
    // Extra bytes 1 and 2 of the active page (touch widening), 0 without them.
    int Widening(int which) const;

private:
    // The highest page whose conditions hold for this event; -1 none.
    int SearchPage();
    // Makes `result` the active and applied page (Refresh, once the page differs).
    void SwitchPage(int result);
    bool OverlapTest();
    void ApplyPage(int result);
    void UpdateErase();
    void RunOwnInterpreter();
};
