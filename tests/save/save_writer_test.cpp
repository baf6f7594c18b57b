// The save writer thread in the player's own process (these tests also run under
// ThreadSanitizer): the hand-over, the bound of its queue, the file commands' wait for it, a reset
// and the end of the thread before the process ends; and the size a save may have.
#include "save/save_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "save/pending_save_writes.h"
#include "save/save_file_format.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/slot_variables.h"
#include "commands/cmd_string.h"
#include "game/game_loop.h"
#include "tests/save/save_file_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kNumber5 = 2000005;

class SaveWriter : public SaveFileTest {
protected:
    static size_t ThreadCount() {
        return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
    }
    void Queue(const std::string& name, uint8_t fill, size_t bytes) {
        QueueSaveWrite(SaveWriteMode::FrameEndFlush, FullPath(name), std::vector<uint8_t>(bytes, fill));
    }
};

// Eight files of a quarter of the queue's bound each, queued 10 times over: twice the bound every
// round, so the game thread waits for room while the writer writes. A folder list right after the
// last round sees every file, each holding its last image.
TEST_F(SaveWriter, FileCommandsSeeTheLatestImageOfEveryQueuedFile) {
    fs::create_directory(At("Save"));
    constexpr size_t kFileBytes = kSaveQueueByteBound / 4;
    for (uint8_t round = 1; round <= 10; ++round) {
        for (char file = 'a'; file <= 'h'; ++file) Queue(std::string("Save/") + file + ".sav", round, kFileBytes);
    }
    std::string list;
    EXPECT_TRUE(ListFolderOperation("Save", list));
    EXPECT_EQ(list, "a.sav\nb.sav\nc.sav\nd.sav\ne.sav\nf.sav\ng.sav\nh.sav");
    for (char file = 'a'; file <= 'h'; ++file) {
        EXPECT_EQ(ReadFileText(At(std::string("Save/") + file + ".sav")), std::string(kFileBytes, '\x0A')) << file;
    }
}

// A reset writes the frame's variable writes before the next game reads them; after the thread
// is finished (the program's end or restart) a later write starts it again.
TEST_F(SaveWriter, ResetAndFinishLeaveEveryWriteOnDisk) {
    for (int slot = 1; slot <= 5; ++slot) WriteSaveSlotVariable(slot, kNumber5, 40 + slot, kNumberedSavePrefix);
    FlushPendingSaveWrites();
    ResetGameObjects();
    g_CoreState.runtime.request.scene = SceneState::Run;
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(ReadSaveSlotVariable(slot, kNumber5, kNumberedSavePrefix), 40 + slot);

    FinishSaveWrites();
    const size_t threads = ThreadCount();
    Queue("one.sav", 1, 100);
    FinishSaveWrites();
    EXPECT_EQ(ThreadCount(), threads) << "the writer thread is gone";
    EXPECT_EQ(ReadFileText(At("one.sav")), std::string(100, '\x01'));
    Queue("one.sav", 2, 100);
    WaitForSaveWrites();
    EXPECT_EQ(ReadFileText(At("one.sav")), std::string(100, '\x02'));
    EXPECT_EQ(TakeErrorLog(), "");
}

// An end through exit() that bypassed the game's own (a library's) still writes what was queued
// and reports what it could not write: with no box left to show, to the error log and to
// standard error.
TEST_F(SaveWriter, ExitFromALibraryReportsTheQueuedWritesThatFailed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::create_directories(At("Save/SaveData04.sav/inside"));
    EXPECT_EXIT(
        {
            // After the writer's own stop, which is registered with its first write.
            static std::string made = folder.path().string();
            std::atexit([] {
                std::error_code error;
                fs::remove_all(made, error);
            });
            Queue("Save/SaveData04.sav", 1, 100);
            Queue("kept.sav", 2, 100);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "Save/SaveData04\\.sav");
}

// A save the load would refuse for its size is not written, by the save command or at the
// frame's end: reported, the old file kept. A file past that size met by a load is damaged.
TEST_F(SaveWriter, SaveLargerThanTheLoadReadsIsRefusedAndReported) {
    const SaveFilePath path = MakeSaveFilePath(2, kNumberedSavePrefix);
    ASSERT_TRUE(WriteSaveFile(SaveWriteMode::SaveCommand, path, g_SaveState.saveManager.Slot(path.key)));
    const std::string old = ReadFileText(At("Save/SaveData02.sav"));
    g_SaveState.saveManager.Slot(path.key).variables.stringVariables = {std::string(kMaxSaveFileBytes, 's')};

    EXPECT_FALSE(WriteSaveFile(SaveWriteMode::SaveCommand, path, g_SaveState.saveManager.Slot(path.key)));
    g_SaveState.saveManager.pending[path.fullPath] = 1;
    FlushPendingSaveWrites();
    WaitForSaveWrites();
    const std::string log = TakeErrorLog();
    const std::string refusal =
        TranslateMessageUtf8(L"セーブ処理エラー：セーブデータが大きすぎるため保存できませんでした");
    EXPECT_EQ(CountOccurrences(log, refusal + "\r\nSave/SaveData02.sav\r\n"), 2) << log;
    EXPECT_EQ(CountOccurrences(log, TranslateMessageUtf8(L"セーブデータへの変数の書き込み(フレーム終了時処理)")), 1);
    EXPECT_EQ(ReadFileText(At("Save/SaveData02.sav")), old);
    g_SaveState.saveManager = SaveManager();

    fs::resize_file(At("Save/SaveData02.sav"), static_cast<uintmax_t>(kMaxSaveFileBytes) + 1);
    EXPECT_EQ(ReadSaveSlotVariable(2, kNumber5, kNumberedSavePrefix), 0);
    EXPECT_NE(TakeErrorLog().find(
                  TranslateMessageUtf8(L"セーブデータが破損しています、.brokenファイルに置き換えました")),
              std::string::npos);
    EXPECT_TRUE(fs::exists(At("Save/SaveData02.sav.broken")));
}

}  // namespace
