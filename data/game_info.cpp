/*
 * Holds the game-wide settings and fills them from Game.dat. SetDefaults must have run before
 * LoadGameDat, because ReadGameDat and FixUp index fixed positions that a short file may not
 * supply. ReadGameDat lays the file's entries over the defaults in place, so a file refused midway
 * leaves its earlier entries in g_GameInfo. FixUp adjusts the values of an accepted file, and
 * LoadGameDat republishes the data version whatever the outcome.
 */
#include "data/game_info.h"

#include <algorithm>
#include <cstdio>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "data/data_file_reader.h"

GameInfo g_GameInfo;

void GameInfo::SetDefaults() {
    Options.assign(35, 0);
    static constexpr uint8_t kFirstOptions[22] = {32, 8, 8, 1, 60, 1, 0, 3, 0, 0, 0, 6, 6, 0, 0, 4, 4, 1, 0, 1, 0, 0};
    std::copy(std::begin(kFirstOptions), std::end(kFirstOptions), Options.begin());
    std::fill(Options.begin() + 22, Options.begin() + 34, 1);
    Options[34] = 0;
    Values.assign(22, 0);
    // Entries 1 to 14 are equal pairs of powers of two: 1 and 2 hold 1, 3 and 4 hold 2, up to 13
    // and 14 with 64.
    for (int i = 0; i < 7; ++i) {
        Values[1 + 2 * i] = static_cast<int16_t>(1 << i);
        Values[2 + 2 * i] = static_cast<int16_t>(1 << i);
    }
    Values[15] = 10000;
    Values[16] = 640;
    Values[17] = 480;
    Texts.assign(13, std::string());
    Texts[0] = TranslateMessageUtf8(L"新規ゲーム名");
    Texts[2] = std::string(12, '\0');
    TextsAreUtf8 = -1;
    // Defaults set on another instance must leave the global version alone.
    if (this == &g_GameInfo) g_GameDataVersion = DataVersion();
}

namespace {

// 229 gives "2.29" and 305 gives "3.05".
std::string VersionText(int version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", version / 100, version % 100);
    return text;
}

// Returns 0 so that ReadGameDat can release, report and give up in one return statement.
int RefuseGameDat() {
    g_DataFileReader.Release();
    AddLoadMessage("",
                   TranslateMessageUtf8(
                       L"基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません"),
                   LoadMessage::Kind::ErrorReport);
    return 0;
}

void FixUp(GameInfo& info) {
    for (int i = 1; i <= 14; ++i) info.Values[i] = std::max<int16_t>(info.Values[i], 1);
    info.Values[16] = std::clamp<int16_t>(info.Values[16], 100, 1920);
    info.Values[17] = std::clamp<int16_t>(info.Values[17], 100, 1440);
    // The fill covers entry 23 too, so its 0 has to come afterwards; entries 32 and 33 keep their
    // values.
    std::fill(info.Options.begin() + 22, info.Options.begin() + 32, 1);
    info.Options[23] = 0;
    // With entry 21 at 0 the size comes from entry 0 and replaces the clamped pair: 32 gives 640
    // by 480, 40 gives 800 by 600.
    if (info.Options[21] == 0) {
        info.Values[16] = static_cast<int16_t>(20 * info.Options[0]);
        info.Values[17] = static_cast<int16_t>(15 * info.Options[0]);
    }
    // A value list too short to reach entry 15 leaves the default 10000 there, which this replaces
    // for texts not marked UTF-8.
    if (info.TextsAreUtf8 != 1 && info.Values[15] >= 10000) info.Values[15] = kDataVersion2_29;
}

int ReadGameDat(const std::string& path, bool showMessages) {
    DataFileReader& reader = g_DataFileReader;
    if (!reader.Open(path)) {
        if (showMessages) {
            AddLoadMessage(TranslateMessageUtf8(L"読み込みエラー"),
                           reader.DescribeUnopened(
                               L"基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。"
                               L"\r\n\r\n・ファイルが存在しない。\r\n・暗号化ファイルとGame.exeのバージョンが異なる。",
                               path));
        }
        return 0;
    }
    GameInfo& info = g_GameInfo;
    reader.BeginFile(kGameDatKind, path);
    info.TextsAreUtf8 = reader.textIsUtf8;

    // Lists grow to what the file holds and never shrink; entries past the file keep their values.
    int32_t optionCount = reader.ReadInt();
    // Checked before the resize, so a damaged count cannot ask for a huge list.
    if (!reader.CountFits(optionCount, 1)) return RefuseGameDat();
    if (static_cast<size_t>(optionCount) > info.Options.size()) info.Options.resize(optionCount, 0);
    reader.ReadBlock(info.Options.data(), optionCount);

    // Taken as signed, so bytes from 128 up turn negative and also select charset 1.
    int8_t charset = static_cast<int8_t>(info.Options[17]);
    if (charset <= 1) {
        SetGameCharset(1);
        g_UiLanguage = info.Options[20];
    } else {
        SetGameCharset(charset);
        g_UiLanguage = 1;
    }

    int32_t textCount = reader.ReadInt();
    if (!reader.CountFits(textCount, 4)) return RefuseGameDat();
    if (static_cast<size_t>(textCount) > info.Texts.size()) info.Texts.resize(textCount);
    for (int32_t i = 0; i < textCount; ++i) info.Texts[i] = reader.ReadText();

    int32_t versionOffset = reader.ReadInt();
    reader.Skip(4);  // length of text 2, not needed
    int32_t valueCount = reader.ReadInt();
    if (!reader.CountFits(valueCount, 2)) return RefuseGameDat();
    if (static_cast<size_t>(valueCount) > info.Values.size()) info.Values.resize(valueCount, 0);
    for (int32_t i = 0; i < valueCount; ++i) info.Values[i] = reader.ReadShort();

    // Only a warning: reading goes on, and the file can still be accepted.
    if (showMessages && info.Values[18] > g_ProgramVersion) {
        AddLoadMessage(
            TranslateMessageUtf8(L"エラー"),
            FillPlaceholder(
                FillPlaceholder(
                    TranslateMessageUtf8(
                        L"編集されたゲームデータのバージョンよりGame.exeのバージョンの方が\r\n"
                        L"古いため、クラッシュする可能性があります。\r\nその場合は新しいGame.exeを使用してください。"
                        L"\r\n\r\nゲームデータのバージョン:%s\r\nGame.exeのバージョン:%s"),
                    VersionText(info.Values[18])),
                VersionText(g_ProgramVersion)));
    }
    reader.Skip(8);  // the two tables that locate text 2

    // The offset is tested for sign before the cast and for size before the indexing. The check
    // looks into the reader's buffer, so the release has to wait until after it.
    bool versionOk = !reader.overrun && versionOffset >= 0 &&
                     static_cast<size_t>(versionOffset) < reader.buffer.size() &&
                     (reader.buffer[versionOffset] == 0xC2 || reader.buffer[versionOffset] == 0xC3);
    if (!versionOk) return RefuseGameDat();
    reader.Release();
    FixUp(info);
    return 1;
}

}  // namespace

int LoadGameDat(const std::string& path, bool showMessages) {
    const int result = ReadGameDat(path, showMessages);
    // Even a refused file may have changed the version.
    g_GameDataVersion = g_GameInfo.DataVersion();
    return result;
}
