// Every test LoadSaveFile makes of a save file, in the order it makes them, with what each
// outcome leaves behind: the result, the slot, the flags, the renames and the reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/input_replay.h"
#include "core/save_buffer.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "tests/save/save_bytes.h"
#include "tests/save/save_file_fixture.h"

namespace {

namespace fs = std::filesystem;

const uint8_t kNoKeys[3] = {0, 0, 0};
// Offset of the save version in the plain bytes: start tag, title length, "Quest" and its zero.
constexpr size_t kVersionAt = 1 + 2 + 6;

class SaveFileLoad : public SaveFileTest {
protected:
    void SetUp() override {
        SaveFileTest::SetUp();
        g_DataState.variableDatabase.WriteNumber(0, 0, 0, 5);
        SaveSlot& slot = g_SaveState.saveManager.Slot(SaveKeyOf(FullPath("model.sav")));
        slot.variableDb = g_DataState.variableDatabase;
        slot.variables.SetNumber(2000000 + 1, 11, &slot.variableDb);
        ASSERT_TRUE(WriteSlotFile(SaveWriteMode::SaveCommand, "model.sav"));
        model_ = DecodeSave(ReadFileBytes(At("model.sav")));
        g_SaveState.saveManager = SaveManager();
        TakeErrorLog();
    }
    void TearDown() override {
        g_ReplayPlaying = 0;
        g_CoreState.inputReplay = InputReplay(InputReplay::Empty{});
        SaveFileTest::TearDown();
    }

    // The plain bytes of a good save (from offset 20), keys of its own.
    const std::vector<uint8_t>& Plain() const { return model_.plain; }
    void Put(const std::string& name, const std::vector<uint8_t>& plain, const uint8_t keys[3] = kNoKeys) {
        WriteFileBytes(At(name), EncodeSave(plain, keys, ByteSum(plain, plain.size())));
    }
    bool Load(const std::string& name) { return LoadSaveFile(0, false, name); }
    int32_t SlotNumber(const std::string& name, int n) {
        SaveSlot& slot = g_SaveState.saveManager.Slot(SaveKeyOf(FullPath(name)));
        return slot.variables.GetNumber(2000000 + n, &slot.variableDb);
    }

    DecodedSave model_;
};

std::string Tr(const wchar_t* key) { return TranslateMessageUtf8(key); }

TEST_F(SaveFileLoad, GoodSaveIsReadIntoItsSlotAndThenAnsweredFromTheCache) {
    Put("Save/Good.sav", Plain(), model_.keys);
    ASSERT_TRUE(Load("Save/Good.sav"));
    EXPECT_EQ(SlotNumber("Save/Good.sav", 1), 11);
    EXPECT_TRUE(g_SaveState.saveManager.IsLoaded(SaveKeyOf(FullPath("Save/Good.sav"))));
    // Answered from the cache: the file is no longer needed, and a name in other letter case or
    // with backslashes is the same file.
    fs::remove(At("Save/Good.sav"));
    EXPECT_TRUE(Load("SAVE\\good.sav"));
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(SaveFileLoad, MissingFileIsNotTriedAgainUntilAWriteSucceeds) {
    EXPECT_FALSE(Load("a.sav"));
    EXPECT_TRUE(g_SaveState.saveManager.IsMissing(SaveKeyOf(FullPath("a.sav"))));
    Put("a.sav", Plain());
    EXPECT_FALSE(Load("a.sav")) << "not read again";
    ASSERT_TRUE(WriteSlotFile(SaveWriteMode::FrameEndFlush, "a.sav"));
    EXPECT_FALSE(g_SaveState.saveManager.IsMissing(SaveKeyOf(FullPath("a.sav"))));
    EXPECT_TRUE(Load("a.sav"));
    // A folder where the file should be is no save either.
    fs::create_directory(At("dir.sav"));
    EXPECT_FALSE(Load("dir.sav"));
    EXPECT_TRUE(g_SaveState.saveManager.IsMissing(SaveKeyOf(FullPath("dir.sav"))));
}

// The tests in the loader's order: what each damaged file gives.
TEST_F(SaveFileLoad, DamagedFilesAreRefusedInTheLoadersOrder) {
    const std::string brokenLine = Tr(L"セーブデータが破損しています、.brokenファイルに置き換えました");
    struct Case {
        const char* what;
        std::vector<uint8_t> plain;
        const char* renamedTo;  // suffix the file gets; null: it keeps its name
        std::string report;     // a line the report holds; empty: no report
    };
    std::vector<uint8_t> tagless = Plain();
    tagless[0] = 0x18;
    std::vector<uint8_t> headerCut(Plain().begin(), Plain().begin() + kVersionAt + 1);
    std::vector<uint8_t> other = Plain();
    other[3] = 'G';  // "Guest"
    std::vector<uint8_t> newer = Plain();
    newer[kVersionAt] = 143;
    std::vector<uint8_t> bodyCut(Plain().begin(), Plain().begin() + static_cast<long>(Plain().size() / 2));
    std::vector<uint8_t> trailing = Plain();
    trailing.insert(trailing.end(), 200, 0);
    std::vector<uint8_t> endless(Plain().begin(), Plain().end() - 1);
    std::vector<uint8_t> wrongEnd = Plain();
    wrongEnd.back() = 0x18;
    const Case cases[] = {
        {"start tag", tagless, ".broken", brokenLine},
        {"header cut", headerCut, nullptr, ""},
        {"another game", other, ".anotherGame",
         FillPlaceholder(Tr(L"異なるゲーム「%s」のセーブデータをロードしようとしました。セーブファイル名を変更します"),
                         "Guest")},
        {"newer version", newer, ".anotherGame",
         Tr(L"新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n読み込めないためセーブファイル名を変更します。")
             .substr(0, 20)},
        {"body cut", bodyCut, ".broken", brokenLine},
        {"200 bytes after the end", trailing, ".broken", brokenLine},
        {"end tag missing", endless, nullptr, ""},
        {"end tag wrong", wrongEnd, ".broken", brokenLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_SaveState.saveManager = SaveManager();
        Put("s.sav", c.plain);
        EXPECT_FALSE(Load("s.sav"));
        EXPECT_FALSE(g_SaveState.saveManager.IsLoaded(SaveKeyOf(FullPath("s.sav"))));
        EXPECT_EQ(fs::exists(At("s.sav")), c.renamedTo == nullptr);
        if (c.renamedTo) {
            EXPECT_TRUE(fs::exists(At(std::string("s.sav") + c.renamedTo)));
        }
        const std::string log = TakeErrorLog();
        if (c.report.empty()) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find(c.report), std::string::npos) << log;
            // A damaged file is named as it now stands, with no empty line after the report.
            EXPECT_NE(log.find(c.renamedTo == std::string(".broken") ? "s.sav.broken" : "s.sav"), std::string::npos)
                << log;
            EXPECT_EQ(log.find("\n\r\n"), std::string::npos) << log;
        }
        fs::remove(At("s.sav"));
        if (c.renamedTo) fs::remove(At(std::string("s.sav") + c.renamedTo));
    }
}

TEST_F(SaveFileLoad, UpTo199BytesAfterTheEndTagAreIgnored) {
    std::vector<uint8_t> plain = Plain();
    plain.insert(plain.end(), 199, 0xEE);
    WriteFileBytes(At("t.sav"), EncodeSave(plain, model_.keys, ByteSum(plain, plain.size() - 199)));
    EXPECT_TRUE(Load("t.sav"));
    EXPECT_EQ(TakeErrorLog(), "");
}

// A count of two billion in the body is refused before anything is sized by it.
TEST_F(SaveFileLoad, HugeCountIsABrokenBodyNotAnAllocation) {
    std::vector<uint8_t> plain = Plain();
    // The type count of the variable database follows the tag 0x6F; find it from the end.
    const std::vector<uint8_t> table = WriteTwoPasses([&] { g_DataState.variableDatabase.types[0].WriteSave(); });
    const size_t countAt = plain.size() - 2 - table.size() - 4;
    ASSERT_EQ(plain[countAt - 1], 0x6F);
    SaveBytes count;
    count.I32(2000000000);
    std::copy(count.bytes.begin(), count.bytes.end(), plain.begin() + static_cast<long>(countAt));
    Put("h.sav", plain);
    EXPECT_FALSE(Load("h.sav"));
    EXPECT_TRUE(fs::exists(At("h.sav.broken")));
}

// A save is cut at every length: never a crash; renamed aside only where the body was cut.
TEST_F(SaveFileLoad, SaveCutAtEveryLengthIsRefused) {
    const std::vector<uint8_t> file = EncodeSave(Plain(), model_.keys, ByteSum(Plain(), Plain().size()));
    const size_t bodyStart = 20 + kVersionAt + 2;
    for (size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        g_SaveState.saveManager = SaveManager();
        WriteFileBytes(At("c.sav"), std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(length)));
        EXPECT_FALSE(Load("c.sav"));
        const bool bodyCut = length >= bodyStart && length < file.size() - 1;
        EXPECT_EQ(fs::exists(At("c.sav.broken")), bodyCut);
        fs::remove(At("c.sav"));
        fs::remove(At("c.sav.broken"));
    }
}

// A save is not a data file the game cannot run without: a mismatch is refused and the game goes on.
TEST_F(SaveFileLoad, CheckByteMismatchRenamesTheFileAndRefusesIt) {
    std::vector<uint8_t> file =
        EncodeSave(Plain(), model_.keys, static_cast<uint8_t>(ByteSum(Plain(), Plain().size()) + 1));
    WriteFileBytes(At("x.sav"), file);
    EXPECT_FALSE(Load("x.sav"));
    EXPECT_TRUE(fs::exists(At("x.sav.broken")));
    EXPECT_FALSE(fs::exists(At("x.sav")));
    EXPECT_TRUE(g_SaveBuffer.data.empty());
}

// A rename never replaces a file: "x" is added while a name is taken, and the loader gives up
// after a bounded number of names, leaving the file where it was. The file on disk is renamed,
// whatever letter case the game named it in.
TEST_F(SaveFileLoad, RenamesNeverReplaceAndGiveUp) {
    std::vector<uint8_t> other = Plain();
    other[3] = 'G';
    Put("Other.sav", other);
    WriteFileText(At("Other.sav.anotherGame"), "older");
    WriteFileText(At("Other.sav.anotherGamex"), "older x");
    EXPECT_FALSE(Load("other.SAV"));
    EXPECT_EQ(ReadFileText(At("Other.sav.anotherGame")), "older");
    EXPECT_EQ(ReadFileText(At("Other.sav.anotherGamex")), "older x");
    EXPECT_TRUE(fs::exists(At("Other.sav.anotherGamexx")));
    EXPECT_FALSE(fs::exists(At("Other.sav")));
    EXPECT_NE(TakeErrorLog().find("Other.sav.anotherGamexx"), std::string::npos);

    Put("Other.sav", other);
    std::string taken = "Other.sav.anotherGame";
    for (int i = 0; i < 300; ++i, taken += 'x') WriteFileText(At(taken), "taken");
    EXPECT_FALSE(Load("Other.sav"));
    EXPECT_TRUE(fs::exists(At("Other.sav")));
}

// With `startReplay`, a good save restarts the game and plays the input recorded in it.
TEST_F(SaveFileLoad, ReplayLoadStartsThePlaybackOfTheRecordedInput) {
    std::vector<uint8_t> plain = Plain();
    SaveBytes block;
    block.U8(1).I32(2).U8(250).I32(777).U8(5).U8(9);
    plain.erase(plain.end() - 2, plain.end());  // the empty replay tag and the end tag
    plain.insert(plain.end(), block.bytes.begin(), block.bytes.end());
    plain.push_back(0x19);
    Put("r.sav", plain);
    ASSERT_TRUE(LoadSaveFile(0, true, "r.sav"));
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Reset);
    EXPECT_EQ(g_ReplayPlaying, 1);
    EXPECT_EQ(g_ReplayStopRequested, 0);
    EXPECT_EQ(g_CoreState.inputReplay.entryCodes, (std::vector<uint8_t>{250, 5}));
    EXPECT_EQ(g_CoreState.inputReplay.entryValues, (std::vector<int32_t>{777, 9}));
}

}  // namespace
