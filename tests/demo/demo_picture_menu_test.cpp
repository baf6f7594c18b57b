// The demo's picture menu in the real player: the flower bed's commands, taken from the forest map
// make-demo writes, run with a watcher event that closes the messages and presses the arrow keys
// and the decide or cancel key once the menu waits; the cursor after each key, the key that ended
// the menu and where the cursor picture stands go to the result file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "data/map_file.h"
#include "interpreter/command_codes.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using picture_test::ReadPicture;

// The demo's menu: variable 10 its cursor, 11 the key read; picture 40 its cursor.
constexpr int kCursorPicture = 40;

// The commands of the forest map's event that shows the panel pictures.
std::vector<EventCommand> FlowerBedCommands(const fs::path& demo) {
    MapData forest;
    EXPECT_TRUE(LoadDemoMap(demo, "MapData/Forest.mps", forest));
    for (const MapEventDef& event : forest.events)
        for (const EventPage& page : event.pages)
            for (const EventCommand& command : page.commands)
                if (command.args.size() > 2 && command.args[0] == kCodePicture && command.args[2] == kCursorPicture) {
                    std::vector<EventCommand> commands = page.commands;
                    // The list's closing command would end it before what the test appends.
                    while (!commands.empty() && !commands.back().args.empty() && commands.back().args[0] <= 0)
                        commands.pop_back();
                    return commands;
                }
    ADD_FAILURE() << "the forest has no picture menu";
    return {};
}

// A key pressed by the simulate-key command.
EventCommand Press(int32_t key) { return Code(kCodeSimulateKeyInput, {key}); }
// The mouse pointer moved to (x, y), and a click of its left button.
std::vector<EventCommand> PointAt(int x, int y) {
    return {Code(kCodeVariableOperation, {kSystemValue + 71, x, 0, 0}),
            Code(kCodeVariableOperation, {kSystemValue + 72, y, 0, 0})};
}
EventCommand LeftClick() { return Code(kCodeSimulateKeyInput, {2 << 28 | 0x1}); }

// Every frame: while a message shows, the decide key every fourth frame; while the menu waits
// (its cursor shown, no message), the menu's frames count in v21 and `keys` (a key, or what the
// mouse does) come at their frames, each followed five frames later by the cursor's value in s1;
// the cursor picture's x and zoom go to v13 and v14 once it has grown over the chosen panel.
CommonEvent MenuWatcher(const std::vector<std::pair<int, std::vector<EventCommand>>>& keys) {
    std::vector<EventCommand> c = {
        CalculateVariable(20, NumberVariable(20), kAdd, 1),
        CalculateVariable(23, kMessageShown, kAdd, 0),
        CalculateVariable(24, NumberVariable(20), kModulo, 4),
        CalculateVariable(25, NumberVariable(23), kMultiply, 10),
        CalculateVariable(25, NumberVariable(25), kAdd, NumberVariable(24)),
        ReadPicture(22, kCursorPicture, 9),
        CalculateVariable(26, NumberVariable(22), kMultiply, 10),
        CalculateVariable(26, NumberVariable(26), kAdd, NumberVariable(23)),
    };
    Append(c, If(25, 10, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDecide})}));
    Append(c, If(26, 10, kEqual, 0, {CalculateVariable(21, NumberVariable(21), kAdd, 1)}));
    for (const auto& [frame, key] : keys) {
        Append(c, If(21, frame, kEqual, 0, key));
        Append(c, If(21, frame + 5, kEqual, 0,
                     {MakeCommand({kCodeStringOperation, StringVariable(1), 0x100, 0}, {"\\v[10] "})}));
    }
    // Twenty frames after the end key the cursor has finished growing over its panel.
    Append(c, If(21, keys.back().first + 20, kEqual, 0,
                 {ReadPicture(13, kCursorPicture, 0), ReadPicture(14, kCursorPicture, 11)}));
    return KeyWatcher(c);
}

struct MenuRun {
    std::string cursors;  // the cursor after each key
    int key = 0;          // the key that ended the menu
    int x = 0, zoom = 0;  // the cursor picture afterwards
};

MenuRun RunMenu(const std::vector<std::pair<int, std::vector<EventCommand>>>& keys) {
    TempFolder demo, game;
    MenuRun result;
    if (!MakeDemoGame(demo.path(), false)) {
        ADD_FAILURE() << "make-demo failed";
        return result;
    }
    std::vector<EventCommand> commands = FlowerBedCommands(demo.path());
    GameDescription description = ResultGame(commands, "\\v[11] \\v[13] \\v[14] \\s[1]");
    description.commonEvents.push_back(MenuWatcher(keys));
    EXPECT_TRUE(WriteGame(game.path().string(), description));
    for (const char* folder : {"Picture", "SystemFile"})
        fs::copy(demo.path() / "Data" / folder, game.path() / "Data" / folder, fs::copy_options::recursive);
    RunToTheEnd(game.path(), {}, 0);
    std::istringstream in(ReadResult(game.path()));
    in >> result.key >> result.x >> result.zoom;
    std::getline(in >> std::ws, result.cursors);
    return result;
}

TEST(DemoPictureMenu, ArrowKeysMoveTheCursorOverThePanelsAndDecideOrCancelEndsTheMenu) {
    struct Case {
        const char* name;
        int32_t endKey;
        int expectedKey;
    };
    for (const Case& c : {Case{"decide", kDecide, 10}, Case{"cancel", kCancel, 11}}) {
        SCOPED_TRACE(c.name);
        // Right three times (the cursor stops at the third panel), left once, then the end key.
        const MenuRun run = RunMenu({{5, {Press(kRight)}},
                                     {11, {Press(kRight)}},
                                     {17, {Press(kRight)}},
                                     {23, {Press(kLeft)}},
                                     {29, {Press(c.endKey)}}});
        EXPECT_EQ(run.cursors, "1 2 2 1 1 ");
        EXPECT_EQ(run.key, c.expectedKey);
        // The cursor grows over the middle panel, in the middle of the 640-pixel screen.
        EXPECT_EQ(run.x, 320);
        EXPECT_EQ(run.zoom, 130);
    }
}

// The menu takes the mouse as the choices do: the pointer moved over a panel puts the cursor
// there, and a left click on a panel picks it. The menu took the keys only.
TEST(DemoPictureMenu, ThePointerMovesTheCursorOverAPanelAndAClickPicksIt) {
    // Over the third panel, then (the pointer resting) a click; the first panel, clicked at once.
    const MenuRun run = RunMenu({{5, PointAt(450, 200)}, {11, {LeftClick()}}});
    EXPECT_EQ(run.cursors, "2 2 ");
    EXPECT_EQ(run.key, 10);
    EXPECT_EQ(run.x, 450);
    EXPECT_EQ(run.zoom, 130);
    std::vector<EventCommand> clickFirst = PointAt(200, 180);
    clickFirst.push_back(LeftClick());
    const MenuRun first = RunMenu({{5, clickFirst}});
    EXPECT_EQ(first.key, 10);
    EXPECT_EQ(first.x, 190);
}

}  // namespace
