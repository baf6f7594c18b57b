// Loading a save into the running game, in whole games run by the real player: the game saves,
// changes every kind of state, loads from inside a called common event and writes what came
// back; a damaged save is refused with its report while the running game goes on untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "data/common_event.h"
#include "data/data_file_reader.h"
#include "interpreter/command_codes.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using picture_test::PictureCommand;
using picture_test::ReadPicture;

constexpr int32_t kHeroHalfX = 9180002;
constexpr int kLoadEvent = 1;  // the common event that loads slot 1

EventCommand Save(int slot) { return Code(kCodeSaveLoad, {0, slot}); }
EventCommand Load(int slot) { return Code(kCodeSaveLoad, {1, slot}); }
// Any variable ID, system values too.
EventCommand Assign(int32_t id, int32_t value) { return Code(kCodeVariableOperation, {id, value, 0, 0}); }
EventCommand Copy(int n, int32_t id) { return CalculateVariable(n, id, kAdd, 0); }
EventCommand VariableDatabase(int type, int row, int field, int direction, int32_t value) {
    return Code(kCodeDatabaseOperation, {type, row, field, direction << 12, value});
}
EventCommand Transfer(int x, int y) { return Code(kCodeTransferCharacter, {-1, x, y, 0}); }

// A result game with a variable database of one type, so that saves carry it.
GameDescription GameWithDatabase(std::vector<EventCommand> commands, const std::string& result) {
    GameDescription game = ResultGame(std::move(commands), result);
    game.databases[1] =
        DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}, {"second", {0}}}}});
    return game;
}

// What the game reads of every kind of state, in one result line.
std::vector<EventCommand> ReadState() {
    return {Copy(20, NumberVariable(10)), VariableDatabase(0, 1, 0, 1, NumberVariable(21)),
            Copy(22, kSystemValue + 62),  Copy(23, kSystemValue + 33),
            Copy(24, kHeroHalfX),         ReadPicture(25, 3, 0),
            ReadPicture(26, 3, 9),        ReadPicture(27, 4, 9),
            Copy(28, kSystemValue + 25),  Copy(29, kSystemValue + 24)};
}
constexpr const char* kStateLine =
    "v=\\v[20] s=\\s[10] db=\\v[21] fog=\\v[22] skip=\\v[23] heroX=\\v[24] pic3=\\v[25],\\v[26] pic4=\\v[27] "
    "slot=\\v[28] saved=\\v[29]";

class SaveLoadGame : public testing::Test {
protected:
    std::string Run(GameDescription game) {
        EXPECT_TRUE(WriteGame(folder.path().string(), game));
        fs::remove(folder.path() / kResultFile);
        last = RunPlayer(folder.path());
        EXPECT_FALSE(last.timedOut);
        EXPECT_FALSE(ShowsCrash(last)) << last.standardError.substr(0, 4000);
        return ReadResult(folder.path());
    }
    // A game whose common event 1 loads slot 1; the autorun runs `commands`, then reads the state.
    GameDescription LoadingGame(std::vector<EventCommand> commands) {
        for (EventCommand& read : ReadState()) commands.push_back(read);
        GameDescription game = GameWithDatabase(commands, kStateLine);
        CommonEvent load;
        load.index = kLoadEvent;
        load.name = "load";
        load.commands = {Load(1), EventCommand()};
        game.commonEvents.push_back(load);
        return game;
    }
    std::string ErrorLog() const { return ReadFileText(folder.path() / "Game_ErrorLog.txt"); }
    std::string SaveFolder() const { return ListFolderTree(folder.path() / "Save"); }
    void WritePictureImage() {
        fs::create_directories(folder.path() / "Data");
        ASSERT_TRUE(
            picture_test::WriteTwoColourPng((folder.path() / "Data/a.png").string(), 16, 16, 0xFF0000, 0x0000FF));
    }

    static void WriteFileBytes(const fs::path& file, const std::string& bytes) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    TempFolder folder;
    PlayerRun last;
};

// The state a save holds: set up, saved in the middle of a picture's move.
std::vector<EventCommand> SetUpAndSave() {
    return {SetVariable(10, 111),
            SetStringVariable(10, "kept"),
            VariableDatabase(0, 1, 0, 0, 55),
            Assign(kSystemValue + 62, 5),
            Assign(kSystemValue + 33, 1),
            Transfer(3, 4),
            Code(kCodeWait, {1}),
            PictureCommand(picture_test::kShow, 3, {{picture_test::kX, 0}}),
            PictureCommand(picture_test::kMove, 3, {{picture_test::kX, 120}, {picture_test::kTime, 60}}),
            Code(kCodeWait, {10}),
            Save(1)};
}
// Every kind of state changed after the save.
std::vector<EventCommand> ChangeEverything() {
    return {SetVariable(10, 0),
            SetStringVariable(10, "changed"),
            VariableDatabase(0, 1, 0, 0, 0),
            Assign(kSystemValue + 62, 9),
            Assign(kSystemValue + 33, 2),
            Transfer(8, 2),
            Code(kCodeWait, {1}),
            PictureCommand(picture_test::kErase, 3),
            PictureCommand(picture_test::kShow, 4),
            Code(kCodeWait, {1})};
}

// The phase lives in a save of its own: the load restarts the autorun event from its top.
TEST_F(SaveLoadGame, LoadBringsBackWhatTheSaveHeld) {
    WritePictureImage();
    std::vector<EventCommand> commands = {ReadSaveData(NumberVariable(1), 9, NumberVariable(1))};
    std::vector<EventCommand> first = {WriteSaveData(1, 9, NumberVariable(1))};
    Append(first, SetUpAndSave());
    Append(first, ReadState());
    first.push_back(SetStringVariable(11, kStateLine));
    first.push_back(WriteStringToFile(11, "saved.txt"));
    Append(first, ChangeEverything());
    first.push_back(CallCommonEvent(kLoadEvent));
    Append(commands, If(1, 0, kEqual, 0, first));
    const std::string loaded = Run(LoadingGame(commands));
    const std::string saved = ReadFileText(folder.path() / "saved.txt");

    EXPECT_EQ(saved, "v=111 s=kept db=55 fog=5 skip=1 heroX=6 pic3=20,1 pic4=0 slot=1 saved=0");
    // The frame-skip setting is the one in force before the load; the save command set the slot.
    EXPECT_EQ(loaded, "v=111 s=kept db=55 fog=5 skip=2 heroX=6 pic3=20,1 pic4=0 slot=1 saved=0");
    EXPECT_EQ(ErrorLog().substr(0, 2000), "");
    EXPECT_EQ(last.exitCode, 0);
}

enum class Damage { CutInBody, FlippedBodyByte, OtherGame, HeroFarOff, HeroVeryFarOff };

// The save with the hero and the followers (ids -2 to -7, all on the hero's half-tile cell 6, 8
// after the transfer of SetUpAndSave) put at column `x`; scrambled and summed again.
std::string WithPartyAt(const std::string& file, int32_t x) {
    std::vector<uint8_t> image(file.begin(), file.end());
    const uint8_t keys[3] = {image[0], image[3], image[9]};
    uint8_t check = 0;
    UnscrambleAndCheckDataFile(image.data(), 20, static_cast<int32_t>(image.size()), 3, keys, 0, check, "");
    int found = 0;
    for (int32_t id = -2; id >= -7; --id) {
        const int32_t place[3] = {id, 6, 8};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(place);
        auto at = std::search(image.begin() + 20, image.end(), bytes, bytes + sizeof place);
        if (at == image.end()) continue;
        std::memcpy(&*at + 4, &x, 4);
        ++found;
    }
    EXPECT_EQ(found, 6) << "the party's records";
    UnscrambleAndCheckDataFile(image.data(), 20, static_cast<int32_t>(image.size()), 3, keys, -3, check, "");
    image[2] = check;
    return std::string(image.begin(), image.end());
}

// A damaged save is renamed aside with its report; the game that runs keeps every record.
TEST_F(SaveLoadGame, DamagedSaveLeavesTheRunningGameUntouched) {
    WritePictureImage();
    struct Case {
        Damage damage;
        const char* renamed;
        const wchar_t* message;
    };
    const wchar_t* const broken = L"セーブデータが破損しています、.brokenファイルに置き換えました";
    // One save folder, restored and damaged anew for each case.
    ASSERT_EQ(Run(GameWithDatabase({Transfer(3, 4), Code(kCodeWait, {1}), Save(1)}, "saved")), "saved");
    const fs::path file = folder.path() / "Save/SaveData01.sav";
    const std::string save = ReadFileText(file);
    ASSERT_GT(save.size(), 200u);
    TempFolder saved;
    fs::copy(folder.path() / "Save", saved.path(), fs::copy_options::recursive);
    for (const Case& c : {Case{Damage::CutInBody, "SaveData01.sav.broken", broken},
                          Case{Damage::FlippedBodyByte, "SaveData01.sav.broken", broken},
                          Case{Damage::OtherGame, "SaveData01.sav.anotherGame", L"【セーブエラー】"},
                          // A party far off its map: beyond the map, and where its pixels overflow.
                          Case{Damage::HeroFarOff, "SaveData01.sav.broken", broken},
                          Case{Damage::HeroVeryFarOff, "SaveData01.sav.broken", broken}}) {
        SCOPED_TRACE(static_cast<int>(c.damage));
        fs::remove_all(folder.path() / "Save");
        fs::remove(folder.path() / "Game_ErrorLog.txt");
        fs::copy(saved.path(), folder.path() / "Save", fs::copy_options::recursive);
        std::string bytes = save;
        if (c.damage == Damage::CutInBody) bytes.resize(bytes.size() / 2);
        if (c.damage == Damage::FlippedBodyByte) bytes[bytes.size() - 40] ^= 0x5A;
        if (c.damage == Damage::HeroFarOff) bytes = WithPartyAt(bytes, 1000);
        if (c.damage == Damage::HeroVeryFarOff) bytes = WithPartyAt(bytes, 0x40000000);
        WriteFileBytes(file, bytes);
        std::vector<EventCommand> setUp = SetUpAndSave();
        setUp.back() = CallCommonEvent(kLoadEvent);
        GameDescription game = LoadingGame(setUp);
        if (c.damage == Damage::OtherGame) game.info.Texts[0] = "Another Quest";
        EXPECT_EQ(Run(game), "v=111 s=kept db=55 fog=5 skip=1 heroX=6 pic3=20,1 pic4=0 slot=-1 saved=0");
        EXPECT_NE(SaveFolder().find(c.renamed), std::string::npos) << SaveFolder();
        EXPECT_NE(ErrorLog().find(EnglishMessage(c.message)), std::string::npos) << ErrorLog().substr(0, 2000);
    }
}

// A save made on a map that an update of the game removed since cannot become the running
// game: it is refused as a damaged save before anything of the running game is touched.
TEST_F(SaveLoadGame, SaveOfARemovedMapIsRefusedAndTheGameGoesOn) {
    ResultWorld world = OneMapWorld(20, 15);
    MapFileDescription other = world.maps[0].first;
    other.fileName = "MapData/Other.mps";
    world.maps.push_back({other, 0});
    auto game = [&world](std::vector<EventCommand> commands, const std::string& result) {
        GameDescription description = ResultGame(std::move(commands), result, world);
        description.databases[1] = GameWithDatabase({}, "").databases[1];
        CommonEvent load;
        load.index = kLoadEvent;
        load.name = "load";
        load.commands = {Load(1), EventCommand()};
        description.commonEvents.push_back(load);
        return description;
    };
    ASSERT_EQ(Run(game({Code(kCodeTransferCharacter, {-1, 2, 2, 1}), Code(kCodeWait, {1}), Save(1)}, "saved")),
              "saved");

    ASSERT_TRUE(WriteGame(folder.path().string(),
                          game({SetVariable(10, 111), CallCommonEvent(kLoadEvent), Copy(28, kSystemValue + 25)},
                               "v=\\v[10] slot=\\v[28]")));
    fs::remove(folder.path() / "Data/MapData/Other.mps");
    PlayerOptions options;
    RunToTheEnd(folder.path(), options, 0);
    EXPECT_EQ(ReadResult(folder.path()), "v=111 slot=-1");
    EXPECT_NE(SaveFolder().find("SaveData01.sav.broken"), std::string::npos) << SaveFolder();
    EXPECT_NE(ErrorLog().find(EnglishMessage(L"セーブデータが破損しています、.brokenファイルに置き換えました")),
              std::string::npos)
        << ErrorLog().substr(0, 2000);
}

// A save made from nothing by a variable write holds no variable database: loading it ends the
// game with the report, the running game untouched up to then and the file kept.
TEST_F(SaveLoadGame, LoadingASaveWithoutDatabaseEndsTheGame) {
    EXPECT_EQ(Run(GameWithDatabase({WriteSaveData(7, 5, NumberVariable(1)), Code(kCodeWait, {1}), Load(5)},
                                   "unreached")),
              "");
    EXPECT_EQ(last.exitCode, 1);
    EXPECT_NE(ErrorLog().find(EnglishMessage(
                  L"マップならびに可変DB情報が保存されていないセーブデータをロードしました、ゲームを終了します")),
              std::string::npos)
        << ErrorLog().substr(0, 2000);
    EXPECT_EQ(SaveFolder(),
              "SaveData05.sav " + std::to_string(fs::file_size(folder.path() / "Save/SaveData05.sav")) + "\n");
}

// Puts an input recording into a save written by the player: the replay block ends the body in
// place of the empty one, the check byte and the scrambling are made again.
std::string WithReplayBlock(const std::string& file, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> image(file.begin(), file.end());
    const uint8_t keys[3] = {image[0], image[3], image[9]};
    uint8_t check = 0;
    UnscrambleAndCheckDataFile(image.data(), 20, static_cast<int32_t>(image.size()), 3, keys, 0, check, "");
    EXPECT_EQ(image[image.size() - 2], 0) << "the empty replay block";
    EXPECT_EQ(image.back(), 0x19) << "the end tag";
    image.resize(image.size() - 2);
    image.insert(image.end(), block.begin(), block.end());
    image.push_back(0x19);
    UnscrambleAndCheckDataFile(image.data(), 20, static_cast<int32_t>(image.size()), 3, keys, -3, check, "");
    image[2] = check;
    return std::string(image.begin(), image.end());
}

// A replay load restarts the game and plays the save's recorded input: the game waits for a
// direction, which only the recording presses. A save asked for while the replay runs writes
// nothing.
TEST_F(SaveLoadGame, ReplayLoadPlaysTheRecordedInput) {
    ASSERT_EQ(Run(GameWithDatabase({Save(2)}, "saved")), "saved");
    const fs::path file = folder.path() / "Save/SaveData02.sav";
    // Entries: the start seed, 20 frames of nothing, 10 with up held, 200 of nothing.
    const std::vector<uint8_t> block = {1, 4, 0, 0, 0, 250, 0x39, 0x30, 0, 0, 20, 0, 10, 0x01, 200, 0};
    WriteFileBytes(file, WithReplayBlock(ReadFileText(file), block));

    std::vector<EventCommand> commands = {ReadSaveData(NumberVariable(1), 9, NumberVariable(1))};
    Append(commands, If(1, 0, kEqual, 0, {WriteSaveData(1, 9, NumberVariable(1)), Code(kCodeSaveLoad, {2, 2})}));
    commands.push_back(Code(kCodeKeyInput, {NumberVariable(2), 1 | 0x80}));  // four directions, waiting
    commands.push_back(Copy(3, kSystemValue + 28));
    commands.push_back(Save(3));
    EXPECT_TRUE(WriteGame(folder.path().string(), GameWithDatabase(commands, "key=\\v[2] frame=\\v[3]")));
    last = RunPlayer(folder.path());
    EXPECT_FALSE(last.timedOut) << "the recorded key never came";
    EXPECT_FALSE(ShowsCrash(last)) << last.standardError.substr(0, 4000);
    const std::string result = ReadResult(folder.path());
    // The press comes with the 21st played frame, whatever the speed of the machine.
    EXPECT_EQ(result, "key=8 frame=22");
    EXPECT_FALSE(fs::exists(folder.path() / "Save/SaveData03.sav")) << "saved during the replay";
}

}  // namespace
