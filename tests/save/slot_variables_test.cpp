// Variables inside save files and the pending writes of a frame, in the player's own process:
// which file is written when, how often, and what a failed or refused write leaves behind.
#include "save/slot_variables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/save_buffer.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "save/pending_save_writes.h"
#include "save/save_files.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"
#include "tests/save/save_file_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kVariable5 = 2000005;

// The names that renames put into a folder, in order: every finished save write is one.
class RenameWatch {
public:
    explicit RenameWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~RenameWatch() { close(fd_); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) names.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_;
};

class SlotVariables : public SaveFileTest {
protected:
    // The frame-end flush, and the wait for its writes to reach the disk.
    static void FlushToDisk() {
        FlushPendingSaveWrites();
        WaitForSaveWrites();
    }
    int32_t Read(int32_t slot, int32_t id = kVariable5, const std::string& name = kNumberedSavePrefix) {
        return ReadSaveSlotVariable(slot, id, name);
    }
};

TEST_F(SlotVariables, MissingSaveReadsZeroOnceAndAWriteCreatesItAtTheFramesEnd) {
    EXPECT_EQ(Read(7), 0);
    EXPECT_TRUE(g_SaveState.saveManager.IsMissing(SaveKeyOf(FullPath("Save/SaveData07.sav"))));
    EXPECT_EQ(ReadSaveSlotStringVariable(-1, 3000001, kNumberedSavePrefix),
              TranslateMessageUtf8(L"ERROR -1番目以下のデータを読みに行っています"));
    WriteSaveSlotVariable(7, kVariable5, 42, kNumberedSavePrefix);
    WriteSaveSlotStringVariable(7, 3000001, "text", kNumberedSavePrefix);
    EXPECT_EQ(Read(7), 42) << "a read before the frame's end sees the write";
    EXPECT_TRUE(fs::is_directory(At("Save")));
    ASSERT_TRUE(fs::exists(At("Save/SaveData07.sav"))) << "the write creates the file at once";
    EXPECT_EQ(fs::file_size(At("Save/SaveData07.sav")), 0u) << "empty until the frame's end";
    FlushToDisk();
    ASSERT_GT(fs::file_size(At("Save/SaveData07.sav")), 0u);

    g_SaveState.saveManager = SaveManager();
    EXPECT_EQ(Read(7), 42);
    EXPECT_EQ(ReadSaveSlotStringVariable(7, 3000001, kNumberedSavePrefix), "text");
    EXPECT_EQ(Read(7, 9000024), 1);
    // The running event's own self variables are no save's.
    EXPECT_EQ(Read(7, 1100005), 0);
    WriteSaveSlotVariable(7, 1600005, 1, kNumberedSavePrefix);
    EXPECT_TRUE(g_SaveState.saveManager.pending.empty());
}

// One write per file per frame, in path order; a full save in the same frame writes it once.
TEST_F(SlotVariables, FrameEndWritesEachFileOnceInPathOrder) {
    // A write first times the disk: one that writes a few files a second keeps a frame's files
    // for its end (an untimed one may be slow, and takes them from the second file on).
    WriteSaveSlotVariable(1, kVariable5, 1, kNumberedSavePrefix);
    FlushToDisk();
    // A disk so busy that a write took half a second takes the frame's files as they come.
    if (SaveQueueRoom() < 2) GTEST_SKIP() << "the disk wrote one file in more than half a second";
    fs::create_directory(At("Save"));
    RenameWatch watch(At("Save"));
    for (int slot : {10, 2, 10, 2, 100}) WriteSaveSlotVariable(slot, kVariable5, slot, kNumberedSavePrefix);
    FlushToDisk();
    EXPECT_EQ(watch.Names(), (std::vector<std::string>{"SaveData02.sav", "SaveData10.sav", "SaveData100.sav"}));
    FlushToDisk();
    EXPECT_TRUE(watch.Names().empty()) << "nothing is pending any more";

    WriteSaveSlotVariable(2, kVariable5, 3, kNumberedSavePrefix);
    ASSERT_TRUE(SaveGame(2, kNumberedSavePrefix));
    FlushToDisk();
    EXPECT_EQ(watch.Names(), (std::vector<std::string>{"SaveData02.sav"}));
}

// Preparing the first write into a save touches none of its bytes: until the frame's end the
// file holds the old save, and if that write fails it still does.
TEST_F(SlotVariables, VariableWriteNeverEmptiesTheOldFile) {
    WriteSaveSlotVariable(1, kVariable5, 1, kNumberedSavePrefix);
    FlushToDisk();
    const std::string old = ReadFileText(At("Save/SaveData01.sav"));
    g_SaveState.saveManager = SaveManager();
    WriteSaveSlotVariable(1, kVariable5, 2, kNumberedSavePrefix);
    EXPECT_EQ(ReadFileText(At("Save/SaveData01.sav")), old);
}

// A failed write is reported once, with the frame-end line, and is not tried again at the next
// frame's end. The slot keeps its records: its values, and its saved-data flag (system value 24)
// set as the write began, from the hand-over through the failure and its report.
TEST_F(SlotVariables, FailedWriteIsReportedOnceAndTheSlotKeepsItsRecords) {
    constexpr int32_t kSavedDataFlag = 9000024;
    fs::create_directories(At("Save/SaveData04.sav/inside"));
    WriteSaveSlotVariable(4, kVariable5, 1, kNumberedSavePrefix);
    TakeErrorLog();  // the access report of the preparation
    FlushPendingSaveWrites();
    EXPECT_EQ(Read(4, kSavedDataFlag), 1) << "handed over";
    WaitForSaveWrites();
    const std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(L"セーブデータへの変数の書き込み(フレーム終了時処理)")), std::string::npos)
        << log;
    EXPECT_EQ(Read(4, kSavedDataFlag), 1) << "reported";
    FlushToDisk();
    EXPECT_EQ(TakeErrorLog(), "");
    EXPECT_EQ(Read(4), 1) << "the cached slot keeps the value";
    EXPECT_TRUE(fs::is_directory(At("Save/SaveData04.sav/inside")));
}

// The game folder's text inside a name is part of the name: only the prefix is the folder.
TEST_F(SlotVariables, GameFolderTextInsideANameIsKept) {
    const std::string name = "Save" + g_ExeFolder + "a.sav";
    WriteSaveSlotVariable(0, kVariable5, 9, name);
    FlushToDisk();
    EXPECT_TRUE(fs::exists(g_ExeFolder + name)) << ListFolderTree(folder.path());
    g_SaveState.saveManager = SaveManager();
    EXPECT_EQ(Read(0, kVariable5, name), 9);
}

// A load holding the one save buffer keeps a flush from writing through it; the writes wait.
TEST_F(SlotVariables, FlushWaitsWhileALoadHoldsTheBuffer) {
    WriteSaveSlotVariable(3, kVariable5, 1, kNumberedSavePrefix);
    g_SaveBuffer.BeginRead(std::vector<uint8_t>(64, 1), 64);
    FlushToDisk();
    EXPECT_EQ(fs::file_size(At("Save/SaveData03.sav")), 0u) << "not written yet";
    EXPECT_EQ(g_SaveBuffer.data, std::vector<uint8_t>(64, 1));
    g_SaveBuffer.Release();
    FlushToDisk();
    EXPECT_GT(fs::file_size(At("Save/SaveData03.sav")), 0u);
}

// A damaged save met by a variable write is renamed aside and replaced at the frame's end by a
// save made from nothing that holds the one variable.
TEST_F(SlotVariables, WriteIntoABrokenSaveStartsFromNothing) {
    WriteFileBytes(At("Save/SaveData06.sav"), std::vector<uint8_t>(40, 0));
    WriteSaveSlotVariable(6, kVariable5, 66, kNumberedSavePrefix);
    EXPECT_TRUE(fs::exists(At("Save/SaveData06.sav.broken")));
    FlushToDisk();
    g_SaveState.saveManager = SaveManager();
    EXPECT_EQ(Read(6), 66);
    SaveSlot& slot = g_SaveState.saveManager.Slot(SaveKeyOf(FullPath("Save/SaveData06.sav")));
    EXPECT_TRUE(slot.variableDb.types.empty());
}

// A save made while the main context waits on a string input (a parallel event saved): the
// cached copy of the save going away, as at every load, neither closes that input nor writes
// its text into the game's variables.
TEST_F(SlotVariables, CachedSaveLeavesTheOpenStringInputAlone) {
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    main.stringInputHandle = 3;
    main.stringInputDestination = 3000000;
    main.stringInputPrefix = "typed so far";
    g_CoreState.systemState.stringInputActive = 1;
    g_InterpreterState.variables.SetString(3000000, nullptr, "loaded");
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));
    FlushToDisk();
    g_SaveState.saveManager.Clear();
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "loaded");
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, 1);
    main.stringInputHandle = 0;
}

}  // namespace
