#pragma once
// Whole-game tests: a game made by our writer whose autorun common event runs the test's
// commands, writes its results into a text file with the string operation's file output and
// ends the game; the real player runs it headless.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/map_file.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/run_player.h"

// Map event `id` ("e<id>") at x, y with one page.
MapEventDef EventWithPage(int id, int32_t x, int32_t y, const EventPage& page);

// Normal variable n and string variable n, as command arguments name them.
inline int32_t NumberVariable(int n) { return 2000000 + n; }
inline int32_t StringVariable(int n) { return 3000000 + n; }
// System value n is kSystemValue + n; value 12 is not 0 while a message is shown.
inline constexpr int32_t kSystemValue = 9000000;
inline constexpr int32_t kMessageShown = kSystemValue + 12;
// System value 120 outlives a reset: a game marks it to tell its passes apart.
inline constexpr int32_t kResetHistory = kSystemValue + 120;

// Kinds of the system operation command.
enum SystemOperationKind { kCreateFolder = 16, kSaveScreen = 17, kCopyFile = 18 };

// Basic keys of the simulate-key command.
enum SimulatedKey { kDecide = 0x1, kCancel = 0x2, kDown = 0x10, kLeft = 0x20, kRight = 0x40, kUp = 0x80 };

// Calculations of the variable operation.
enum Calculation { kAdd = 0, kSubtract = 1, kMultiply = 2, kDivide = 3, kModulo = 4 };

// Normal variable n = left `calculation` right; operands below 1,000,000 are literals, above
// they name variables.
EventCommand CalculateVariable(int n, int32_t left, Calculation calculation, int32_t right);
EventCommand SetVariable(int n, int32_t value);
// String variable n = text, its text codes (\v[1], \udb[0:1:0] ...) expanded.
EventCommand SetStringVariable(int n, const std::string& text);
// String variable n = the text file `file` (relative to the game folder, read through the file
// layer, so archive members too).
EventCommand ReadFileIntoString(int n, const std::string& file);
// Writes string variable n into `file`, relative to the game folder.
EventCommand WriteStringToFile(int n, const std::string& file);
EventCommand CallCommonEvent(int index);

// Comparisons of the variable condition.
enum Comparison { kGreaterOrEqual = 1, kEqual = 2, kLess = 4, kNotEqual = 5 };
EventCommand Indented(EventCommand command, int indent);
// A command of `code` with its arguments, indent and texts.
EventCommand Code(int32_t code, std::vector<int32_t> args = {}, int indent = 0, std::vector<std::string> texts = {});
// `if v[n] comparison value { body }`, the body one indent deeper.
std::vector<EventCommand> If(int n, int32_t value, Comparison comparison, int indent, std::vector<EventCommand> body);
void Append(std::vector<EventCommand>& list, const std::vector<EventCommand>& more);
EventCommand EndGame();
EventCommand Wait(int frames);
// The files of a wait for the test, in the game folder, and the first of the two string
// variables it uses.
struct TestHandshake {
    std::string ready = "ready.txt";
    std::string go = "go.txt";
    int firstString = 1;
};
// Writes `ready` into the game folder, then waits frame by frame until `go` appears there: the
// test acts on the running game in between. The first look comes before any wait, so the wait can
// end in the frame it began in: what only the next frame shows needs a wait of its own.
std::vector<EventCommand> WaitForTheTest(const TestHandshake& files = {});
// Save-data commands: `destination` = entry `id` of save slot `slot`, and that entry = `source`.
EventCommand ReadSaveData(int32_t destination, int32_t slot, int32_t id);
EventCommand WriteSaveData(int32_t source, int32_t slot, int32_t id);
// Common event 1, run every frame beside the game (a parallel event that always runs): tests press
// keys from it with the key-input command.
CommonEvent KeyWatcher(std::vector<EventCommand> commands);
// A common event 1 like KeyWatcher that counts frames in variable 10, saves the screen as `file`
// (a JPEG in the game folder) in frame `frame` and ends the game in the next.
CommonEvent ScreenSaver(int frame, const std::string& file);

// The one map of a result game, relative to its data folder.
inline constexpr const char* kResultMapFile = "MapData/Result.mps";
// The file a result game writes, in its game folder.
inline constexpr const char* kResultFile = "result.txt";

// A game with an English interface and normal variables 0 to 99 whose common event 0 starts by
// itself, runs `commands`, writes `resultText` (text codes expanded) into kResultFile and ends
// the game. Further common events can be appended to its list.
GameDescription ResultGame(std::vector<EventCommand> commands, const std::string& resultText);

// The maps of a result game (with their loop setting: 1 across, 2 down, 3 both), its one
// tileset and the hero's start on map 0, in tiles.
struct ResultWorld {
    std::vector<std::pair<MapFileDescription, int>> maps;
    Tileset tileset;
    int startX = 0, startY = 0;
};
GameDescription ResultGame(std::vector<EventCommand> commands, const std::string& resultText, const ResultWorld& world);
// A world of one empty map (kResultMapFile) of that size in tiles, with a tileset of no flags.
ResultWorld OneMapWorld(int width, int height);
// A result game without its common event: it enters its empty map and runs until it is closed.
// For runs that end by closing the window: a game without a start map ends by itself, on its
// first frame, with an error that races the close.
GameDescription IdleGame();

// The bundled demo's screen, in pixels.
inline constexpr int kDemoWidth = 640, kDemoHeight = 480;

// The bundled demo as make-demo writes it into `folder`, plain or packed into archives. False
// when make-demo failed.
bool MakeDemoGame(const std::filesystem::path& folder, bool packed);
// Map `file` (e.g. "MapData/Forest.mps") of a demo written into `demo`; false when it does not load.
bool LoadDemoMap(const std::filesystem::path& demo, const std::string& file, MapData& map);

// What the game wrote into kResultFile; empty when it wrote nothing.
std::string ReadResult(const std::filesystem::path& folder);

// Every file below `folder` with its size, one per line in name order: compared before and
// after a run, it shows what the run wrote.
std::string ListFolderTree(const std::filesystem::path& folder);
// Every entry below `folder` with its whole contents (a link with where it points, not
// followed), one per line in name order: equal before and after, nothing there was touched.
std::string SnapshotFolderTree(const std::filesystem::path& folder);
// The English text of an interface message (the language of ResultGame's interface), as the
// player shows it.
std::string EnglishMessage(const wchar_t* japanese);
// `format` with its first two "%s" filled by `a` and `b`.
std::string Format(const std::string& format, const std::string& a, const std::string& b = "");
// How often `part` stands in `text` (overlapping places counted).
int CountOccurrences(const std::string& text, const std::string& part);
// Whether the player's standard error shows a sanitizer report or a crash.
bool ShowsCrash(const PlayerRun& run);
// Runs the player on a game and checks that it ended by itself, without a crash, with `exitCode`.
PlayerRun RunToTheEnd(const std::filesystem::path& game, const PlayerOptions& options, int exitCode);
// A closeWhen that closes the window `after` the start-up of the game in `game` cleared its crash
// marker ("Start=0" in "Game.ini"), so that the run ends as a player closing the window would.
std::function<bool(const std::string&)> CloseAfterTheStart(const std::filesystem::path& game,
                                                           std::chrono::milliseconds after = {});
// Runs the player on a game that writes "busy.txt" into its folder when its long work starts,
// closes the window (SIGTERM) once the file is there and checks that the game ended in order
// (status 0, no crash, no result written, "Game.ini" marked as ended well). Returns the player's
// processor seconds from the close to its end: a loop that does not answer the close spends them,
// waiting on a busy machine does not. `run`, when given, receives the player's run.
double CloseWhenBusy(const std::filesystem::path& game, PlayerRun* run = nullptr);
// The same with `options` (its close replaced), closed `after` the file appears, so that the
// long work has begun.
double CloseWhenBusy(const std::filesystem::path& game, PlayerOptions options, std::chrono::milliseconds after,
                     PlayerRun* run = nullptr);
