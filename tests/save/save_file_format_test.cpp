// The ".sav" layout byte for byte: the file the player writes is taken apart by the test's own
// decoder, and its plain bytes are compared with the layout laid out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/game_random.h"
#include "core/save_buffer.h"
#include "core/text_conversion.h"
#include "data/data_file_reader.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/system_state_record.h"
#include "tests/save/save_bytes.h"
#include "tests/save/save_file_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

class SaveFileFormat : public SaveFileTest {};

// The records of the slot as their own writers lay them out (their bytes are pinned by their
// own tests); the frame around them is laid out here by hand.
std::vector<uint8_t> ExpectedPlainBytes(SaveSlot& slot) {
    const std::vector<uint8_t> map = WriteTwoPasses([&] { slot.map.WriteSave(); });
    const std::vector<uint8_t> state = WriteTwoPasses([&] { WriteSystemStateRecord(slot.state); });
    const std::vector<uint8_t> variables = WriteTwoPasses([&] { slot.variables.WriteSave(); });
    const std::vector<uint8_t> party = WriteTwoPasses([&] { slot.party.WriteSave(); });
    const std::vector<uint8_t> table = WriteTwoPasses([&] { slot.variableDb.types[0].WriteSave(); });
    SaveBytes expected;
    expected.U8(0x19).Text16(kSaveTestTitle).I16(142);
    expected.bytes.insert(expected.bytes.end(), map.begin(), map.end());
    expected.bytes.insert(expected.bytes.end(), state.begin(), state.end());
    expected.bytes.insert(expected.bytes.end(), variables.begin(), variables.end());
    expected.bytes.insert(expected.bytes.end(), party.begin(), party.end());
    expected.I16(0);    // no pictures
    expected.U8(0x6F);  // the tag before the variable database
    expected.I32(1);    // one type
    expected.bytes.insert(expected.bytes.end(), table.begin(), table.end());
    expected.U8(0);  // no input recording
    expected.U8(0x19);
    return expected.bytes;
}

TEST_F(SaveFileFormat, WrittenFileIsThePrologueAndTheScrambledLayout) {
    SaveSlot& slot = g_SaveState.saveManager.Slot(SaveKeyOf(FullPath("Save/SaveData03.sav")));
    slot.variableDb = g_DataState.variableDatabase;
    slot.variables.SetNumber(2000000 + 7, 1234, &slot.variableDb);
    slot.variables.SetString(3000000 + 2, &slot.variableDb, "セーブ");
    ASSERT_TRUE(WriteSlotFile(SaveWriteMode::SaveCommand, "Save/SaveData03.sav"));

    const std::vector<uint8_t> file = ReadFileBytes(At("Save/SaveData03.sav"));
    const DecodedSave decoded = DecodeSave(file);
    const std::vector<uint8_t> expected = ExpectedPlainBytes(slot);
    EXPECT_EQ(decoded.plain, expected);
    EXPECT_EQ(decoded.textTag, 0x55);
    EXPECT_EQ(file[8], 0);
    EXPECT_EQ(decoded.check, ByteSum(expected, expected.size()));
    // Scrambled on disk: the stored body is not the plain one.
    EXPECT_NE(std::vector<uint8_t>(file.begin() + 20, file.end()), expected);
    EXPECT_EQ(slot.state.savedDataFlag, 1);
}

// The key bytes come from a generator of the save's own: saving leaves the game's random
// sequence, and with it an input replay, as it was.
TEST_F(SaveFileFormat, KeyBytesDoNotComeFromTheGamesGenerator) {
    GameRandom(kGameRandomSet, 12345);
    std::vector<std::vector<uint8_t>> prologues;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WriteSlotFile(SaveWriteMode::SaveCommand, "a.sav"));
        const std::vector<uint8_t> file = ReadFileBytes(At("a.sav"));
        prologues.emplace_back(file.begin(), file.begin() + 20);
    }
    EXPECT_EQ(GameRandom(kGameRandomGet), 12345);
    EXPECT_NE(prologues[0], prologues[1]);
    EXPECT_NE(prologues[1], prologues[2]);
}

// What the writer's layout holds reads back through the loader into a fresh slot.
TEST_F(SaveFileFormat, WrittenSaveReadsBack) {
    const std::string path = FullPath("Save/SaveData01.sav");
    {
        SaveSlot& slot = g_SaveState.saveManager.Slot(SaveKeyOf(path));
        slot.variableDb = g_DataState.variableDatabase;
        slot.variableDb.WriteNumber(0, 1, 0, 77);
        slot.variables.SetNumber(2000000 + 3, -5, &slot.variableDb);
        slot.variables.SetString(3000000 + 1, &slot.variableDb, "text");
        ASSERT_TRUE(WriteSlotFile(SaveWriteMode::SaveCommand, "Save/SaveData01.sav"));
    }
    g_SaveState.saveManager = SaveManager();
    ASSERT_TRUE(LoadSaveFile(1, false, kNumberedSavePrefix));
    SaveSlot& slot = g_SaveState.saveManager.Slot(SaveKeyOf(path));
    EXPECT_EQ(slot.variables.GetNumber(2000000 + 3, &slot.variableDb), -5);
    EXPECT_EQ(slot.variables.GetString(3000000 + 1, &slot.variableDb), "text");
    EXPECT_EQ(slot.variableDb.ReadNumber(0, 1, 0), 77);
    EXPECT_EQ(slot.variables.GetNumber(9000024, &slot.variableDb), 1) << "read from its file";
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000024), 0) << "the live record stays unsaved";
    EXPECT_EQ(slot.variables.systemState, &slot.state);
}

// Key bytes all 0: the body is stored plain and no check byte is compared.
TEST_F(SaveFileFormat, ZeroKeysMeanAPlainBodyWithoutCheck) {
    ASSERT_TRUE(WriteSlotFile(SaveWriteMode::SaveCommand, "a.sav"));
    const DecodedSave decoded = DecodeSave(ReadFileBytes(At("a.sav")));
    const uint8_t zero[3] = {0, 0, 0};
    const std::vector<uint8_t> plainFile = EncodeSave(decoded.plain, zero, static_cast<uint8_t>(decoded.check + 1));
    EXPECT_EQ(std::vector<uint8_t>(plainFile.begin() + 20, plainFile.end()), decoded.plain);
    WriteFileBytes(At("b.sav"), plainFile);
    EXPECT_TRUE(LoadSaveFile(0, false, "b.sav"));
}

// An old save (text tag other than 0x55) holds its title in the game's code page.
TEST_F(SaveFileFormat, OldSaveTitleIsConvertedBeforeTheComparison) {
    SetGameCharset(1);
    g_GameInfo.Texts[0] = "クエスト";
    ASSERT_TRUE(WriteSlotFile(SaveWriteMode::SaveCommand, "a.sav"));
    DecodedSave decoded = DecodeSave(ReadFileBytes(At("a.sav")));
    // The title "クエスト" in Shift-JIS in place of its UTF-8 bytes.
    const std::vector<uint8_t> shiftJis = {0x83, 0x4E, 0x83, 0x47, 0x83, 0x58, 0x83, 0x67, 0};
    std::vector<uint8_t> plain = {0x19, 9, 0};
    plain.insert(plain.end(), shiftJis.begin(), shiftJis.end());
    plain.insert(plain.end(), decoded.plain.begin() + 1 + 2 + 13, decoded.plain.end());
    WriteFileBytes(At("old.sav"), EncodeSave(plain, decoded.keys, ByteSum(plain, plain.size()), 0));
    EXPECT_TRUE(LoadSaveFile(0, false, "old.sav")) << TakeErrorLog() << ListFolderTree(folder.path());
    SetGameCharset(0);
}

}  // namespace
