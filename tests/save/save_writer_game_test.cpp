// The save writer thread as a game sees it, in whole games run by the real player on a slow disk
// (every fsync held, by a library preloaded into the player): the frame's variable writes are on
// disk before any later command looks, a restart keeps them, the queue stays bounded, and a kill
// leaves every save whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/command_codes.h"
#include "tests/save/save_file_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kReadFileOrQuery = 0x500;
constexpr int32_t kListFolderOp = 0x700;
constexpr int32_t kBase64Op = 0xE00;
constexpr int32_t kRestartProgram = 14;
constexpr int32_t kSavedNumber = 2000005;  // normal variable 5 inside a save
constexpr int32_t kSavedString = 3000001;  // string variable 1 inside a save

EventCommand FileString(int n, int32_t operation, const std::string& name) {
    return MakeCommand({kCodeStringOperation, StringVariable(n), operation, 0}, {name});
}

// Every fsync of the player takes `milliseconds` longer.
PlayerOptions OnSlowDisk(int milliseconds) {
    PlayerOptions options;
    options.environment = {{"LD_PRELOAD", ZANT_SLOW_FSYNC_LIBRARY},
                           {"ZANT_TEST_FSYNC_DELAY_MS", std::to_string(milliseconds)}};
    return options;
}

std::string SaveName(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "Save/SaveData%02d.sav", slot);
    return name;
}

std::vector<std::string> Fields(std::string text, char separator) {
    std::erase(text, '\r');
    std::vector<std::string> fields;
    std::stringstream stream(text);
    for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
    return fields;
}

// The resident memory of this process.
long ResidentMiB() {
    std::stringstream status(ReadFileText("/proc/self/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

// A save as the player writes it: the check byte sums the plain bytes up to the end tag, which
// ends the file. A file cut short or mixed from two writes fails it.
bool IsWholeSave(const fs::path& file) {
    const std::string bytes = ReadFileText(file);
    const DecodedSave save = DecodeSave(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return !save.plain.empty() && save.plain.front() == 0x19 && save.plain.back() == 0x19 &&
           ByteSum(save.plain, save.plain.size()) == save.check;
}

// Frame 1 writes a variable into saves 1 to 20; frame 2 checks, lists, reads and copies the last
// of them. No test code waits for the writer: the game's own commands must find the files.
TEST(SaveWriterGame, CommandsOfTheNextFrameFindEveryQueuedWrite) {
    TempFolder game;
    std::vector<EventCommand> commands = {SetVariable(1, 77)};
    for (int slot = 1; slot <= 20; ++slot) commands.push_back(WriteSaveData(NumberVariable(1), slot, kSavedNumber));
    Append(commands, {Wait(1), FileString(1, kReadFileOrQuery, "<<GET_FILE_EXIST>>Save/SaveData20.sav"),
                      FileString(2, kListFolderOp, "Save"), FileString(3, kBase64Op, "Save/SaveData20.sav"),
                      MakeCommand({kCodeSystemOperation, kCopyFile}, {"Save/SaveData20.sav>>backup.sav"})});
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\s[1]|\\s[2]|\\s[3]")));
    RunToTheEnd(game.path(), OnSlowDisk(100), 0);

    const std::vector<std::string> result = Fields(ReadResult(game.path()), '|');
    ASSERT_EQ(result.size(), 3u) << ReadResult(game.path());
    EXPECT_EQ(result[0], "1") << "the file-exists check";
    std::vector<std::string> expected;
    for (int slot = 1; slot <= 20; ++slot) expected.push_back(fs::path(SaveName(slot)).filename().string());
    EXPECT_EQ(Fields(result[1], '\n'), expected) << "the folder list";
    const std::string save = ReadFileText(game.path() / SaveName(20));
    EXPECT_EQ(result[2].size(), (save.size() + 2) / 3 * 4) << "the file read whole";
    EXPECT_TRUE(fs::exists(game.path() / "backup.sav")) << "the copy";
    EXPECT_EQ(ReadFileText(game.path() / "backup.sav"), save);
    EXPECT_TRUE(IsWholeSave(game.path() / SaveName(20)));
}

// The first run writes variables into 20 saves and restarts the program in the same frame; the
// second run finds every value.
TEST(SaveWriterGame, RestartInTheFrameOfTheWritesKeepsEveryValue) {
    TempFolder game;
    std::vector<EventCommand> firstRun;
    for (int slot = 1; slot <= 20; ++slot) {
        firstRun.push_back(SetVariable(2, 1000 + slot));
        firstRun.push_back(WriteSaveData(NumberVariable(2), slot, kSavedNumber));
    }
    firstRun.push_back(Code(kCodeSystemOperation, {kRestartProgram}));
    std::vector<EventCommand> commands = {ReadSaveData(NumberVariable(1), 20, kSavedNumber)};
    Append(commands, If(1, 0, kEqual, 0, firstRun));
    std::string line;
    for (int slot = 1; slot <= 20; ++slot) {
        commands.push_back(ReadSaveData(NumberVariable(10 + slot), slot, kSavedNumber));
        line += "\\v[" + std::to_string(10 + slot) + "] ";
    }
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, line)));
    RunToTheEnd(game.path(), OnSlowDisk(100), 0);
    // The second run is a process of its own, started by the first.
    std::string result;
    for (int i = 0; i < 600 && result.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        result = ReadResult(game.path());
    }
    std::string expected;
    for (int slot = 1; slot <= 20; ++slot) expected += std::to_string(1000 + slot) + " ";
    EXPECT_EQ(result, expected);
    EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), "");
}

// Six saves of 256 KiB written every frame on a disk slower than the frames: the queue keeps the
// latest image of each file and holds a frame once it is full, so memory stays bounded, the end
// of the game waits only for what is queued, and a kill meanwhile leaves every save whole.
struct LargeWritesCase {
    const char* name;
    int frames;
    int killAfterMilliseconds;  // -1: the game ends by itself after its frames
};

class SaveWriteBoundGame : public testing::TestWithParam<LargeWritesCase> {};

TEST_P(SaveWriteBoundGame, SixLargeSavesEveryFrame) {
    const LargeWritesCase& c = GetParam();
    TempFolder game;
    std::vector<EventCommand> commands = {SetStringVariable(1, std::string(256 * 1024, 'x')),
                                          Code(kCodeCountedLoop, {c.frames})};
    for (int slot = 1; slot <= 6; ++slot) {
        commands.push_back(Indented(WriteSaveData(StringVariable(1), slot, kSavedString), 1));
    }
    commands.push_back(Indented(Wait(1), 1));
    commands.push_back(Code(kCodeLoopEnd));
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));

    PlayerOptions options = OnSlowDisk(30);
    // The bound is the player's own: AddressSanitizer keeps no freed memory aside for it.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.environment.push_back({"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                                       ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"});
    // Each frame scrambles 1.5 MB of saves, slow in the instrumented build on a busy machine.
    options.timeoutSeconds = 150;
    options.killAfterMilliseconds = c.killAfterMilliseconds;
    // The kernel counts the player's peak from the fork: what this test program holds then (in one
    // process with every other test, their freed memory kept by the sanitizer) counts too.
    const long heldByTests = ResidentMiB();
    PlayerProcess player(game.path(), options);
    // The result file is the game's last frame.
    std::chrono::steady_clock::time_point lastFrame{};
    while (!player.Poll()) {
        if (lastFrame == std::chrono::steady_clock::time_point{} && fs::exists(game.path() / kResultFile)) {
            lastFrame = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto ended = std::chrono::steady_clock::now();
    const PlayerRun& run = player.run();
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    EXPECT_FALSE(run.timedOut);
    EXPECT_LT(run.peakMemoryMiB, std::max<long>(100, heldByTests + 40)) << "every image handed over was kept";
    if (c.killAfterMilliseconds < 0) {
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_NE(lastFrame, std::chrono::steady_clock::time_point{});
        // Within a second on a quiet machine; the margin is for a busy one.
        EXPECT_LT(std::chrono::duration<double>(ended - lastFrame).count(), 2.0) << "waited for writes long queued";
    }
    for (int slot = 1; slot <= 6; ++slot) {
        const fs::path save = game.path() / SaveName(slot);
        if (fs::exists(save)) {
            EXPECT_TRUE(IsWholeSave(save)) << save;
        }
    }
    EXPECT_TRUE(fs::exists(game.path() / SaveName(1)));
}

INSTANTIATE_TEST_SUITE_P(Runs, SaveWriteBoundGame,
                         testing::Values(LargeWritesCase{"EndsItself", 50, -1},
                                         LargeWritesCase{"KilledWhileWritesAreQueued", 100000, 10000}),
                         [](const testing::TestParamInfo<LargeWritesCase>& info) { return info.param.name; });

}  // namespace
