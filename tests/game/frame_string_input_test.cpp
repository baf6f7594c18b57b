// The string-input box of a parallel map event is drawn over the frame, as the main context's
// is. The game runs in process; its frame is compared with a stored picture.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "platform/graphics.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"
#include "tools/gamedata/database_writer.h"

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

TEST(FrameStringInput, AParallelMapEventsInputBoxIsDrawn) {
    ResultWorld world = OneMapWorld(10, 8);
    EventPage typing;
    typing.startTrigger = 2;  // parallel: the event runs its own context
    typing.commands = {SetSystemValue(40, kBoxX), SetSystemValue(41, kBoxY), SetStringVariable(1, "Hello"),
                       Code(kCodeStringOperation, {StringVariable(1), kTypedText | kStartsWithCurrent, 10})};
    world.maps[0].first.map.events = {EventWithPage(0, 1, 1, typing)};
    GameDescription game = ResultGame({}, "", world);
    game.commonEvents[0].trigger = 0x20;  // called only: the main context stays idle
    // The system database's colours (type 12): the box's text and caret in a light yellow.
    const DatabaseFiles colours = DescribeDatabase(
        {DatabaseTypeDesc{"", {{"R"}, {"G"}, {"B"}}, std::vector<DatabaseRowDesc>(13, {"", {255, 240, 120}})}});
    game.databases[2].types[12] = colours.types[0];
    game.databases[2].typeDefs[12] = colours.typeDefs[0];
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

}  // namespace
