#include "tools/demo/demo_world.h"

namespace {

constexpr int32_t kMessage = 101;
// Route codes: steps, a turn right, a wait; route flag bit 0 repeats the route.
constexpr uint8_t kStepDown = 0, kStepLeft = 1, kStepRight = 2, kStepUp = 3, kTurnRight = 22, kWait = 47;
constexpr uint8_t kRepeat = 0x1;
constexpr uint8_t kMoveCustom = 1, kMoveRandom = 2;

MoveCommand Move(uint8_t code, std::vector<int32_t> args = {}) {
    MoveCommand move;
    move.code = code;
    move.args = std::move(args);
    return move;
}

// A walker on the map: option byte 4 animates it while walking; speed 3, the given frequency.
MapEventDef Walker(int id, const char* name, int x, int y, const char* chip, uint8_t moveType, uint8_t frequency,
                   std::vector<MoveCommand> route, std::vector<EventCommand> talk) {
    MapEventDef event;
    event.eventId = id;
    event.name = name;
    event.x = x;
    event.y = y;
    EventPage page;
    page.graphicFile = chip;
    page.route.settings = {moveType, 2, 3, frequency, 0x02, kRepeat};
    page.route.moves = std::move(route);
    page.commands = std::move(talk);
    event.pages = {page};
    return event;
}

}  // namespace

void AddWorldToDemo(GameDescription& game) {
    if (game.maps.size() < 3) return;
    MapData& village = game.maps[0].map;
    // A villager strolls about; another walks a round along the road. Both answer in messages.
    village.events.push_back(Walker(20, "散歩の人", 5, 10, "CharaChip/villager.png", kMoveRandom, 3, {},
                                    {MakeCommand({kMessage}, {"いい天気ですね。\nNice weather today."})}));
    village.events.push_back(
        Walker(21, "見回りの人", 3, 7, "CharaChip/elder.png", kMoveCustom, 1,
               {Move(kStepRight), Move(kStepRight), Move(kStepRight), Move(kStepRight), Move(kStepDown),
                Move(kStepLeft), Move(kStepLeft), Move(kStepLeft), Move(kStepLeft), Move(kStepUp)},
               {MakeCommand({kMessage}, {"今日も異常なし。\nAll quiet today."})}));
    // The forest fairy's twin turns about on a route of its own, which pauses while it talks:
    // it faces whoever speaks to it, from any side, and spins on afterwards.
    MapData& forest = game.maps[2].map;
    forest.events.push_back(
        Walker(22, "くるくる妖精", 6, 4, "CharaChip/fairy.png", kMoveCustom, 0, {Move(kTurnRight), Move(kWait, {12})},
               {MakeCommand({kMessage}, {"くるくる……目がまわるわ！\nRound and round... I'm dizzy!"})}));
}
