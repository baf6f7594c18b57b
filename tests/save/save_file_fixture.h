#pragma once
// A small game for the save-file tests: the variable store's fixture with a title, a variable
// database on disk (a save's reader takes its definitions from there) and helpers that take a
// save file apart as the file format describes it, independently of the player's own code.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "core/save_buffer.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "tools/gamedata/database_writer.h"
#include "tests/interpreter/variables_fixture.h"
#include "tests/support/temp_folder.h"

inline constexpr const char* kSaveTestTitle = "Quest";

// The file's bytes from offset 20 on as the writer laid them out, and its prologue.
struct DecodedSave {
    uint8_t keys[3] = {};
    uint8_t check = 0;
    uint8_t textTag = 0;
    std::vector<uint8_t> plain;
};

// The three XOR passes over bytes 20 to the end: pass k seeds the runtime library's generator
// (x = x * 214013 + 2531011, value = bits 16-30) with key byte k and XORs every 1st, 2nd or 5th
// byte with value >> 12. The same walk scrambles and unscrambles.
inline void XorSaveBody(std::vector<uint8_t>& file, const uint8_t keys[3]) {
    if (keys[0] == 0 && keys[1] == 0 && keys[2] == 0) return;
    const size_t strides[3] = {1, 2, 5};
    for (int pass = 0; pass < 3; ++pass) {
        uint32_t state = keys[pass];
        for (size_t i = 20; i < file.size(); i += strides[pass]) {
            state = state * 214013u + 2531011u;
            file[i] ^= static_cast<uint8_t>(((state >> 16) & 0x7FFF) >> 12);
        }
    }
}

inline DecodedSave DecodeSave(std::vector<uint8_t> file) {
    DecodedSave decoded;
    if (file.size() < 21) return decoded;
    decoded.keys[0] = file[0];
    decoded.keys[1] = file[3];
    decoded.keys[2] = file[9];
    decoded.check = file[2];
    decoded.textTag = file[6];
    XorSaveBody(file, decoded.keys);
    decoded.plain.assign(file.begin() + 20, file.end());
    return decoded;
}

// A file of `plain` (from offset 20) with the given key bytes, check byte and text tag.
inline std::vector<uint8_t> EncodeSave(const std::vector<uint8_t>& plain, const uint8_t keys[3], uint8_t check,
                                       uint8_t textTag = 0x55) {
    std::vector<uint8_t> file(20, 0xA5);
    file[0] = keys[0];
    file[3] = keys[1];
    file[9] = keys[2];
    file[2] = check;
    file[6] = textTag;
    file[8] = 0;
    file.insert(file.end(), plain.begin(), plain.end());
    XorSaveBody(file, keys);
    return file;
}

inline uint8_t ByteSum(const std::vector<uint8_t>& bytes, size_t end) {
    uint8_t sum = 0;
    for (size_t i = 0; i < end && i < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

class SaveFileTest : public VariableStoreTest {
protected:
    void SetUp() override {
        VariableStoreTest::SetUp();
        // The record tests read through the one save buffer and may leave it held; a held
        // buffer keeps every flush of pending writes waiting.
        g_SaveBuffer.Release();
        savedDataFolder_ = g_DataFolderName;
        g_DataFolderName = folder.path().string() + "/Data/";
        g_GameInfo.Texts[0] = kSaveTestTitle;
        DatabaseTypeDesc type;
        type.name = "Items";
        type.fields = {{"count", false, 0}, {"name", true, 0}};
        type.rows = {{"a", {1, "one"}}, {"b", {2, "two"}}};
        ASSERT_TRUE(WriteDatabaseFiles(g_DataFolderName, 1, DescribeDatabase({type})));
        ASSERT_EQ(g_DataState.variableDatabase.LoadFiles("BasicData/CDataBase"), kLoadRead);
        ConnectDatabases();
    }
    void TearDown() override {
        VariableStoreTest::TearDown();
        g_DataFolderName = savedDataFolder_;
    }

    std::filesystem::path At(const std::string& relative) const { return folder.path() / relative; }
    std::string FullPath(const std::string& relative) const { return g_ExeFolder + relative; }
    // Writes the cached slot of `relative`, below the game folder.
    bool WriteSlotFile(SaveWriteMode mode, const std::string& relative) const {
        const SaveFilePath path{FullPath(relative), SaveKeyOf(FullPath(relative))};
        return WriteSaveFile(mode, path, g_SaveState.saveManager.Slot(path.key));
    }

private:
    std::string savedDataFolder_;
};
