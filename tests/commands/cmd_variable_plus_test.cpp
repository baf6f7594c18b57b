/*
 * Checks the extended variable command by running single commands against global game state that
 * each test sets by hand. Plus and PlusOptions pack a target, a kind, an operator and a query into
 * one command; Eval runs it for one frame in a new context and returns variable 1. Kind 1 reads a
 * character, 2 a map position, 3 assorted game values and 4 a picture. Because all inputs are
 * globals, SetUp puts them in a known state first, and tests that hang a local object on a global
 * take it off again. Two tests call the handler directly where the run loop would get in the way.
 */
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/map_drawing.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "commands/command_handlers.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/interpreter/map_event_helpers.h"

// While this is 1, the next position outside the map can be logged; making that report uses it up.
// SetUp and TearDown put it back to 1 so that one test's report does not silence the next.
extern uint8_t PositionErrorPending;

namespace {

// Narrows the result's limit: 1500000000 + 1500000000 ends at 999999 with this bit and at
// 2000000000 without it.
constexpr int32_t kClampSix = 0x1;
// The target operand's variable then holds the number of the variable to write, and keeps its own
// value.
constexpr int32_t kIndirect = 0x10;
// Position operands are then half-tile cells: (4, 6) with this bit lies on the same tile as (2, 3)
// without it.
constexpr int32_t kHalf = 0x20;

// Flags take the low byte, the operator bits 8 to 11, the kind bits 12 to 15 and the position
// query bits 16 upwards. PlusOptions(2, 0, 5, kHalf) is 0x52020. Nothing is masked, so an operator
// above 15 would spill into the kind.
int32_t PlusOptions(int kind, int op = 0, int sub = 0, int32_t bits = 0) {
    return kind << 12 | op << 8 | sub << 16 | bits;
}

// What a and b mean depends on the kind: character and property for 1, x and y for 2, the query in
// a for 3, picture and property for 4.
EventCommand Plus(int32_t target, int32_t options, int32_t a = 0, int32_t b = 0) {
    return Cmd(kCodeVariableOperationPlus, {target, options, a, b});
}

class VariablePlusTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        g_ScreenState.pictureList = Game_PictureList();
        g_WorldState.currentMap.mapData.settings.width = 20;
        g_WorldState.currentMap.mapData.settings.height = 15;
        // Empty cells hold autotile 1 with no quarter joined.
        for (MapLayer& layer : g_WorldState.currentMap.mapData.layers) layer = MapLayer(20, 15, 100000);
        // This flag also decides how position queries number tiles: cell value 5 is tile 37 with 1
        // and tile 21 with 0. The expected numbers in most position tests rely on it being 1.
        g_GameInfo.TextsAreUtf8 = 1;
        g_WorldState.player.id = -2;
        // The autotile queries answer -1 while this is null, so each test starts as if nothing had
        // been drawn.
        g_LastDrawingRenderer = nullptr;
        PositionErrorPending = 1;
    }
    void TearDown() override {
        g_LastDrawingRenderer = nullptr;
        PositionErrorPending = 1;
        g_IsTestPlay = 0;
        InterpreterTest::TearDown();
    }

    // Runs one command on a context of map event `eventId` and gives back variable 1.
    int32_t Eval(int32_t options, int32_t a = 0, int32_t b = 0, int eventId = -1) {
        // The context is new on each call but variable 1 is not reset. If the command writes
        // nothing, the value returned is the one from before.
        EventInterpreter context;
        Start(context, {Plus(Var(1), options, a, b)});
        context.eventId = eventId;
        Frame(context);
        return Get(1);
    }

    // The event's definition goes into the map too: characters are found through it.
    Game_Event& AddEvent(int id, int x, int y) {
        Game_Event& event = AddMapEvent(id);
        // Events stand on half-tile cells, so an event meant for tile (4, 4) is placed at (8, 8).
        event.x = x;
        event.y = y;
        return event;
    }
};

// Results are held within plus and minus 2000000000. The sum 3000000000 and the product
// 10000000000 do not fit 32 bits, so the limit has to act on a wider result than int32_t.
// Operators 6 and 7 keep the larger and the smaller of 3 and 42, and 8 stores the source -42
// without its sign.
TEST_F(VariablePlusTest, AssignmentOperators) {
    struct Case {
        int op;
        int32_t start, source, expected;
        int32_t bits;
    } cases[] = {
        {0, 5, 42, 42, 0},
        {1, 1500000000, 1500000000, 2000000000, 0},
        {1, 1500000000, 1500000000, 999999, kClampSix},
        {2, -1500000000, 1500000000, -2000000000, 0},
        {3, 100000, 100000, 2000000000, 0},
        {4, 9, 0, 9, 0},    // / 0 counts as / 1
        {5, 9, 0, 0, 0},    // % 0 counts as % 1
        {5, -7, 3, -1, 0},  // sign of the dividend
        {6, 3, 42, 42, 0},
        {7, 3, 42, 3, 0},
        {8, 3, -42, 42, 0},
        {9, 3, 42, 3, 0},  // 9-15 write nothing
    };
    for (const Case& c : cases) {
        Set(1, c.start);
        // Source: "other" sub 15, the map width; set it to the case's value.
        g_WorldState.currentMap.mapData.settings.width = c.source;
        EXPECT_EQ(Eval(PlusOptions(3, c.op, 0, c.bits), 15), c.expected) << c.op << " " << c.start;
    }
}

// The request to refresh event pages depends on the kind, not on whether a value was stored: kind
// 3 asks for it even with an operator that writes nothing.
TEST_F(VariablePlusTest, KindsOutsideOneToFourReadButNeitherWriteNorRefresh) {
    for (int kind : {0, 5, 15}) {
        // The source, map width 20, differs from 7, so a stray write would show.
        Set(1, 7);
        g_WorldState.currentMap.refreshPages = 0;
        EventInterpreter context;
        Start(context, {Plus(Var(1), PlusOptions(kind), 15)});
        // Run the command alone: the run loop sets the refresh flag before every dispatch.
        context.currentCommand = &context.ownList[0];
        CmdVariableOperationPlus(context);
        EXPECT_EQ(g_WorldState.currentMap.refreshPages, 0) << kind;
        EXPECT_EQ(Get(1), 7);
    }
    g_WorldState.currentMap.refreshPages = 0;
    EventInterpreter context;
    Start(context, {Plus(Var(1), PlusOptions(3, 9), 15)});
    context.currentCommand = &context.ownList[0];
    CmdVariableOperationPlus(context);
    EXPECT_EQ(g_WorldState.currentMap.refreshPages, 1);  // operator 9: refresh requested, nothing written
    EXPECT_EQ(Get(1), 7);
}

TEST_F(VariablePlusTest, IndirectTargetNamesANormalVariable) {
    Set(1, 5);
    Set(5, 100);
    // Variable 1 holds 5, so variable 5 is the one added to: 100 + 20, the map width, is 120.
    Eval(PlusOptions(3, 1, 0, kIndirect), 15);
    EXPECT_EQ(Get(5), 120);
    EXPECT_EQ(Get(1), 5);
    Set(1, Var(6));  // an ID of 1,000,000 or more is taken as it is
    Eval(PlusOptions(3, 0, 0, kIndirect), 16);
    EXPECT_EQ(Get(6), 15);
}

// Properties 0 and 1 are the tile position, 2 and 3 the half-tile position. Tiles are found by
// halving first, rounding towards zero, and wrapping afterwards: x = -1 becomes 0 and stays 0,
// whereas wrapping first would give 39 and then 19. Half tiles wrap at twice the map size, so 41
// becomes 41 - 40 = 1 and -3 becomes -3 + 30 = 27.
TEST_F(VariablePlusTest, CharacterPositionsWrapAroundTheMap) {
    g_WorldState.player.x = -2;
    EXPECT_EQ(Eval(PlusOptions(1), -2, 0), 19);
    g_WorldState.player.x = -1;
    EXPECT_EQ(Eval(PlusOptions(1), -2, 0), 0);
    g_WorldState.player.x = 41;
    g_WorldState.player.y = -3;
    EXPECT_EQ(Eval(PlusOptions(1), -2, 2), 1);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 3), 27);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 1), 14);  // -3 / 2 = -1 -> 14
}

TEST_F(VariablePlusTest, CharacterPropertiesOfThePlayerAndEvents) {
    g_WorldState.player.height = 3;
    g_WorldState.player.direction = 8;
    g_WorldState.player.shadowIndex = {4};
    EXPECT_EQ(Eval(PlusOptions(1), -2, 4), 3);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 5), 8);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 8), 4);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 10), -2);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 12), 0);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 23), 0);
    g_WorldState.player.shadowIndex.clear();
    EXPECT_EQ(Eval(PlusOptions(1), -2, 8), -1);

    // Two pages whose conditions hold: the appearance follows page 1, the running page stays 0.
    Game_Event& event = AddMapEvent(4, {{}, {}});
    event.x = 6;
    event.y = 6;
    event.trigger = 2;
    event.activePage = 0;
    // The two page fields differ on purpose, so that reading the wrong one shows. Property 12
    // counts from 1: applied page 1 reads as 2, and no page, -1, reads as 0.
    event.appliedPage = 1;
    event.definition.pages[0].extraBytes = {9, 8, 7};
    EXPECT_EQ(Eval(PlusOptions(1), 4, 12), 2);
    EXPECT_EQ(g_WorldState.currentMap.events[0].appliedPage, 1);
    EXPECT_EQ(g_WorldState.currentMap.events[0].activePage, 0);
    EXPECT_EQ(Eval(PlusOptions(1), 4, 13), 2);
    EXPECT_EQ(Eval(PlusOptions(1), 4, 14), 8);
    EXPECT_EQ(Eval(PlusOptions(1), 4, 15), 7);
    // With two bytes instead of three, even the second byte, 8, is no longer reported and property
    // 14 falls back to 0.
    g_WorldState.currentMap.events[0].definition.pages[0].extraBytes = {9, 8};
    EXPECT_EQ(Eval(PlusOptions(1), 4, 14), 0);
    // No page left to choose: nothing is applied.
    g_WorldState.currentMap.events[0].definition.pages.clear();
    g_WorldState.currentMap.events[0].activePage = -1;
    g_WorldState.currentMap.events[0].appliedPage = -1;
    EXPECT_EQ(Eval(PlusOptions(1), 4, 12), 0);
    EXPECT_EQ(Eval(PlusOptions(1), 4, 13), -1);
    EXPECT_EQ(Eval(PlusOptions(1), -1, 10, 4), 4);  // -1: this event
    EXPECT_EQ(Eval(PlusOptions(1), 99, 5), -1);     // no such character
    EXPECT_EQ(Eval(PlusOptions(1), -8, 5), -1);
}

TEST_F(VariablePlusTest, PagelessEventsHideSomePropertiesFromNewData) {
    Game_Event& event = AddEvent(2, 0, 0);
    event.erased = 1;
    event.activePage = 0;
    event.trigger = 3;
    // Values[15] acts as the data version here. At 321 the trigger of this event is hidden as -1;
    // at 320 the stored 3 still comes through.
    g_GameInfo.Values[15] = 321;
    EXPECT_EQ(Eval(PlusOptions(1), 2, 13), -1);
    g_GameInfo.Values[15] = 320;
    EXPECT_EQ(Eval(PlusOptions(1), 2, 13), 3);
}

// The end of the file name selects the rule, with the stored pattern at 2: "$" gives 0, a plain
// name the pattern itself, "T" 3 while moving and 0 at rest, and "TX" 5 while moving and 2 at
// rest. The row with .PNG shows that an upper-case extension does not hide the ending.
TEST_F(VariablePlusTest, AnimationPatternByChipKind) {
    struct Case {
        const char* graphic;
        bool moving;
        int expected;
    } cases[] = {{"a$.png", true, 0},  {"a.png", true, 2},       {"aT.png", true, 3},
                 {"aT.png", false, 0}, {"aTX.PNG", true, 2 + 3}, {"aTX.png", false, 2}};
    g_GameInfo.Options[7] = 3;
    for (const Case& c : cases) {
        g_WorldState.player.SetGraphic(c.graphic);
        g_WorldState.player.pattern = 2;
        g_WorldState.player.offGridPrev2 = c.moving ? 1 : 0;
        EXPECT_EQ(Eval(PlusOptions(1), -2, 16), c.expected) << c.graphic;
    }
}

TEST_F(VariablePlusTest, MovingAndSpriteProperties) {
    g_WorldState.player.prevPixelDoneY = 1;
    EXPECT_EQ(Eval(PlusOptions(1), -2, 17), 1);
    g_WorldState.player.prevPixelDoneY = 0;
    EXPECT_EQ(Eval(PlusOptions(1), -2, 17), 0);
    Game_Event& event = AddEvent(1, 4, 4);
    event.activePage = 0;
    // Drawn positions are in quarter pixels, so a half-tile cell is 2 * g_TileSize units wide. The
    // extra 3 is less than one pixel, yet it already counts as moving.
    event.realX = 4 * 2 * g_TileSize + 3;  // off the cell
    event.realY = 4 * 2 * g_TileSize;
    EXPECT_EQ(Eval(PlusOptions(1), 1, 17), 1);
    // The test did not set this flag; it is worked out during the call from the drawn position.
    EXPECT_EQ(g_WorldState.currentMap.events[0].offGrid, 1);

    EXPECT_EQ(Eval(PlusOptions(1), -2, 18), 0);  // no sprite
    CharacterSprite sprite(&g_WorldState.player);
    g_WorldState.player.pixelOffsetX = 3;
    g_WorldState.player.eightDirChip = 1;  // a plain chip of three patterns and eight directions: 6 columns
    EXPECT_EQ(Eval(PlusOptions(1), -2, 18), 6);
    // Eight directions fill four rows with two directions side by side, which is why the three
    // patterns take 6 columns.
    EXPECT_EQ(Eval(PlusOptions(1), -2, 19), 4);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 20), 0);
    g_WorldState.player.tileGraphic = 9;  // the sprite reloads for the tile it now shows
    EXPECT_EQ(Eval(PlusOptions(1), -2, 18), 1);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 19), 1);
    // The tile is reported as one more than tileGraphic, so 0 is left to mean that no tile is
    // shown.
    EXPECT_EQ(Eval(PlusOptions(1), -2, 20), 10);
    EXPECT_EQ(Eval(PlusOptions(1), -2, 21), 3);
    // The sprite is a local while the player is global, so the link must be cut before the sprite
    // goes out of scope.
    g_WorldState.player.sprite = nullptr;
}

TEST_F(VariablePlusTest, OnScreenTest) {
    // 640 x 480 screen, 16-pixel tiles; the view at the origin. The screen position is the
    // character's foot centre: half a tile right of its drawn X, a tile below its drawn Y.
    struct Case {
        // Positions are quarter pixels. With the foot centre 8 pixels right and 16 below, drawn x
        // -23 gives -15 and counts, while -24 gives -16 and does not. On the right 647 gives 655
        // and counts, 648 gives 656 and does not. Downwards 495 gives 511 and counts, 496 gives
        // 512 and does not.
        int qx, qy, expected;
    } cases[] = {{0, 0, 1},       {4 * -23, 0, 1}, {4 * -24, 0, 0}, {4 * 647, 0, 1},
                 {4 * 648, 0, 0}, {0, 4 * 495, 1}, {0, 4 * 496, 0}};
    // The default map of 20 x 15 tiles is only 320 x 240 pixels, smaller than the screen whose
    // edges are tested.
    g_WorldState.currentMap.mapData.settings.width = 100;
    g_WorldState.currentMap.mapData.settings.height = 100;
    for (const Case& c : cases) {
        g_WorldState.player.realX = c.qx;
        g_WorldState.player.realY = c.qy;
        EXPECT_EQ(Eval(PlusOptions(1), -2, 11), c.expected) << c.qx << " " << c.qy;
    }
}

TEST_F(VariablePlusTest, PositionQueriesOnTiles) {
    g_WorldState.currentMap.mapId = 4;
    // Layers are indexed by layer, x, y, so this is tile (2, 3) as the queries below name it.
    g_WorldState.currentMap.mapData.layers[0][2][3] = 5;       // cell 5 -> tile 37
    g_WorldState.currentMap.mapData.layers[1][2][3] = 300000;  // autotile 3 -> 2
    g_WorldState.currentMap.mapData.layers[0][4][4] = 20;      // tile 52
    g_GameInfo.TextsAreUtf8 = 1;
    EXPECT_EQ(Eval(PlusOptions(2, 0, 5), 2, 3), 37);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 6), 2, 3), 2);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 4), 2, 3), 2);  // top layer: 2 is 0, layer 1 is not
    EXPECT_EQ(Eval(PlusOptions(2, 0, 5, kHalf), 4, 6), 37);
    g_GameInfo.TextsAreUtf8 = 0;  // old numbering
    EXPECT_EQ(Eval(PlusOptions(2, 0, 5), 2, 3), 21);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 5), 4, 4), 36);
    // In the old numbering ordinary tiles begin at 16, right after the autotiles, so number 16
    // would be mistaken for cell value 0; the query answers -1 instead.
    g_WorldState.currentMap.mapData.layers[0][5][5] = 100000 * 17;  // autotile 17 -> 16 -> -1
    EXPECT_EQ(Eval(PlusOptions(2, 0, 5), 5, 5), -1);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 20), 5, 5), 0);
}

TEST_F(VariablePlusTest, PositionTagsAndTileFlags) {
    g_WorldState.currentMap.mapId = 4;
    g_WorldState.currentMap.tileTags.assign(64, 0);
    // Tags are looked up by tile number, not by cell value: 5 + 32 = 37 for layer 0 and 8 + 32 =
    // 40 for layer 2.
    g_WorldState.currentMap.tileTags[37] = 6;
    g_WorldState.currentMap.tileTags[40] = 9;
    g_WorldState.currentMap.mapData.layers[0][2][3] = 5;
    g_WorldState.currentMap.mapData.layers[2][2][3] = 8;
    g_GameInfo.Values[15] = 320;
    EXPECT_EQ(Eval(PlusOptions(2, 0, 8), 2, 3), 6);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 10), 2, 3), 9);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 9), 2, 3), 0);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 0, kHalf), 4, 6), 9);  // layer 2 first
    EXPECT_EQ(Eval(PlusOptions(2, 0, 0), 2, 3), 9);
    // Query 17 reads the flags kept in the tileset, a different list from currentMap.tileFlags,
    // which the passability test fills.
    g_WorldState.currentMap.tileset.tileFlags.assign(64, 0);
    // The query does not return the stored word: bits 4, 7 and 9, together 656, are repacked into
    // 21. Once the list is shorter than the tile number, the answer is -1.
    g_WorldState.currentMap.tileset.tileFlags[37] = 1 << 4 | 1 << 9 | 1 << 7;
    EXPECT_EQ(Eval(PlusOptions(2, 0, 17), 2, 3), 1 + 4 + 16);
    g_WorldState.currentMap.tileset.tileFlags.resize(30);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 17), 2, 3), -1);
}

TEST_F(VariablePlusTest, EventOnAPositionSkipsErasedEvents) {
    AddEvent(3, 5, 7).eraseFrames = 10;  // being erased
    AddEvent(8, 5, 7);
    AddEvent(2, 4, 6);
    // Events 8 and 2 both stand on this tile. The answer is 8, which was added first, and not the
    // lowest ID.
    EXPECT_EQ(Eval(PlusOptions(2, 0, 1), 2, 3), 8);  // tile (2, 3) holds half tiles 4-5, 6-7
    EXPECT_EQ(Eval(PlusOptions(2, 0, 1, kHalf), 4, 6), 2);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 1, kHalf), 4, 7), -1);
}

TEST_F(VariablePlusTest, BlockedQueriesAskThePassabilityOfTheRightCells) {
    // Tile (2, 3) is a quarter tile whose top-left quarter, half-tile cell (4, 6), is closed.
    g_WorldState.currentMap.mapData.layers[0] = MapLayer(20, 15);
    g_WorldState.currentMap.mapData.layers[0][2][3] = 1;
    g_WorldState.currentMap.tileFlags.assign(64, 0);
    // Cell value 1 is tile 33, because ordinary tiles start at 32 in this numbering.
    g_WorldState.currentMap.tileFlags[33] = kTileQuarter | 0x8;
    g_GameInfo.Options[9] = 0;
    EXPECT_EQ(Eval(PlusOptions(2, 0, 2), 2, 3), 0);  // the footprint's lower row is the open bottom half
    g_GameInfo.Options[9] = 1;
    // The same tile and flags now give the opposite answer; only Options[9] has changed, which
    // makes the footprint take in the upper row too.
    EXPECT_EQ(Eval(PlusOptions(2, 0, 2), 2, 3), 1);  // a tall footprint reaches the closed quarter
    EXPECT_EQ(Eval(PlusOptions(2, 0, 2, kHalf), 4, 6), 1);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 2, kHalf), 5, 6), 0);
    g_GameInfo.Options[9] = 0;
    AddEvent(1, 8, 8).graphicName = "npc.png";
    // Query 3 counts events and query 2 only the map itself, so the same tile is blocked for one
    // and free for the other.
    EXPECT_EQ(Eval(PlusOptions(2, 0, 3), 4, 4), 1);  // an event on (8, 8)
    EXPECT_EQ(Eval(PlusOptions(2, 0, 2), 4, 4), 0);
}

TEST_F(VariablePlusTest, AutotileQueriesNeedARendererAndAnAutotile) {
    g_WorldState.currentMap.mapData.layers[0][1][1] = 300000;
    EXPECT_EQ(Eval(PlusOptions(2, 0, 15), 1, 1), -1);  // nothing drawn yet
    MapTileRenderer renderer;
    // Drawing is what gives the autotile queries something to ask; merely constructing a renderer
    // is not what this test relies on.
    renderer.DrawLayers(0, 0);
    EXPECT_EQ(Eval(PlusOptions(2, 0, 16), 1, 1), 2);
    // Half-tile cell (3, 2) halves to tile (1, 1), the autotile placed above.
    EXPECT_EQ(Eval(PlusOptions(2, 0, 12, kHalf), 3, 2), 1);  // the first frame of an autotile without an image
    g_WorldState.currentMap.mapData.layers[0][1][1] = 5;
    EXPECT_EQ(Eval(PlusOptions(2, 0, 11), 1, 1), -1);
    // The renderer is destroyed when the test body ends, before TearDown runs, so the global
    // pointer has to be cleared here.
    g_LastDrawingRenderer = nullptr;
}

TEST_F(VariablePlusTest, OutOfMapPositionIsReportedOncePerRunInTestPlay) {
    g_IsTestPlay = 1;
    Eval(PlusOptions(2, 0, 5), 25, 3);
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find("25"), std::string::npos) << log;
    EXPECT_NE(log.find("19"), std::string::npos) << log;  // the map's last column
    Eval(PlusOptions(2, 0, 5), 25, 3);
    EXPECT_EQ(TakeErrorLog(), "");
    struct Case {
        int version;
        int flags;
        int testPlay;
    } silent[] = {{229, 0, 1}, {320, 1, 1}, {320, 0, 0}};
    for (const Case& c : silent) {
        // Each round is armed again. Otherwise the silence could come from the report already made
        // above and not from the version, the start flag or test play being off.
        PositionErrorPending = 1;
        g_GameInfo.Values[15] = static_cast<int16_t>(c.version);
        g_StartOptionFlags = c.flags;
        g_IsTestPlay = c.testPlay;
        Eval(PlusOptions(2, 0, 5), -1, 0);
        EXPECT_EQ(TakeErrorLog(), "") << c.version << " " << c.flags;
    }
    // TearDown switches test play off but does not touch this flag, so it is restored here.
    g_StartOptionFlags = 0;
}

TEST_F(VariablePlusTest, OtherValues) {
    // Query 0 names the map being moved to while a transfer is pending, here 9, and the current
    // map, 4, once it is not.
    g_CoreState.runtime.request.transfer.pending = 1;
    g_CoreState.runtime.request.transfer.map = 9;
    {
        // While a transfer to another map is pending the run loop holds every list: the
        // handler is run alone.
        EventInterpreter context;
        Start(context, {Plus(Var(1), PlusOptions(3), 0)});
        context.currentCommand = &context.ownList[0];
        CmdVariableOperationPlus(context);
    }
    EXPECT_EQ(Get(1), 9);
    g_CoreState.runtime.request.transfer.pending = 0;
    EXPECT_EQ(Eval(PlusOptions(3), 0), 4);
    g_CoreState.systemState.currentBgm = 3;
    g_CoreState.runtime.spareSound.start[0] = 50;
    EXPECT_EQ(Eval(PlusOptions(3), 1), 3);
    // The spare sounds start at 50, so 52 is not reported as a BGM number and reads as -1, while 3
    // was returned unchanged.
    g_CoreState.systemState.currentBgm = 52;
    EXPECT_EQ(Eval(PlusOptions(3), 1), -1);
    g_CoreState.inputState.mouseLeftHeld = 1;
    g_CoreState.inputState.mouseRightPressed = 1;
    // Buttons read as 1 when held, 2 when just pressed and 0 otherwise.
    EXPECT_EQ(Eval(PlusOptions(3), 7), 1);
    EXPECT_EQ(Eval(PlusOptions(3), 8), 2);
    EXPECT_EQ(Eval(PlusOptions(3), 9), 0);
    // The last argument is the context's event ID, not an operand: query 14 returns the event that
    // runs the command.
    EXPECT_EQ(Eval(PlusOptions(3), 14, 0, 6), 6);
    g_WorldState.currentMap.mapData.settings.settingValue = 77;
    EXPECT_EQ(Eval(PlusOptions(3), 25), 77);
    EXPECT_EQ(Eval(PlusOptions(3), 28), 0);
    struct Lang {
        int option;
        int expected;
    } langs[] = {{0, 1}, {2, 6}, {5, 2}, {7, 0}, {102, 6}};
    for (const Lang& l : langs) {
        g_GameInfo.Options[17] = static_cast<uint8_t>(l.option);
        EXPECT_EQ(Eval(PlusOptions(3), 24), l.expected) << l.option;
    }
}

TEST_F(VariablePlusTest, InnermostMainContext) {
    // The command runs in Eval's own context, but queries 18 and 19 look at the main interpreter,
    // which is idle at this point.
    EXPECT_EQ(Eval(PlusOptions(3), 18), -1);
    EXPECT_EQ(Eval(PlusOptions(3), 19), -1);
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    std::vector<EventCommand> list = WithEnd({});
    main.list = &list;
    main.eventId = 5;
    main.line = 3;
    EXPECT_EQ(Eval(PlusOptions(3), 18), 5);
    main.children.emplace_back();
    main.children[0].commonId = 2;
    main.children[0].line = 8;
    // A common event is reported as 500000 plus its number, which keeps it apart from map event
    // IDs such as 5.
    EXPECT_EQ(Eval(PlusOptions(3), 18), 500002);
    EXPECT_EQ(Eval(PlusOptions(3), 19), 8);
    main.children[0].commonId = -1;
    EXPECT_EQ(Eval(PlusOptions(3), 19), -1);
    // The main interpreter is global and points at the local list, so it is replaced before that
    // list is destroyed.
    main = EventInterpreter();
}

TEST_F(VariablePlusTest, EventUnderTheMouse) {
    EXPECT_EQ(Eval(PlusOptions(3), 13), -1);
    Game_Event& a = AddEvent(7, 0, 0);
    a.realX = 4 * 32;
    a.realY = 4 * 32;
    Game_Event& b = AddEvent(3, 0, 0);
    b.realX = 4 * 32;
    b.realY = 4 * 32;
    // An event normally catches the mouse only in the lower half of its tile; a tall one catches
    // it in the upper half as well. The tile spans y 32 to 47, so 34 is in the upper half and 45
    // in the lower.
    b.tall = 1;
    g_CoreState.inputState.mouseX = 40;
    g_CoreState.inputState.mouseY = 34;  // upper half of the tile: only b counts there
    EXPECT_EQ(Eval(PlusOptions(3), 13), 3);
    g_WorldState.currentMap.events[1].tall = 0;
    EXPECT_EQ(Eval(PlusOptions(3), 13), -1);
    g_CoreState.inputState.mouseY = 45;
    EXPECT_EQ(Eval(PlusOptions(3), 13), 3);  // the smallest ID of both
}

TEST_F(VariablePlusTest, PictureProperties) {
    // Property 9 asks whether the picture exists, so a missing picture reads as 0 there, while
    // other properties read as -1.
    EXPECT_EQ(Eval(PlusOptions(4), 5, 9), 0);
    EXPECT_EQ(Eval(PlusOptions(4), 5, 0), -1);
    // Queued shows: the pictures exist, with their constructed values.
    PictureShowArgs show;
    show.delay = 5;
    ShowPictureRange(5, 5, show);
    ShowPictureRange(9, 9, show);
    EXPECT_EQ(Eval(PlusOptions(4), 5, 4), 1);
    EXPECT_EQ(Eval(PlusOptions(4), 5, 11), 100);
    // Picture 7 lies between the two that were queued; a number in the gap still counts as
    // missing.
    EXPECT_EQ(Eval(PlusOptions(4), 7, 9), 0);
    EXPECT_EQ(Eval(PlusOptions(4), 10, 2), -1);
    Set(2, 9);
    // The picture operand may refer to a variable: variable 2 holds 9, so picture 9 is examined.
    EXPECT_EQ(Eval(PlusOptions(4), Var(2), 9), 1);
    EXPECT_EQ(Eval(PlusOptions(4), Var(2), 22), 0);  // the movie length of a picture showing no movie
}

}  // namespace
