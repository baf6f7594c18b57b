// A two-map game walked by simulated keys: the real player runs it headless, and its parallel
// common event writes what the hero, the followers and the map events did.
#include <gtest/gtest.h>

#include <optional>

#include "data/common_event.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/route_steps.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint8_t kParallelAlways = 0x03;
constexpr int32_t kWall = 1, kCounter = 2, kBush = 3, kQuarter = 4;  // tileset cells
// Character information: hero 9,180,000 + field; map event E 9,100,000 + 10 E + field.
constexpr int32_t kHero = 9180000;
constexpr int32_t kFieldHalfX = 2, kFieldHalfY = 3, kFieldDirection = 6;
int32_t EventInfo(int e, int field) { return 9100000 + 10 * e + field; }
int32_t FollowerInfo(int m, int field) { return kHero + 10 * m + field; }

EventCommand Copy(int n, int32_t id) { return CalculateVariable(n, id, kAdd, 0); }

// `if v1 == frame { body }` or, with `last`, `if v1 >= frame { if v1 < last + 1 { body } }`.
void At(std::vector<EventCommand>& list, int frame, std::vector<EventCommand> body, int last = 0) {
    std::vector<std::pair<int32_t, Comparison>> tests = {{frame, last == 0 ? kEqual : kGreaterOrEqual}};
    if (last != 0) tests.push_back({last + 1, kLess});
    int indent = 0;
    for (const auto& [value, comparison] : tests) {
        list.push_back(Code(kCodeVariableCondition, {1, NumberVariable(1), value, comparison}, indent));
        list.push_back(Code(kCodeCase, {1}, indent));
        ++indent;
    }
    for (EventCommand& command : body) list.push_back(Indented(command, indent));
    while (indent-- > 0) list.push_back(Code(kCodeBranchEnd, {}, indent));
}

EventCommand MoveRoute(int32_t who, std::vector<MoveCommand> moves, uint8_t flags) {
    EventCommand command = Code(kCodeMoveRoute, {who});
    RouteRecord route;
    route.moves = std::move(moves);
    route.settings[5] = flags;
    command.extras.SetRoute(std::move(route));
    return command;
}

EventPage Page(int trigger, std::vector<EventCommand> commands, const std::string& graphic = "") {
    EventPage page;
    page.startTrigger = static_cast<uint8_t>(trigger);
    page.commands = std::move(commands);
    page.graphicFile = graphic;
    return page;
}

MapEventDef Event(int id, int x, int y, EventPage page) { return EventWithPage(id, x, y, page); }

MapData OpenMap() {
    MapData map;
    map.settings.width = 20;
    map.settings.height = 15;
    map.layers[0] = MapLayer(20, 15);
    map.layers[1] = MapLayer(20, 15, 100000);
    map.layers[2] = MapLayer(20, 15, 100000);
    return map;
}

// A world of map 0 "Field" and, when given, map 1 "Ring" (looping left to right), with a tileset
// of no flags; the hero starts on map 0 at tile (2, 7).
ResultWorld FieldWorld(MapData field, std::optional<MapData> ring = std::nullopt) {
    ResultWorld world;
    MapFileDescription first;
    first.fileName = "MapData/Field.mps";
    first.map = std::move(field);
    world.maps = {{first, 0}};
    if (ring) {
        MapFileDescription second;
        second.fileName = "MapData/Ring.mps";
        second.map = std::move(*ring);
        world.maps.push_back({second, 1});
    }
    world.tileset.tileFlags.assign(64, 0);
    world.tileset.tileTags.assign(64, 0);
    world.startX = 2;
    world.startY = 7;
    return world;
}

// Map 0: a wall at tile column 6, a counter before a sign, a quarter tile and a bush; events
// for every trigger and for routes. Map 1: open and looping left to right.
ResultWorld World() {
    MapData field = OpenMap();
    for (int y = 0; y < 15; ++y) field.layers[1][6][y] = kWall;
    field.layers[1][5][5] = kCounter;
    field.layers[1][2][9] = kQuarter;
    field.layers[1][3][7] = kBush;
    EventPage walker = Page(0, {}, "npc.png");
    walker.route.settings = {1, 2, 4, 0, 3, 1};  // custom route, repeated: right, left
    walker.route.moves = {Move(2), Move(1)};
    // Random moves as often as it can, from the frame after the game set the seed (v2 = 1).
    EventPage random = Page(0, {}, "npc.png");
    random.route.settings = {2, 2, 4, 0, 3, 0};
    random.conditionOperators[0] = 0x21;
    random.conditionLeft[0] = NumberVariable(2);
    random.conditionRight[0] = 1;
    field.events = {
        Event(0, 5, 4, Page(0, {SetVariable(10, 1)}, "sign.png")),
        Event(1, 4, 7, Page(3, {CalculateVariable(11, NumberVariable(11), kAdd, 1)})),
        Event(2, 15, 1, Page(1, {CalculateVariable(12, NumberVariable(12), kAdd, 1), Code(kCodeEraseEvent, {-1, 0})})),
        Event(3, 15, 3, Page(2, {CalculateVariable(13, NumberVariable(13), kAdd, 1)})),
        Event(4, 10, 12, walker),
        Event(5, 5, 1, Page(0, {}, "npc.png")),
        Event(6, 5, 2, Page(0, {}, "npc.png")),
        Event(7, 14, 10, random),
        Event(8, 3, 7, Page(4, {SetVariable(14, 1)})),
    };
    field.events[5].pages[0].route.settings[4] = 0;  // solid
    field.events[6].pages[0].route.settings[4] = 0;
    ResultWorld world = FieldWorld(field, OpenMap());
    world.tileset.tileFlags[32 + kWall] = 0xF;
    world.tileset.tileFlags[32 + kCounter] = 0xF | 0x80;
    world.tileset.tileFlags[32 + kBush] = 0x40;
    world.tileset.tileTags[32 + kBush] = 7;
    world.tileset.tileFlags[32 + kQuarter] = 0x20 | 0xF;
    return world;
}

// The driver: a parallel common event counting frames in v1.
std::vector<EventCommand> Driver() {
    std::vector<EventCommand> list;
    list.push_back(CalculateVariable(1, NumberVariable(1), kAdd, 1));
    At(list, 1, {MakeCommand({kCodeVariableOperation, kSystemValue + 110, 4242, 0, 0}), SetVariable(2, 1)});
    At(list, 2, {Code(kCodeSimulateKeyInput, {kRight})}, 60);
    At(list, 61,
       {Copy(20, kHero + kFieldHalfX), Copy(21, kHero + kFieldDirection), Copy(22, FollowerInfo(1, kFieldHalfX)),
        Copy(23, FollowerInfo(2, kFieldHalfX))});
    At(list, 62, {Code(kCodeSimulateKeyInput, {kUp})}, 100);
    At(list, 101, {Copy(24, kHero + kFieldHalfY)});
    At(list, 102, {Code(kCodeSimulateKeyInput, {kDecide})});
    At(list, 103,
       {MoveRoute(5, {Move(2), Move(0)}, 0), MoveRoute(6, {Move(2), Move(0), Move(0)}, 0x2),
        MoveRoute(4, {Move(0)}, 0)});
    At(list, 105, {Code(kCodeSimulateKeyInput, {kDown})}, 110);
    At(list, 120,
       {Copy(26, EventInfo(5, kFieldHalfX)), Copy(27, EventInfo(5, kFieldHalfY)), Copy(28, EventInfo(6, kFieldHalfX)),
        Copy(29, EventInfo(6, kFieldHalfY)), Copy(30, EventInfo(7, kFieldHalfX)), Copy(31, EventInfo(7, kFieldHalfY)),
        Copy(35, EventInfo(4, kFieldHalfY)), Copy(25, kHero + kFieldHalfY)});
    At(list, 121, {Code(kCodeTransferCharacter, {-1, 1, 7, 1})});
    At(list, 130, {Code(kCodeSimulateKeyInput, {kLeft})}, 170);
    At(list, 180,
       {Copy(32, kHero + kFieldHalfX), Copy(33, kHero + kFieldDirection), Copy(34, kSystemValue + 104),
        SetStringVariable(99,
                          "sign=\\v[10] plate=\\v[11] auto=\\v[12] touch=\\v[14] spinner=\\v[13]"
                          " wall=\\v[20],\\v[21] followers=\\v[22],\\v[23] counterY=\\v[24] downY=\\v[25]"
                          " blocked=\\v[26],\\v[27] skipped=\\v[28],\\v[29] walkerY=\\v[35]"
                          " ring=\\v[32],\\v[33],\\v[34] frames=\\v[1] random=\\v[30],\\v[31]"),
        WriteStringToFile(99, kResultFile), EndGame()});
    return list;
}

GameDescription WorldGame() {
    GameDescription game = ResultGame({}, "", World());
    game.commonEvents[0].trigger = kParallelAlways;
    game.commonEvents[0].commands = Driver();
    return game;
}

std::string RunWorldGame(const GameDescription& game) {
    TempFolder folder;
    EXPECT_TRUE(WriteGame(folder.path().string(), game));
    const PlayerRun run = RunPlayer(folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    return ReadResult(folder.path());
}

TEST(WorldGame, TheHeroWalksAndTheMapEventsRun) {
    const std::string result = RunWorldGame(WorldGame());
    // The autorun event ran once and erased itself; the sign beyond the counter answered the
    // action key; the plate (hero touch) and the graphic-less event-touch event on the way were
    // stepped on; the parallel event counted every frame on the first map.
    EXPECT_NE(result.find("sign=1 plate=1 auto=1 touch=1 spinner=122 "), std::string::npos) << result;
    // Walking right from half tile (4, 14) the hero stops at the wall of tile column 6 (half
    // tiles 12-13) at x 10, facing right; the followers trail 2 and 4 steps behind.
    EXPECT_NE(result.find("wall=10,6 followers=8,6 "), std::string::npos) << result;
    // Up to the counter's lower edge, then one step down.
    EXPECT_NE(result.find("counterY=11 downY=12 "), std::string::npos) << result;
    // Routes: a step into the wall without the skip flag holds the route (the step down never
    // comes); with the flag the blocked step is passed and both steps down are made; the walker
    // takes its forced step down and goes on with its own route.
    EXPECT_NE(result.find("blocked=10,2 skipped=10,6 walkerY=25 "), std::string::npos) << result;
    // On the looping map the hero walks off the left edge and on from the right, facing left;
    // the view keeps it on its target place, 304 pixels from the left edge: 576 - 304.
    EXPECT_NE(result.find("ring=36,4,272 "), std::string::npos) << result;
    // The parallel common event kept counting across the map change.
    EXPECT_NE(result.find("frames=180 "), std::string::npos) << result;
}

TEST(WorldGame, ASeedSetByTheGameSteersTheRandomMovers) {
    const std::string first = RunWorldGame(WorldGame());
    const std::string second = RunWorldGame(WorldGame());
    const size_t at = first.find("random=");
    ASSERT_NE(at, std::string::npos) << first;
    EXPECT_EQ(first.substr(at), second.substr(second.find("random="))) << second;
    EXPECT_EQ(first.find("random=28,20"), std::string::npos) << "the random mover never moved";
}

// Map 0: a parallel event waits on its message while another one transfers the party to map 1,
// whose parallel event marks its arrival in v51. The driver reads the message-shown value
// before and after and presses the decide key once the first map's events are gone.
GameDescription TransferGame() {
    MapData first = OpenMap();
    std::vector<EventCommand> mover = {CalculateVariable(50, NumberVariable(50), kAdd, 1)};
    Append(mover, If(50, 5, kEqual, 0, {Code(kCodeTransferCharacter, {-1, 4, 4, 1})}));
    first.events = {Event(0, 2, 2, Page(2, {Code(kCodeMessage, {}, 0, {"Wait"}), SetVariable(52, 1)})),
                    Event(1, 3, 3, Page(2, mover))};
    MapData second = OpenMap();
    second.events = {Event(0, 8, 8, Page(2, {SetVariable(51, 1)}))};
    const ResultWorld world = FieldWorld(first, second);
    std::vector<EventCommand> driver = {CalculateVariable(1, NumberVariable(1), kAdd, 1)};
    At(driver, 3, {Copy(40, kSystemValue + 12)});
    At(driver, 12, {Copy(41, kSystemValue + 12), Code(kCodeSimulateKeyInput, {0x1})});
    At(driver, 20,
       {Copy(42, kHero + kFieldHalfX),
        SetStringVariable(99, "shown=\\v[40] after=\\v[41] arrived=\\v[51] woke=\\v[52] heroX=\\v[42]"),
        WriteStringToFile(99, kResultFile), EndGame()});
    GameDescription game = ResultGame({}, "", world);
    game.commonEvents[0].trigger = kParallelAlways;
    game.commonEvents[0].commands = driver;
    return game;
}

// The party leaves while a parallel event of the first map waits on its message: the waiting
// interpreter goes with its map, so the message is cleared with it and the key press later
// wakes nothing (the sanitizer build would stop on a write through the old pointer).
TEST(WorldGame, AParallelEventTransfersThePartyWhileAnotherWaitsOnItsMessage) {
    const std::string result = RunWorldGame(TransferGame());
    EXPECT_EQ(result, "shown=1 after=0 arrived=1 woke=0 heroX=8") << result;
}

MoveCommand SetSpeed(int32_t speed) {
    MoveCommand move = Move(29);
    move.args = {speed};
    return move;
}

// While the game's autorun event runs, forced routes change event 1's speed and wait for two
// steps right at each speed; then two routes set the first follower's speed. v34 and v35 are
// the frames each pair of steps took, v36 the event's half-tile X at the end.
GameDescription RouteSpeedGame() {
    constexpr uint8_t kWait = 0x04;
    constexpr int32_t kFrames = kSystemValue + 28;
    MapData field = OpenMap();
    field.events = {Event(1, 3, 3, Page(0, {}, "npc.png"))};
    ResultWorld world = FieldWorld(field);
    world.startY = 10;
    const std::vector<EventCommand> commands = {
        Copy(30, kFrames),
        MoveRoute(1, {SetSpeed(6), Move(2), Move(2)}, kWait),
        Copy(31, kFrames),
        MoveRoute(1, {SetSpeed(2), Move(2), Move(2)}, kWait),
        Copy(32, kFrames),
        Copy(36, EventInfo(1, kFieldHalfX)),
        CalculateVariable(34, NumberVariable(31), kSubtract, NumberVariable(30)),
        CalculateVariable(35, NumberVariable(32), kSubtract, NumberVariable(31)),
        MoveRoute(-3, {SetSpeed(4)}, 0),
        MoveRoute(-3, {SetSpeed(5)}, 0),
    };
    return ResultGame(commands, "fast=\\v[34] slow=\\v[35] x=\\v[36]", world);
}

// Speed 6 covers a half tile (64 quarter pixels) in one frame, speed 2 (4 a frame) in 16: two
// steps take 2 and 32 frames while the game's own event runs and waits for them.
TEST(WorldGame, ARouteChangesTheSpeedWhileAnEventRuns) {
    const std::string result = RunWorldGame(RouteSpeedGame());
    EXPECT_EQ(result, "fast=2 slow=32 x=10") << result;
}

// In test play the first speed setting for a follower, while the followers are shown, is
// reported once per run; outside test play never.
TEST(WorldGame, ASpeedSetForAFollowerIsReportedOnceInTestPlay) {
    const std::string report = EnglishMessage(
        L"[動作指定]ﾃｽﾄ専用ｴﾗｰ(初回のみ): 隊列ON時に仲間に対して「移動速度の設定」はできません(主人公の速度が使われます)。");
    for (const bool testPlay : {true, false}) {
        SCOPED_TRACE(testPlay);
        TempFolder folder;
        ASSERT_TRUE(WriteGame(folder.path().string(), RouteSpeedGame()));
        PlayerOptions options;
        if (testPlay) options.tokens = {"Test_Of_Main"};
        const PlayerRun run = RunPlayer(folder.path(), options);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
        const std::string errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
        EXPECT_EQ(CountOccurrences(errors, report), testPlay ? 1 : 0) << errors;
        EXPECT_NE(ReadResult(folder.path()).find("x=10"), std::string::npos);
    }
}

TEST(WorldGame, AStartMapThatCannotBeLoadedEndsWithAFailure) {
    GameDescription game = WorldGame();
    game.maps.clear();
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    const PlayerRun run = RunPlayer(folder.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_NE(run.standardError.find("Field.mps"), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadResult(folder.path()), "");
}

}  // namespace
