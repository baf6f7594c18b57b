/*
 * Builds small games for the player's tests, runs the player and judges how the run ended. The
 * command builders make single event commands or short lists, which ResultGame puts into an
 * autorun event that finishes by writing a result file and ending the game; KeyWatcher and
 * ScreenSaver make a parallel event to go beside it. RunToTheEnd and CloseWhenBusy run a game from
 * its folder and check the exit, and ReadResult fetches what the game wrote. EnglishMessage and
 * LoadDemoMap change a global for one call and put it back.
 */
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "interpreter/command_codes.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kVariableOperation = 121;
constexpr int32_t kStringOperation = 122;
constexpr int32_t kCallEvent = 210;
constexpr int32_t kEndGame = 175;
constexpr int32_t kCommonEventCallBase = 500000;
constexpr int32_t kStringSet = 0x000;
constexpr int32_t kStringReadFile = 0x500;
constexpr int32_t kStringWriteFile = 0x600;
constexpr int kNormalVariables = 100;
constexpr uint8_t kAutorunWhenVariable0IsZero = 0x21;  // start type 1, comparison "equal"

}  // namespace

// The calculation goes into the last argument from bit 12 up. An operand is a plain number or a
// NumberVariable reference, as in ScreenSaver, which adds 1 to variable 10 this way.
EventCommand CalculateVariable(int n, int32_t left, Calculation calculation, int32_t right) {
    return MakeCommand({kVariableOperation, NumberVariable(n), left, right, calculation << 12});
}

// An assignment is written as the sum value + 0.
EventCommand SetVariable(int n, int32_t value) { return CalculateVariable(n, value, kAdd, 0); }

EventCommand SetStringVariable(int n, const std::string& text) {
    return MakeCommand({kStringOperation, StringVariable(n), kStringSet, 0}, {text});
}

EventCommand ReadFileIntoString(int n, const std::string& file) {
    return MakeCommand({kStringOperation, StringVariable(n), kStringReadFile, 0}, {file});
}

EventCommand WriteStringToFile(int n, const std::string& file) {
    return MakeCommand({kStringOperation, StringVariable(n), kStringWriteFile, 0}, {file});
}

// The event is named by its index on top of the base: index 1 is called as 500001.
EventCommand CallCommonEvent(int index) { return MakeCommand({kCallEvent, kCommonEventCallBase + index, 0}); }

EventCommand EndGame() { return MakeCommand({kEndGame}); }

EventCommand Wait(int frames) { return MakeCommand({kCodeWait, frames}); }

// Writes "ready" to one file, then reads the other once a frame until it exists. The loop ends
// when the text read differs from "<NoFile>", so the test may create the go file even before the
// game looks for it. The string variables firstString and the one after it are overwritten.
std::vector<EventCommand> WaitForTheTest(const TestHandshake& files) {
    // The comparison shares an argument with the variable's number, so it is combined into it as a
    // high bit.
    constexpr int32_t kStringNotEqual = 1 << 28;
    const int said = files.firstString, read = files.firstString + 1;
    return {SetStringVariable(said, "ready"),
            WriteStringToFile(said, files.ready),
            Code(kCodeLoopStart),
            Indented(ReadFileIntoString(read, files.go), 1),
            Code(kCodeStringCondition, {1, StringVariable(read) | kStringNotEqual}, 1, {"<NoFile>"}),
            Code(kCodeCase, {1}, 1),
            Code(kCodeBreakLoop, {}, 2),
            Code(kCodeBranchEnd, {}, 1),
            Code(kCodeWait, {1}, 1),
            Code(kCodeLoopEnd)};
}

EventCommand ReadSaveData(int32_t destination, int32_t slot, int32_t id) {
    return Code(kCodeReadSaveData, {destination, slot, id, 0});
}

EventCommand WriteSaveData(int32_t source, int32_t slot, int32_t id) {
    return Code(kCodeWriteSaveData, {source, slot, id, 0});
}

// Index 1 places the event right after the main event, which ResultGame gives index 0.
CommonEvent KeyWatcher(std::vector<EventCommand> commands) {
    CommonEvent watcher;
    watcher.index = 1;
    watcher.name = "keys";
    watcher.trigger = 0x03;  // parallel, always
    watcher.commands = std::move(commands);
    return watcher;
}

// Counts its own runs in variable 10, which the rest of the game must leave alone. With frame 5
// and a count from 0, the fifth run saves the screen and the sixth ends the game.
CommonEvent ScreenSaver(int frame, const std::string& file) {
    std::vector<EventCommand> commands = {CalculateVariable(10, NumberVariable(10), kAdd, 1)};
    Append(commands, If(10, frame, kEqual, 0, {Code(kCodeSystemOperation, {kSaveScreen}, 0, {file})}));
    Append(commands, If(10, frame + 1, kEqual, 0, {EndGame()}));
    return KeyWatcher(std::move(commands));
}

// Sets the indent outright; what the command had before is lost.
EventCommand Indented(EventCommand command, int indent) {
    command.indent = static_cast<int8_t>(indent);
    return command;
}

// MakeCommand expects the code as the first number, so it is put in front of the arguments.
EventCommand Code(int32_t code, std::vector<int32_t> args, int indent, std::vector<std::string> texts) {
    args.insert(args.begin(), code);
    return MakeCommand(std::move(args), std::move(texts), static_cast<int8_t>(indent));
}

// Gives the condition, its case 1, the body and the branch end. With indent 0 the body stands at 1
// and the other three at 0. Body commands lose their own indents, so the body is meant to be a
// flat list.
std::vector<EventCommand> If(int n, int32_t value, Comparison comparison, int indent, std::vector<EventCommand> body) {
    std::vector<EventCommand> list = {MakeCommand({kCodeVariableCondition, 1, NumberVariable(n), value, comparison}, {},
                                                  static_cast<int8_t>(indent)),
                                      Code(kCodeCase, {1}, indent)};
    for (EventCommand& command : body) list.push_back(Indented(command, indent + 1));
    list.push_back(Code(kCodeBranchEnd, {}, indent));
    return list;
}

void Append(std::vector<EventCommand>& list, const std::vector<EventCommand>& more) {
    list.insert(list.end(), more.begin(), more.end());
}

GameDescription ResultGame(std::vector<EventCommand> commands, const std::string& resultText) {
    ResultWorld world;
    MapFileDescription map;
    map.fileName = kResultMapFile;
    world.maps.push_back({map, 0});
    world.tileset.tileFlags.assign(64, 0);
    world.tileset.tileTags.assign(64, 0);
    return ResultGame(std::move(commands), resultText, world);
}

// Without common events nothing writes a result or ends the game, so the run has to be closed from
// outside.
GameDescription IdleGame() {
    GameDescription game = ResultGame({}, "");
    game.commonEvents.clear();
    return game;
}

ResultWorld OneMapWorld(int width, int height) {
    MapFileDescription file;
    file.fileName = kResultMapFile;
    file.map.settings.width = width;
    file.map.settings.height = height;
    // The size is held by the settings and by each layer, and the two must agree.
    for (size_t l = 0; l < 3; ++l) file.map.layers[l] = MapLayer(width, height, l == 0 ? 0 : 100000);
    ResultWorld world;
    world.maps = {{file, 0}};
    world.tileset.tileFlags.assign(64, 0);
    world.tileset.tileTags.assign(64, 0);
    return world;
}

// The given commands run first, then the result is written and the game ends. Commands that end
// the game themselves therefore leave no result file.
GameDescription ResultGame(std::vector<EventCommand> commands, const std::string& resultText,
                           const ResultWorld& world) {
    GameDescription game;
    game.info.Options[20] = 1;  // English interface: the tests read the player's messages in English
    CommonEvent main;
    main.index = 0;
    main.name = "main";
    main.trigger = kAutorunWhenVariable0IsZero;
    main.commands = std::move(commands);
    // The result goes through the string variable the game itself uses last.
    main.commands.push_back(SetStringVariable(99, resultText));
    main.commands.push_back(WriteStringToFile(99, kResultFile));
    main.commands.push_back(EndGame());
    game.commonEvents = {main};
    // The system database sizes the variable store: type 14 holds the normal variables.
    std::vector<DatabaseTypeDesc> system;
    // All 24 types get one placeholder row, so that the types set by number below exist and the
    // others are not empty.
    for (int type = 0; type < 24; ++type) system.push_back(DatabaseTypeDesc{"", {{"値"}}, {{"", {0}}}});
    // Type 0 lists the maps with their loop setting.
    system[0] = DatabaseTypeDesc{"", {{"マップファイル", true}, {"BGM"}, {"BGS"}, {"ループ"}}, {}};
    // Rows and map files are added in the same order, so a map's number is its place in
    // world.maps. The start position below names map 0, the first one.
    for (const auto& [map, loop] : world.maps) {
        // Entering a map keeps the music that plays (-2).
        system[0].rows.push_back({"", {map.fileName, -2, -2, loop}});
        game.maps.push_back(map);
    }
    game.tilesets.tilesets = {world.tileset};
    system[7] = DatabaseTypeDesc{"初期位置", {{"マップ"}, {"X"}, {"Y"}}, {{"主人公", {0, world.startX, world.startY}}}};
    // The 100 rows stand for variables 0 to 99.
    system[14].rows.assign(kNormalVariables, DatabaseRowDesc{"", {0}});
    // The system database has slot 2 here, although the database commands number it 1.
    game.databases[2] = DescribeDatabase(system);
    return game;
}

// Runs the demo tool from the build folder and discards its output; any status but 0 counts as
// failure, including a tool that could not be started.
bool MakeDemoGame(const std::filesystem::path& folder, bool packed) {
    const std::string command = std::string(ZANT_BINARY_DIR) + "/tools/make-demo " + (packed ? "--packed " : "") +
                                folder.string() + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string ReadResult(const std::filesystem::path& folder) { return ReadFileText(folder / kResultFile); }

namespace {

// One line per entry below `folder`: its relative name followed by what `describe` tells of it,
// in name order.
std::string DescribeFolderTree(const std::filesystem::path& folder,
                               const std::function<std::string(const std::filesystem::directory_entry&)>& describe) {
    std::vector<std::string> lines;
    std::error_code error;
    // A folder that cannot be opened gives an empty text, and an error on the way ends the list
    // with the entries found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        lines.push_back(std::filesystem::relative(it->path(), folder).generic_string() + describe(*it));
    }
    // Directory iteration has no fixed order; sorting makes two listings comparable.
    std::sort(lines.begin(), lines.end());
    std::string tree;
    for (const std::string& line : lines) tree += line + "\n";
    return tree;
}

}  // namespace

std::string ListFolderTree(const std::filesystem::path& folder) {
    return DescribeFolderTree(folder, [](const std::filesystem::directory_entry& entry) {
        std::error_code error;
        return entry.is_regular_file(error) ? " " + std::to_string(entry.file_size(error)) : std::string();
    });
}

std::string SnapshotFolderTree(const std::filesystem::path& folder) {
    return DescribeFolderTree(folder, [](const std::filesystem::directory_entry& entry) {
        std::error_code error;
        // Links are tested first because is_regular_file follows them and would show the target's
        // contents instead of the link.
        if (entry.is_symlink(error)) return " -> " + std::filesystem::read_symlink(entry.path(), error).string();
        return entry.is_regular_file(error) ? " = " + ReadFileText(entry.path()) : std::string();
    });
}

// The language is switched only for the lookup, so the caller's own setting is kept.
std::string EnglishMessage(const wchar_t* japanese) {
    const int saved = g_UiLanguage;
    g_UiLanguage = 1;
    std::string text = TranslateMessageUtf8(japanese);
    g_UiLanguage = saved;
    return text;
}

// The format may use at most two %s and no other conversion that takes an argument. The result is
// cut after 4095 bytes.
std::string Format(const std::string& format, const std::string& a, const std::string& b) {
    char text[4096];
    std::snprintf(text, sizeof text, format.c_str(), a.c_str(), b.c_str());
    return text;
}

// The search goes on one byte after each match, so overlapping ones count: "aa" occurs twice in
// "aaa".
int CountOccurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool ShowsCrash(const PlayerRun& run) {
    for (const char* sign :
         {"AddressSanitizer", "ThreadSanitizer", "runtime error:", "LeakSanitizer", "Segmentation fault"}) {
        if (run.standardError.find(sign) != std::string::npos) return true;
    }
    // Codes from 128 up are taken as death by a signal, as a shell reports it: 139 is 128 plus
    // signal 11.
    return run.exitCode >= 128;
}

// The checks do not stop the test, so each failed one is reported and the caller still gets the
// run.
PlayerRun RunToTheEnd(const std::filesystem::path& game, const PlayerOptions& options, int exitCode) {
    PlayerRun run = RunPlayer(game, options);
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_EQ(run.exitCode, exitCode) << run.standardError;
    return run;
}

std::function<bool(const std::string&)> CloseAfterTheStart(const std::filesystem::path& game,
                                                           std::chrono::milliseconds after) {
    // Copies of a std::function copy its captures; the shared pointer lets them all see the same
    // start time.
    auto started = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    return [ini = game / "Game.ini", after, started](const std::string&) {
        if (!*started) {
            // "Start=0" in Game.ini is the mark of a started game. Once it is found the file is
            // not read again and only the clock counts.
            if (ReadFileText(ini).find("Start=0") == std::string::npos) return false;
            *started = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - **started >= after;
    };
}

double CloseWhenBusy(const std::filesystem::path& game, PlayerRun* ended) {
    return CloseWhenBusy(game, PlayerOptions(), std::chrono::milliseconds(0), ended);
}

// Waits for the game to create busy.txt, closes the window `after` later and returns the processor
// time spent from then on. Any closeWhen in the options is replaced. The game must still be at
// work when the close comes, since a result file with text in it fails the test.
double CloseWhenBusy(const std::filesystem::path& game, PlayerOptions options, std::chrono::milliseconds after,
                     PlayerRun* ended) {
    options.timeoutSeconds = 600;  // a guard against a hang only, far above a busy machine's need
    const std::filesystem::path busy = game / "busy.txt";
    std::optional<std::chrono::steady_clock::time_point> seen;
    // Capturing by reference is enough here, since the callback is used while RunPlayer runs and
    // the locals outlive that call.
    options.closeWhen = [&](const std::string&) {
        if (!seen && std::filesystem::exists(busy)) seen = std::chrono::steady_clock::now();
        return seen && std::chrono::steady_clock::now() - *seen >= after;
    };
    const PlayerRun run = RunPlayer(game, options);
    EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    EXPECT_EQ(ReadResult(game), "");
    EXPECT_NE(ReadFileText(game / "Game.ini").find("Start=0"), std::string::npos);
    if (ended) *ended = run;
    return run.CpuSecondsAfterClose();
}

// The map is loaded by a name relative to g_DataPath, which therefore points into the demo during
// the call and is put back whether or not the load succeeds.
bool LoadDemoMap(const std::filesystem::path& demo, const std::string& file, MapData& map) {
    const std::string savedData = g_DataPath;
    g_DataPath = (demo / "Data").string() + "/";
    const bool loaded = map.Load(file);
    g_DataPath = savedData;
    return loaded;
}

MapEventDef EventWithPage(int id, int32_t x, int32_t y, const EventPage& page) {
    MapEventDef event;
    event.eventId = id;
    event.name = "e" + std::to_string(id);
    event.x = x;
    event.y = y;
    event.pages = {page};
    // The count is held apart from the list and has to match its size.
    event.pageCount = 1;
    return event;
}
