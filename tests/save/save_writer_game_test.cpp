// The save writer thread as a game sees it, in whole games run by the real player on a slow disk
// (every fsync held, by a library preloaded into the player): the frame's variable writes are on
// disk before a later frame's command looks, a restart keeps them, the queue stays bounded, and a kill
// leaves every save whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "interpreter/command_codes.h"
#include "tests/save/save_file_fixture.h"
#include "tests/save/x_window_close.h"
#include "tests/support/game_fixture.h"
#include "tests/support/restarted_result.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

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

// A save as the player writes it: the check byte sums the plain bytes up to the end tag, which
// ends the file. A file cut short or mixed from two writes fails it.
bool IsWholeSave(const fs::path& file) {
    const std::string bytes = ReadFileText(file);
    const DecodedSave save = DecodeSave(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return !save.plain.empty() && save.plain.front() == 0x19 && save.plain.back() == 0x19 &&
           ByteSum(save.plain, save.plain.size()) == save.check;
}

// Every save of slots 1 to `slots` that stands in the game folder is whole.
void ExpectSavesWhole(const fs::path& game, int slots) {
    for (int slot = 1; slot <= slots; ++slot) {
        const fs::path save = game / SaveName(slot);
        if (fs::exists(save)) {
            EXPECT_TRUE(IsWholeSave(save)) << save;
        }
    }
}

// When the file was last replaced (each write renames a new file over it); the minimum when there
// is none.
fs::file_time_type LastWritten(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    return error ? fs::file_time_type::min() : time;
}

// Variable kSavedNumber of saves 1 to `count`, as a game run on a quick disk reads them.
std::vector<int> SavedNumbers(const fs::path& game, int count) {
    std::vector<EventCommand> commands;
    std::string line;
    for (int slot = 1; slot <= count; ++slot) {
        commands.push_back(ReadSaveData(NumberVariable(slot), slot, kSavedNumber));
        line += "\\v[" + std::to_string(slot) + "] ";
    }
    EXPECT_TRUE(WriteGame(game.string(), ResultGame(commands, line)));
    RunToTheEnd(game, PlayerOptions(), 0);
    std::vector<int> numbers;
    for (const std::string& field : Fields(ReadResult(game), ' ')) numbers.push_back(std::stoi(field));
    return numbers;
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
    const std::string result = RestartedResult(game.path());
    std::string expected;
    for (int slot = 1; slot <= 20; ++slot) expected += std::to_string(1000 + slot) + " ";
    EXPECT_EQ(result, expected);
    EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), "");
}

// A game reads its own save as bytes in the frame that writes 77 into saves 1 and 2 (0 before,
// written by an earlier frame): it finds the bytes the earlier frame wrote, on a quick disk as on
// a slow one (where that write may still be under way), and the next frame finds the new ones.
// The slow disk read the new bytes, written at once for the look.
TEST(SaveWriterGame, ASaveReadInTheFrameOfItsWritesHoldsTheEarlierFramesBytesOnAnyDisk) {
    std::vector<EventCommand> commands = {SetVariable(1, 0)};
    const auto writeBoth = [&commands] {
        for (int slot = 1; slot <= 2; ++slot) commands.push_back(WriteSaveData(NumberVariable(1), slot, kSavedNumber));
    };
    writeBoth();
    Append(commands, {Wait(2), FileString(1, kBase64Op, SaveName(1)), SetVariable(1, 77)});
    writeBoth();
    Append(commands, {FileString(2, kBase64Op, SaveName(1)), Wait(1), FileString(3, kBase64Op, SaveName(1))});
    for (const int milliseconds : {0, 100}) {
        SCOPED_TRACE("fsync held " + std::to_string(milliseconds) + " ms");
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\s[1]|\\s[2]|\\s[3]")));
        RunToTheEnd(game.path(), OnSlowDisk(milliseconds), 0);
        const std::vector<std::string> result = Fields(ReadResult(game.path()), '|');
        ASSERT_EQ(result.size(), 3u) << ReadResult(game.path());
        EXPECT_FALSE(result[0].empty());
        EXPECT_TRUE(result[1] == result[0]) << "the frame's writes wait for its end";
        EXPECT_FALSE(result[2] == result[1]) << "the next frame finds them";
    }
}

// The first frame marks saves 1 to 3 before any write was timed, when the writer takes one file
// at a time: the second mark hands save 1 over. Save 1 is then found as the frame wrote it and save
// 3, still only marked, as it stands: created empty by its first write. On any disk.
TEST(SaveWriterGame, PastTheWritersRoomAFileHandedOverIsFoundWritten) {
    std::vector<EventCommand> commands;
    for (int slot = 1; slot <= 3; ++slot) commands.push_back(WriteSaveData(5, slot, kSavedNumber));
    Append(commands, {FileString(1, kBase64Op, SaveName(1)), FileString(2, kBase64Op, SaveName(3))});
    for (const int milliseconds : {0, 300}) {
        SCOPED_TRACE("fsync held " + std::to_string(milliseconds) + " ms");
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\s[1]|\\s[2]")));
        RunToTheEnd(game.path(), OnSlowDisk(milliseconds), 0);
        const std::vector<std::string> result = Fields(ReadResult(game.path()) + "|", '|');
        ASSERT_EQ(result.size(), 2u) << ReadResult(game.path());
        const std::string save = ReadFileText(game.path() / SaveName(1));
        EXPECT_EQ(result[0].size(), (save.size() + 2) / 3 * 4) << "save 1 read whole";
        EXPECT_TRUE(result[1].empty()) << "save 3 empty, not " << result[1].size() << " characters";
    }
}

// A save written by the frame before, still on its way to a slow disk, is read through a link
// inside the game folder (to its folder, or to the game folder itself): the read waits for the
// write, as one spelt plainly does, and finds the bytes the next frame finds. It read the empty
// file the first write had created.
TEST(SaveWriterGame, AReadThroughALinkWaitsForTheSavesWrite) {
    for (const char* spelling : {"SaveLink/SaveData01.sav", "Here/SAVE/SaveData01.sav"}) {
        SCOPED_TRACE(spelling);
        TempFolder game;
        fs::create_directory(game.path() / "Save");
        fs::create_directory_symlink("Save", game.path() / "SaveLink");
        fs::create_directory_symlink(".", game.path() / "Here");
        const std::vector<EventCommand> commands = {WriteSaveData(5, 1, kSavedNumber), Wait(1),
                                                    FileString(1, kBase64Op, spelling), Wait(1),
                                                    FileString(2, kBase64Op, SaveName(1))};
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\s[1]|\\s[2]")));
        RunToTheEnd(game.path(), OnSlowDisk(500), 0);
        const std::vector<std::string> result = Fields(ReadResult(game.path()) + "|", '|');
        ASSERT_EQ(result.size(), 2u) << ReadResult(game.path());
        EXPECT_FALSE(result[1].empty());
        EXPECT_TRUE(result[0] == result[1]) << "the read through the link found the save written";
    }
}

// Once the game runs, its limit of open files drops to none: its saves fail, and so does every
// entry of the error log, which then goes to standard error, the failed writes naming their
// saves and their cause. They were lost, and the report blamed the permissions. The game waits while "hold.txt" can be seen, which it cannot once the
// limit holds. The saves are written on the game thread: a thread started without descriptors
// fails the sanitizers' type checks, which look at memory through a pipe.
TEST(SaveWriterGame, FailedWritesReachStandardErrorWhenTheErrorLogCannotBeWritten) {
    TempFolder game;
    WriteFileText(game.path() / "hold.txt", "");
    std::vector<EventCommand> commands = {SetStringVariable(1, "ready"), WriteStringToFile(1, "ready.txt"),
                                          Code(kCodeLoopStart),
                                          Indented(FileString(2, kReadFileOrQuery, "<<GET_FILE_EXIST>>hold.txt"), 1)};
    Append(commands,
           {Code(kCodeStringCondition, {1, StringVariable(2)}, 1, {"0"}), Code(kCodeCase, {1}, 1),
            Code(kCodeBreakLoop, {}, 2), Code(kCodeBranchEnd, {}, 1), Indented(Wait(1), 1), Code(kCodeLoopEnd)});
    for (int slot = 1; slot <= 3; ++slot) commands.push_back(Code(kCodeSaveLoad, {0, slot}));
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));
    PlayerOptions options;
    // The leak check at the end reads the process's memory map, which needs a descriptor.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    bool limited = false;
    options.closeWhen = [&](const std::string&) {
        if (limited || !fs::exists(game.path() / "ready.txt")) return false;
        const rlimit none{0, 0};
        limited = prlimit(PlayerPid(), RLIMIT_NOFILE, &none, nullptr) == 0;
        return !limited;
    };
    const PlayerRun run = RunPlayer(game.path(), options);
    ASSERT_TRUE(limited);
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), "") << "the log could be written";
    EXPECT_FALSE(fs::exists(game.path() / SaveName(1))) << "the save could be written";
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_NE(run.standardError.find(SaveName(slot)), std::string::npos) << run.standardError.substr(0, 4000);
    }
    // The report the user sees names the cause: no descriptor left, not the file's permissions.
    EXPECT_NE(run.standardError.find("as many files open as the system allows"), std::string::npos)
        << run.standardError.substr(0, 4000);
    EXPECT_EQ(run.standardError.find("check the file access permissions"), std::string::npos)
        << run.standardError.substr(0, 4000);
}

// Two spellings of one file, images 1 (Save/a.sav), 2 (the other spelling) and 3 (Save/a.sav)
// handed over a frame apart while older writes hold the slow disk: the last image handed over is
// the one on disk, seen by the run after a restart. The disk is timed first (a file command waits
// for a write), so that the queue holds several files: image 1 is still queued when image 3
// comes, and a merge of the two that missed image 2's spelling would leave 2 on disk.
TEST(SaveWriterGame, LastImageOfAFileWinsWhateverItsSpelling) {
    for (const char* spelling : {"SAVE/A.SAV", "Save//a.sav", "save//A.sav"}) {
        SCOPED_TRACE(spelling);
        TempFolder game;
        std::vector<EventCommand> firstRun = {SetStringVariable(3, "Save/z.sav"),
                                              WriteSaveData(9, StringVariable(3), kSavedNumber), Wait(1),
                                              FileString(5, kReadFileOrQuery, "<<GET_FILE_EXIST>>Save/z.sav")};
        // Two writes of two held flushes each: image 1 waits behind the second until image 3 comes.
        for (const char* blocker : {"Save/y1.sav", "Save/y2.sav"}) {
            Append(firstRun, {SetStringVariable(3, blocker), WriteSaveData(9, StringVariable(3), kSavedNumber)});
        }
        firstRun.push_back(Wait(1));
        for (const auto& [image, name] : {std::pair{1, 1}, {2, 2}, {3, 1}}) {
            Append(firstRun, {WriteSaveData(image, StringVariable(name), kSavedNumber), Wait(1)});
        }
        firstRun.push_back(Code(kCodeSystemOperation, {kRestartProgram}));
        // Both spellings are read first and found missing: no later write into a.sav waits for the
        // queue to read it.
        std::vector<EventCommand> commands = {SetStringVariable(1, "Save/a.sav"), SetStringVariable(2, spelling),
                                              ReadSaveData(NumberVariable(1), StringVariable(2), kSavedNumber),
                                              ReadSaveData(NumberVariable(1), StringVariable(1), kSavedNumber)};
        Append(commands, If(1, 0, kEqual, 0, firstRun));
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\v[1]")));
        RunToTheEnd(game.path(), OnSlowDisk(100), 0);
        EXPECT_EQ(RestartedResult(game.path()), "3");
        EXPECT_TRUE(IsWholeSave(game.path() / "Save/a.sav"));
        EXPECT_FALSE(fs::exists(game.path() / "SAVE")) << "one folder, whatever the spelling";
        EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), "");
    }
}

// A variable written into a save file that does not exist creates the file at once: the same
// frame's file check and folder list find it. A command that looks at an existing save in the
// frame of a write into it finds it as it was before the frame: the old bytes are copied. The
// copy held the frame's write, written at once for it.
TEST(SaveWriterGame, NewSaveFileExistsFromTheCommandThatWritesIntoIt) {
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame({WriteSaveData(1, 2, kSavedNumber)}, "done")));
    RunToTheEnd(game.path(), PlayerOptions(), 0);
    const std::string old = ReadFileText(game.path() / SaveName(2));
    ASSERT_FALSE(old.empty());

    std::vector<EventCommand> commands = {WriteSaveData(5, 1, kSavedNumber),
                                          WriteSaveData(6, 2, kSavedNumber),
                                          FileString(1, kReadFileOrQuery, "<<GET_FILE_EXIST>>" + SaveName(1)),
                                          FileString(2, kListFolderOp, "Save"),
                                          MakeCommand({kCodeSystemOperation, kCopyFile}, {SaveName(2) + ">>old.sav"}),
                                          ReadSaveData(NumberVariable(1), 2, kSavedNumber)};
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\s[1]|\\s[2]|\\v[1]")));
    RunToTheEnd(game.path(), PlayerOptions(), 0);
    const std::vector<std::string> result = Fields(ReadResult(game.path()), '|');
    ASSERT_EQ(result.size(), 3u) << ReadResult(game.path());
    EXPECT_EQ(result[0], "1") << "the file-exists check";
    EXPECT_EQ(Fields(result[1], '\n'), (std::vector<std::string>{"SaveData01.sav", "SaveData02.sav"}));
    EXPECT_EQ(result[2], "6");
    EXPECT_TRUE(ReadFileText(game.path() / "old.sav") == old) << "the copy holds the bytes before the frame";
    EXPECT_TRUE(IsWholeSave(game.path() / SaveName(1)));
    EXPECT_TRUE(ReadFileText(game.path() / SaveName(2)) != old);
}

// The wall clock's seconds of the day into variables n to n + 2 (hour, minute, second).
std::vector<EventCommand> ReadClock(int n) {
    return {CalculateVariable(n, kSystemValue + 80, kAdd, 0), CalculateVariable(n + 1, kSystemValue + 81, kAdd, 0),
            CalculateVariable(n + 2, kSystemValue + 82, kAdd, 0)};
}

int SecondsOfDay(const std::string& hourMinuteSecond) {
    const std::vector<std::string> parts = Fields(hourMinuteSecond, ':');
    return parts.size() == 3 ? std::stoi(parts[0]) * 3600 + std::stoi(parts[1]) * 60 + std::stoi(parts[2]) : -1;
}

// Two saves of 9 MiB hold more than the queue's 16 MiB: the frame that hands them over waits
// until the first is on the slow disk (two flushes of 1.5 s), as the game's clock shows.
TEST(SaveWriterGame, DistinctFilesPastTheByteBoundHoldTheFrame) {
    TempFolder game;
    std::vector<EventCommand> commands = {SetStringVariable(1, std::string(size_t{9} << 20, 'x'))};
    Append(commands, ReadClock(1));
    Append(commands, {WriteSaveData(StringVariable(1), 1, kSavedString),
                      WriteSaveData(StringVariable(1), 2, kSavedString), Wait(1)});
    Append(commands, ReadClock(4));
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\v[1]:\\v[2]:\\v[3]|\\v[4]:\\v[5]:\\v[6]")));
    PlayerOptions options = OnSlowDisk(1500);
    options.timeoutSeconds = 180;
    RunToTheEnd(game.path(), options, 0);
    const std::vector<std::string> clock = Fields(ReadResult(game.path()), '|');
    ASSERT_EQ(clock.size(), 2u) << ReadResult(game.path());
    int seconds = SecondsOfDay(clock[1]) - SecondsOfDay(clock[0]);
    if (seconds < 0) seconds += 24 * 3600;
    // Without the bound the frame ends as soon as the images are built, well within a second.
    EXPECT_GE(seconds, 2) << clock[0] << " to " << clock[1];
    for (int slot : {1, 2}) EXPECT_TRUE(IsWholeSave(game.path() / SaveName(slot))) << slot;
}

// A game writes a variable into one of 20 saves each frame on a disk whose flushes take a
// second each. A close (SIGTERM) waits only for the few files the queue may hold, and every save
// holds the last value handed over for it.
TEST(SaveWriterGame, CloseOnASlowDiskWaitsForFewFiles) {
    TempFolder game;
    constexpr int kSaves = 20;
    std::vector<EventCommand> commands;
    // Read first, while nothing is queued: no later write waits for the queue to read its file.
    for (int slot = 1; slot <= kSaves; ++slot) commands.push_back(ReadSaveData(NumberVariable(3), slot, kSavedNumber));
    Append(commands, {Code(kCodeCountedLoop, {100000}), Indented(CalculateVariable(1, NumberVariable(1), kAdd, 1), 1),
                      Indented(CalculateVariable(2, NumberVariable(1), kModulo, kSaves), 1),
                      Indented(CalculateVariable(2, NumberVariable(2), kAdd, 1), 1),
                      Indented(WriteSaveData(NumberVariable(1), NumberVariable(2), kSavedNumber), 1),
                      Indented(Wait(1), 1), Code(kCodeLoopEnd)});
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "unreached")));

    PlayerOptions options = OnSlowDisk(1000);
    options.timeoutSeconds = 240;
    std::chrono::steady_clock::time_point closed;
    // When each save was last replaced, as the close finds them.
    std::vector<fs::file_time_type> atClose(kSaves + 1);
    const auto lastWritten = [&](int slot) { return LastWritten(game.path() / SaveName(slot)); };
    // Once the first save written (frame 1 writes save 2) is whole on disk, later ones are queued.
    options.closeWhen = [&](const std::string&) {
        closed = std::chrono::steady_clock::now();
        std::error_code error;
        if (fs::file_size(game.path() / SaveName(2), error) == 0 || error) return false;
        for (int slot = 1; slot <= kSaves; ++slot) atClose[slot] = lastWritten(slot);
        return true;
    };
    const PlayerRun run = RunPlayer(game.path(), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    RecordProperty("secondsFromCloseToEnd", std::to_string(seconds));
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0);
    // A file costs two held flushes: the close waits for the write under way and the few files
    // queued, not for the whole queue (every save), however slow the machine is.
    int writtenAfterClose = 0;
    for (int slot = 1; slot <= kSaves; ++slot) writtenAfterClose += lastWritten(slot) != atClose[slot] ? 1 : 0;
    RecordProperty("savesWrittenAfterClose", std::to_string(writtenAfterClose));
    EXPECT_LE(writtenAfterClose, 4) << "the close waited for every queued save (" << seconds << " s)";

    ExpectSavesWhole(game.path(), kSaves);
    // Frame v wrote v into save v mod 20 + 1: below the newest value on disk, each save holds the
    // last value written into it.
    const std::vector<int> numbers = SavedNumbers(game.path(), kSaves);
    ASSERT_EQ(numbers.size(), size_t{kSaves});
    const int newest = *std::max_element(numbers.begin(), numbers.end());
    for (int slot = 1; slot <= kSaves; ++slot) {
        int last = newest - ((newest % kSaves + 1 - slot + kSaves) % kSaves);
        EXPECT_EQ(numbers[slot - 1], std::max(last, 0)) << "save " << slot << ", newest " << newest;
    }
}

// A game writes a variable into each of 20 saves every frame on a disk whose flushes take a
// second each, and the window is closed (by SIGTERM, then by the window's own close) once the
// first save is on disk. A command that would make a further file wait on more than the disk
// writes in about a second waits first, and the close is seen there: the end writes a few files,
// not the rest of the frame's, and every save holds the last value written into it.
TEST(SaveWriterGame, CloseDuringAFrameOfManySaveWritesWaitsForFewFiles) {
    constexpr int kSaves = 20;
    for (const bool windowClose : {false, true}) {
        SCOPED_TRACE(windowClose ? "the window's close" : "SIGTERM");
        if (windowClose && !XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        TempFolder game;
        std::vector<EventCommand> loop = {Code(kCodeCountedLoop, {100000}),
                                          Indented(CalculateVariable(1, NumberVariable(1), kAdd, 1), 1)};
        for (int slot = 1; slot <= kSaves; ++slot)
            loop.push_back(Indented(WriteSaveData(NumberVariable(1), slot, kSavedNumber), 1));
        Append(loop, {Indented(Wait(1), 1), Code(kCodeLoopEnd)});
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(loop, "unreached")));

        PlayerOptions options = OnSlowDisk(1000);
        options.timeoutSeconds = 240;
        std::optional<XvfbServer> server;
        if (windowClose) {
            server.emplace(640, 480);
            ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
            // The display libraries keep what they allocate for the life of the process.
            options.environment.insert(options.environment.end(), {{"DISPLAY", server->display()},
                                                                   {"SDL_VIDEODRIVER", "x11"},
                                                                   {"ASAN_OPTIONS", "detect_leaks=0"}});
        }
        std::vector<fs::file_time_type> atClose(kSaves + 1);
        const auto lastWritten = [&](int slot) { return LastWritten(game.path() / SaveName(slot)); };
        bool closed = false;
        std::chrono::steady_clock::time_point closedAt;
        // Each write command makes its file at once, empty; save 1 is the first written whole.
        options.closeWhen = [&](const std::string&) {
            std::error_code error;
            if (closed || fs::file_size(game.path() / SaveName(1), error) == 0 || error) return false;
            for (int slot = 1; slot <= kSaves; ++slot) atClose[slot] = lastWritten(slot);
            closedAt = std::chrono::steady_clock::now();
            closed = !windowClose || x_window_close::CloseWindowsOf(server->display()) > 0;
            return closed && !windowClose;
        };
        const PlayerRun run = RunPlayer(game.path(), options);
        const std::string how = windowClose ? "window" : "SIGTERM";
        RecordProperty("secondsFromCloseToEnd, " + how,
                       std::to_string(
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - closedAt).count()));
        ASSERT_TRUE(closed) << run.standardError.substr(0, 4000);
        EXPECT_FALSE(run.timedOut);
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0);
        // Two held flushes a file: the queue holds one file besides the write under way. After the
        // close come those two, the file the running command hands over (waiting for room), the one
        // it marks, and at most one more command's before the interpreter looks at the close: 5,
        // one more for a close between two looks. Without the wait, the rest of the first frame's
        // writes (19 files).
        int writtenAfterClose = 0;
        for (int slot = 1; slot <= kSaves; ++slot) writtenAfterClose += lastWritten(slot) != atClose[slot] ? 1 : 0;
        RecordProperty("savesWrittenAfterClose, " + how, std::to_string(writtenAfterClose));
        EXPECT_LE(writtenAfterClose, 6);
        ExpectSavesWhole(game.path(), kSaves);
        // Frame f writes f into saves 1 to 20 in turn: the saves the last frame reached hold its
        // number, the rest the one before (0: never written).
        const std::vector<int> numbers = SavedNumbers(game.path(), kSaves);
        ASSERT_EQ(numbers.size(), size_t{kSaves});
        EXPECT_GE(numbers.front(), 1);
        EXPECT_LE(numbers.front() - numbers.back(), 1);
        for (int slot = 2; slot <= kSaves; ++slot) EXPECT_LE(numbers[slot - 1], numbers[slot - 2]) << "save " << slot;
    }
}

// A write the disk refuses at once (past a file-size limit, as a full disk fails) says nothing of
// how long a write takes: afterwards twenty saves handed over in one frame still wait for room on
// the slow disk (a second's writing queued at most), as the game's clock shows, instead of all
// being queued for the end to wait on.
TEST(SaveWriterGame, RefusedWriteKeepsTheQueueBoundOfASlowDisk) {
    TempFolder game;
    std::vector<EventCommand> commands = {SetStringVariable(1, std::string(200000, 'x')),
                                          WriteSaveData(StringVariable(1), 21, kSavedString), Wait(10)};
    Append(commands, ReadClock(1));
    for (int slot = 1; slot <= 20; ++slot) commands.push_back(WriteSaveData(slot, slot, kSavedNumber));
    commands.push_back(Wait(1));
    Append(commands, ReadClock(4));
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\v[1]:\\v[2]:\\v[3]|\\v[4]:\\v[5]:\\v[6]")));
    // Each file costs two flushes of a quarter second.
    PlayerOptions options = OnSlowDisk(250);
    options.prepareChild = [] {
        const rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    RunToTheEnd(game.path(), options, 0);
    const std::string errors = ReadFileText(game.path() / "Game_ErrorLog.txt");
    EXPECT_NE(errors.find(EnglishMessage(L"セーブ処理エラー：ハードディスク容量が足りませんでした")), std::string::npos)
        << errors;
    const std::vector<std::string> clock = Fields(ReadResult(game.path()), '|');
    ASSERT_EQ(clock.size(), 2u) << ReadResult(game.path());
    int seconds = SecondsOfDay(clock[1]) - SecondsOfDay(clock[0]);
    if (seconds < 0) seconds += 24 * 3600;
    // Eighteen files or more wait for room, half a second each; with the bound at its most the
    // frame ends as soon as the images are built.
    EXPECT_GE(seconds, 4) << clock[0] << " to " << clock[1];
    for (int slot = 1; slot <= 20; ++slot) EXPECT_TRUE(IsWholeSave(game.path() / SaveName(slot))) << slot;
}

// The display goes away while a save is being written on a slow disk: Xlib ends the process with
// exit() from the frame loop. The end still writes the save whole, waiting without handling the
// window's events (which would go back into the lost connection).
TEST(SaveWriterGame, ASaveQueuedWhenTheDisplayIsLostIsWrittenWhole) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder game;
    ASSERT_TRUE(
        WriteGame(game.path().string(),
                  ResultGame({SetVariable(1, 77), WriteSaveData(NumberVariable(1), 1, kSavedNumber), Wait(60 * 60)},
                             "unreached")));
    std::optional<XvfbServer> server(std::in_place, 640, 480);
    ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
    // Each file costs two flushes of two seconds: the write is under way when the server ends.
    PlayerOptions options = OnSlowDisk(2000);
    // What the game holds at that exit is never released: no leak check on this run.
    options.environment.insert(options.environment.end(), {{"DISPLAY", server->display()},
                                                           {"SDL_VIDEODRIVER", "x11"},
                                                           {"ASAN_OPTIONS", "detect_leaks=0"}});
    const fs::path save = game.path() / SaveName(1);
    // The command makes the file at once, empty; the frame's end hands its bytes to the writer.
    options.closeWhen = [&](const std::string&) {
        if (server && fs::exists(save)) server.reset();
        return false;
    };
    const PlayerRun run = RunPlayer(game.path(), options);
    ASSERT_FALSE(server) << "the game never wrote: " << run.standardError;
    EXPECT_FALSE(run.timedOut) << "the player did not end without its display";
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_TRUE(IsWholeSave(save));
    EXPECT_EQ(SavedNumbers(game.path(), 1), std::vector<int>{77});
}

// Six saves of 256 KiB written every frame on a disk slower than the frames: the queue keeps the
// latest image of each file and holds a frame once it is full, so memory stays bounded, the end
// of the game waits only for what is queued, and a kill meanwhile leaves every save whole.
struct LargeWritesCase {
    const char* name;
    int frames;
    // Killed once every save was written once (later frames' writes are queued then, one under
    // way); otherwise the game ends by itself after its frames.
    bool killed;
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
    // Save 7, found missing before any write, is made at once by a write into it, where the result
    // file (as every file command) first waits for the queue: it marks the frame after the last
    // writes of saves 1 to 6.
    commands.insert(commands.begin(), ReadSaveData(NumberVariable(3), 7, kSavedNumber));
    commands.push_back(WriteSaveData(1, 7, kSavedNumber));
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));

    PlayerOptions options = OnSlowDisk(30);
    // The bound is the player's own: AddressSanitizer keeps no freed memory aside for it.
    options.environment.push_back(SanitizerOptionsWith(kNoQuarantine));
    // Each frame scrambles 1.5 MB of saves, slow in the instrumented build on a busy machine.
    options.timeoutSeconds = 150;
    // Saves are written in slot order: the first one not yet whole is the next to look at.
    int wholeSaves = 0;
    if (c.killed) {
        options.killWhen = [&](const std::string&) {
            while (wholeSaves < 6 && IsWholeSave(game.path() / SaveName(wholeSaves + 1))) ++wholeSaves;
            return wholeSaves == 6;
        };
    }
    // From save 7's making on, each of saves 1 to 6 replaced (a write takes two held flushes, far
    // longer than a look at the files) is a write the end waited for.
    bool lastFrame = false;
    PlayerProcess player(game.path(), options);
    int writesAfterLastFrame = 0;
    std::vector<fs::file_time_type> seen(7);
    const auto countWrites = [&] {
        for (int slot = 1; slot <= 6; ++slot) {
            const fs::file_time_type written = LastWritten(game.path() / SaveName(slot));
            if (lastFrame && written != seen[slot]) ++writesAfterLastFrame;
            seen[slot] = written;
        }
    };
    for (bool ended = false; !ended;) {
        ended = player.Poll();
        countWrites();
        lastFrame = lastFrame || fs::exists(game.path() / SaveName(7));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const PlayerRun& run = player.run();
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    EXPECT_FALSE(run.timedOut);
    EXPECT_LT(run.peakMemoryMiB, 100) << "every image handed over was kept";
    if (c.killed) {
        EXPECT_EQ(wholeSaves, 6) << "the game ended before it wrote every save: " << run.standardError.substr(0, 4000);
    } else {
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_TRUE(lastFrame);
        RecordProperty("writesAfterLastFrame", std::to_string(writesAfterLastFrame));
        // The latest image of each save and the write under way, whatever the machine's speed.
        EXPECT_LE(writesAfterLastFrame, 7) << "waited for writes long queued";
    }
    ExpectSavesWhole(game.path(), 6);
}

INSTANTIATE_TEST_SUITE_P(Runs, SaveWriteBoundGame,
                         testing::Values(LargeWritesCase{"EndsItself", 50, false},
                                         LargeWritesCase{"KilledWhileWritesAreQueued", 100000, true}),
                         [](const testing::TestParamInfo<LargeWritesCase>& info) { return info.param.name; });

}  // namespace
