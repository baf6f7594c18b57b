// Damaged or missing data files in a whole game: the real player, headless, shows each reader's
// message box (title and text, in the order the reader found them) and then goes on or stops
// as the damage demands.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The part of a message before its first "%s".
std::string EnglishLead(const wchar_t* japanese) {
    const std::string message = EnglishMessage(japanese);
    EXPECT_EQ(message.find("<ERROR STRING>"), std::string::npos) << "no English row";
    return message.substr(0, message.find("%s"));
}

// A box as a headless run writes it: "title: text".
std::string Box(const std::string& title, const wchar_t* text) { return title + ": " + EnglishLead(text); }
std::string Box(const wchar_t* title, const wchar_t* text) { return Box(EnglishMessage(title), text); }

void Truncate(const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }

struct Case {
    const char* name;
    std::function<void(GameDescription&)> describe;  // before the game is written
    std::function<void(const fs::path&)> damage;     // the data folder, after
    std::vector<std::string> boxes;                  // in this order
    int exitCode;                                    // 1: the game cannot start
};

TEST(LoadMessageGame, EachReaderShowsItsBoxesInOrderAndTheGameGoesOnOrStops) {
    auto nothing = [](const fs::path&) {};
    auto keep = [](GameDescription&) {};
    const std::vector<Case> cases = {
        {"a far newer editor's Game.dat",
         [](GameDescription& game) { game.info.Values[18] = 30000; },
         nothing,
         {Box(L"エラー",
              L"編集されたゲームデータのバージョンよりGame.exeのバージョンの方が\r\n"
              L"古いため、クラッシュする可能性があります。\r\nその場合は新しいGame.exeを使用してください。"
              L"\r\n\r\nゲームデータのバージョン:%s\r\nGame.exeのバージョン:%s")},
         0},
        {"a common event closed by an unknown byte",
         keep,
         [](const fs::path& data) {
             const fs::path file = data / "BasicData/CommonEvent.dat";
             std::string bytes = ReadFileText(file);
             bytes[bytes.size() - 2] = '\x93';  // the last record's closing byte, before the trailer
             WriteFileText(file, bytes);
         },
         {Box(L"読み込み失敗",
              L"コモンイベントファイルの読み込みに失敗しました。\r\n"
              L"データのバージョンが違う可能性があります、最新ツールでロードしてください。")},
         0},
        {"damaged common events",
         keep,
         [](const fs::path& data) { Truncate(data / "BasicData/CommonEvent.dat"); },
         {Box("Error", L"コモンイベントファイル \"%s\"が破損しています。")},
         1},
        {"a damaged map",
         keep,
         [](const fs::path& data) { Truncate(data / kResultMapFile); },
         {Box(L"マップ移動エラー",
              L"エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。")},
         1},
        {"a missing map",
         keep,
         [](const fs::path& data) { fs::remove(data / kResultMapFile); },
         {Box(L"読み込みエラー", L"マップファイル %s がありません")},
         1},
        {"a wrong separator and trailer in the tilesets",
         [](GameDescription& game) {
             game.tilesets.separator = 0x00;
             game.tilesets.trailer = 0xD2;
         },
         nothing,
         {Box("", L"タイルセットのロードに失敗しました、ファイル破損の可能性があります"),
          Box(L"ファイル読み込みエラー", L"タイルセットデータの読み込みに失敗しました")},
         0},
        {"a damaged database",
         keep,
         [](const fs::path& data) { Truncate(data / "BasicData/DataBase.project"); },
         {Box("MsgBox", L"データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。")},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        GameDescription game = ResultGame({}, "done");
        c.describe(game);
        ASSERT_TRUE(WriteGame(folder.path().string(), game));
        c.damage(folder.path() / "Data");
        const PlayerRun run = RunToTheEnd(folder.path(), {}, c.exitCode);
        size_t at = 0;
        for (const std::string& box : c.boxes) {
            const size_t found = run.standardError.find(box, at);
            ASSERT_NE(found, std::string::npos) << box << "\n" << run.standardError;
            at = found + box.size();
        }
    }
}

}  // namespace
