// The string-input box of a parallel map event is drawn over the frame, as the main context's
// is, and several open boxes are drawn main first, then the map events', then the parallel common
// events'. The game runs in process; its frames are compared with stored pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "interpreter/command_codes.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr int32_t kTypedText = 3, kStartsWithCurrent = 0x2000;
constexpr int kBoxX = 24, kBoxY = 40;

EventCommand SetSystemValue(int n, int32_t value) {
    return Code(kCodeVariableOperation, {kSystemValue + n, value, 0, 0});
}

// Pixels of the back screen that differ from the colour at (0, 0) inside the box x0..x1, y0..y1.
int MarkedPixels(int x0, int y0, int x1, int y1) {
    const uint32_t ground = GetImagePixel(GetBackScreen(), 0, 0);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += GetImagePixel(GetBackScreen(), x, y) != ground;
    return count;
}

// The system database's colours (type 12): the box's text in a light yellow, its caret (row 11)
// in `caret`.
void SetInputColours(GameDescription& game, const std::vector<DatabaseCell>& caret) {
    std::vector<DatabaseRowDesc> rows(13, {"", {255, 240, 120}});
    rows[11].cells = caret;
    const DatabaseFiles colours = DescribeDatabase({DatabaseTypeDesc{"", {{"R"}, {"G"}, {"B"}}, rows}});
    game.databases[2].types[12] = colours.types[0];
    game.databases[2].typeDefs[12] = colours.typeDefs[0];
}

// Whether the context, or the common event it runs, has its input box open.
bool HasOpenBox(const EventInterpreter& context) {
    const EventInterpreter* innermost = &context;
    while (!innermost->children.empty()) innermost = &innermost->children.front();
    return innermost->stringInputHandle != 0;
}

// Fills string variable n with `text` and opens an input box into it, starting with that text.
std::vector<EventCommand> OpenInputWith(int n, const std::string& text) {
    return {SetStringVariable(n, text),
            Code(kCodeStringOperation, {StringVariable(n), kTypedText | kStartsWithCurrent, 10})};
}

TEST(FrameStringInput, AParallelMapEventsInputBoxIsDrawn) {
    ResultWorld world = OneMapWorld(10, 8);
    EventPage typing;
    typing.startTrigger = 2;  // parallel: the event runs its own context
    std::vector<EventCommand> commands = {SetSystemValue(40, kBoxX), SetSystemValue(41, kBoxY)};
    Append(commands, OpenInputWith(1, "Hello"));
    typing.commands = commands;
    world.maps[0].first.map.events = {EventWithPage(0, 1, 1, typing)};
    GameDescription game = ResultGame({}, "", world);
    game.commonEvents[0].trigger = 0x20;     // called only: the main context stays idle
    SetInputColours(game, {255, 240, 120});  // the caret in the text's colour
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    InProcessGame running(folder.path(), kWidth, kHeight);
    ASSERT_TRUE(running.Start());
    running.DrawnFrames(3);
    // The typed text "Hello" and its caret stand at the box's place, and nothing else is drawn.
    EXPECT_GT(MarkedPixels(kBoxX, kBoxY, kWidth, kHeight), 40);
    EXPECT_EQ(MarkedPixels(0, 0, kWidth, kBoxY), 0);
    EXPECT_EQ(MarkedPixels(0, 0, kBoxX, kHeight), 0);
    ExpectImageMatchesReference(GetBackScreen(), "game/reference/parallel_event_string_input.png");
}

// One box for each kind of context, all at the box's one place: the main context's "-", the map
// event's two bars, the common event's two bars after three spaces. Each box's line crosses the
// caret of the box before it and no other (the bars leave a pixel free at each character's
// left), so the picture shows the order: a caret drawn after the line that crosses it stands whole.
TEST(FrameStringInput, OpenBoxesAreDrawnMainThenMapEventsThenCommonEvents) {
    ResultWorld world = OneMapWorld(10, 8);
    EventPage event;
    event.startTrigger = 2;  // parallel: the event runs its own context
    event.commands = OpenInputWith(2, "━━");
    world.maps[0].first.map.events = {EventWithPage(0, 1, 1, event)};
    std::vector<EventCommand> main = {SetSystemValue(8, 20), SetSystemValue(40, kBoxX), SetSystemValue(41, kBoxY)};
    Append(main, OpenInputWith(1, "-"));
    GameDescription game = ResultGame(main, "", world);
    game.commonEvents.push_back(KeyWatcher(OpenInputWith(3, "   ━━")));
    SetInputColours(game, {255, 40, 40});
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    InProcessGame running(folder.path(), kWidth, kHeight);
    ASSERT_TRUE(running.Start());
    // A game opens one box at a time: the owner mark is taken away after each frame, so that the
    // map event, then the main context, then the common event open theirs.
    for (int frame = 0; frame < 4; ++frame) {
        running.DrawnFrames(1);
        g_CoreState.runtime.stringInputOwner = 0;
    }
    const CurrentMap& map = g_WorldState.currentMap;
    ASSERT_FALSE(map.events.front().interpreters.empty());
    ASSERT_FALSE(map.parallelSlots.front().interpreters.empty());
    EXPECT_TRUE(HasOpenBox(g_InterpreterState.mainInterpreter));
    EXPECT_TRUE(HasOpenBox(map.events.front().interpreters.front()));
    EXPECT_TRUE(HasOpenBox(map.parallelSlots.front().interpreters.front()));
    ExpectImageMatchesReference(GetBackScreen(), "game/reference/string_inputs_draw_order.png");
}

}  // namespace
