// What a save command refused for its size leaves in the cached slot, in the player's own process:
// the copy of the game the command made, which the next write into that save tries again whole;
// and the report of a save that finds no descriptor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "i18n/message_dictionary.h"
#include "core/string_utils.h"
#include "save/pending_save_writes.h"
#include "save/save_file_format.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"
#include "save/slot_variables.h"
#include "tests/save/save_file_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

constexpr int32_t kNumber5 = 2000005;
constexpr int32_t kString0 = 3000000;

using RefusedSaveSlot = SaveFileTest;

// The slot keeps the refused copy and its loaded flag: a read gives what the game saved, each
// write into the save tries the whole save again (refused and reported while it is too large, not
// by itself at later frames), and once the write has made it small enough the file holds it.
TEST_F(RefusedSaveSlot, TooLargeSaveStaysInTheSlotAndTheNextWriteRetriesIt) {
    const SaveFilePath path = MakeSaveFilePath(2, kNumberedSavePrefix);
    SaveManager& manager = g_SaveState.saveManager;
    manager.Slot(path.key).variables.SetNumber(kNumber5, 7, nullptr);
    ASSERT_TRUE(WriteSaveFile(SaveWriteMode::SaveCommand, path, manager.Slot(path.key)));
    const std::string old = ReadFileText(At("Save/SaveData02.sav"));

    SaveSlot& slot = manager.Slot(path.key);
    slot.variables.SetNumber(kNumber5, 99, nullptr);
    slot.variables.SetString(kString0, nullptr, "");
    slot.variables.stringVariables.at(0).assign(static_cast<size_t>(kMaxSaveFileBytes), 's');
    EXPECT_FALSE(WriteSaveFile(SaveWriteMode::SaveCommand, path, slot));
    EXPECT_TRUE(manager.IsLoaded(path.key));
    EXPECT_EQ(ReadSaveSlotVariable(2, kNumber5, kNumberedSavePrefix), 99);

    const std::string refusal =
        TranslateMessageUtf8(L"セーブ処理エラー：セーブデータが大きすぎるため保存できませんでした");
    WriteSaveSlotVariable(2, 2000006, 1, kNumberedSavePrefix);
    FlushPendingSaveWrites();
    FlushPendingSaveWrites();
    WaitForSaveWrites();
    EXPECT_EQ(CountOccurrences(TakeErrorLog(), refusal), 2) << "the save command's and the one retry's";
    EXPECT_TRUE(ReadFileText(At("Save/SaveData02.sav")) == old) << "the old save stays";

    WriteSaveSlotStringVariable(2, kString0, "short", kNumberedSavePrefix);
    FlushPendingSaveWrites();
    WaitForSaveWrites();
    EXPECT_EQ(TakeErrorLog(), "");
    g_SaveState.saveManager = SaveManager();
    EXPECT_EQ(ReadSaveSlotVariable(2, kNumber5, kNumberedSavePrefix), 99);
    EXPECT_EQ(ReadSaveSlotVariable(2, 2000006, kNumberedSavePrefix), 1);
    EXPECT_EQ(ReadSaveSlotStringVariable(2, kString0, kNumberedSavePrefix), "short");
}

// In a child: the save written with every descriptor taken, then reported with them given back.
void SaveWithoutDescriptors(const std::string& fullPath, const std::vector<uint8_t>& image) {
    const rlimit limit{256, 256};
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> copies;
    copies.reserve(limit.rlim_cur);
    for (int fd; (fd = dup(0)) >= 0;) copies.push_back(fd);
    const PathRefusal why = PutSaveImage(fullPath, image);
    for (const int fd : copies) close(fd);
    ReportSaveWriteFailure(SaveWriteMode::SaveCommand, fullPath, why);
    _exit(0);
}

// Out of descriptors, the save's report says so and does not blame the permissions. Run in a
// child that uses them up once the save's checks have run (a whole player cannot be run so: the
// sanitizer's own checks need descriptors), and given them back for the report.
TEST_F(RefusedSaveSlot, ASaveThatFindsNoDescriptorSaysSo) {
    const SaveFilePath path = MakeSaveFilePath(3, kNumberedSavePrefix);
    const std::vector<uint8_t> image(64, 1);
    ASSERT_FALSE(PutSaveImage(path.fullPath, image));
    EXPECT_EXIT(SaveWithoutDescriptors(path.fullPath, image), testing::ExitedWithCode(0), "out of file descriptors");
    const std::string log = TakeErrorLog();
    const std::string cause =
        FillPlaceholder(TranslateMessageUtf8(L"エラー：セーブデータが保存できませんでした。%s"),
                        TranslateMessageUtf8(L"同時に開けるファイルの数が上限に達しているため、開けません。"));
    EXPECT_EQ(CountOccurrences(log, cause + "\r\nSave/SaveData03.sav\r\n"), 1) << log;
    EXPECT_EQ(CountOccurrences(log, TranslateMessageUtf8(L"ファイルのアクセス権限を確認してください")), 0) << log;
}

}  // namespace
