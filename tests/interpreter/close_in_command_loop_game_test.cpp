// SIGTERM (the window's close) during an endless loop of commands that never wait: the player
// ends in order within moments, whatever the loop's commands are, instead of after the frame's
// millions of commands (which took from seconds to many minutes by the command).
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/flat_png.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The player's processor seconds after the close: an orderly end takes well under one, far below
// what the slowest loops took without the answer.
constexpr double kAnswerBoundSeconds = 5;

std::vector<EventCommand> EndlessLoop(std::vector<EventCommand> body) {
    std::vector<EventCommand> loop = {Code(kCodeLoopStart)};
    for (EventCommand& command : body) loop.push_back(Indented(std::move(command), 1));
    loop.push_back(Code(kCodeLoopEnd));
    return loop;
}

// Writes "busy.txt", then loops forever: in the autorun common event, or in an autorun map event.
GameDescription BusyGame(const std::vector<EventCommand>& body, bool inMapEvent) {
    std::vector<EventCommand> commands = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt")};
    Append(commands, EndlessLoop(body));
    if (!inMapEvent) {
        GameDescription game = ResultGame(commands, "unreached");
        CommonEvent callee;
        callee.index = 1;
        callee.name = "callee";
        callee.commands = {CalculateVariable(2, NumberVariable(2), kAdd, 1), SetStringVariable(3, "\\v[2]")};
        game.commonEvents.push_back(callee);
        return game;
    }
    ResultWorld world = OneMapWorld(4, 4);
    EventPage page;
    page.startTrigger = 1;  // autorun
    page.commands = commands;
    world.maps[0].first.map.events = {EventWithPage(0, 1, 1, page)};
    GameDescription game = ResultGame({}, "", world);
    game.commonEvents.clear();
    return game;
}

TEST(CloseInCommandLoopGame, SigtermEndsEveryKindOfEndlessLoopAtOnce) {
    using picture_test::PictureCommand;
    const struct {
        const char* name;
        std::vector<EventCommand> body;
        bool inMapEvent = false;
    } cases[] = {
        {"read a text file", {ReadFileIntoString(1, "small.txt")}},
        {"read a missing file", {ReadFileIntoString(1, "missing.txt")}},
        {"read a binary file", {ReadFileIntoString(1, "p.png")}},
        {"show a picture", {PictureCommand(picture_test::kShow, 1, {}, "p.png")}},
        {"string operations", {SetStringVariable(1, "a\\v[1]b"), SetStringVariable(4, "\\s[1]\\s[1]")}},
        {"precompiled variable operations", {CalculateVariable(1, NumberVariable(1), kAdd, 1)}},
        {"variable operations in a map event", {CalculateVariable(1, NumberVariable(1), kAdd, 1)}, true},
        {"calls", {CallCommonEvent(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_TRUE(WriteGame(folder.path().string(), BusyGame(c.body, c.inMapEvent)));
        WriteFileText(folder.path() / "small.txt", "a few words\n");
        WriteFlatPng(folder.path() / "p.png", 16, 16);
        WriteFlatPng(folder.path() / "Data/p.png", 16, 16);
        const double seconds = CloseWhenBusy(folder.path());
        RecordProperty(std::string("cpuSecondsAfterClose, ") + c.name, std::to_string(seconds));
        std::cout << c.name << ": " << seconds << " processor seconds after the close\n";
        EXPECT_LT(seconds, kAnswerBoundSeconds);
    }
}

}  // namespace
