/*
 * Registers the listed fonts of the game folder, then those of the data folder, and notes each
 * name in `g_PrivateFontFiles`. Refusals are gathered by the font layer meanwhile and shown in one
 * message box at the end.
 */
#include "core/game_font_files.h"

#include <string>

#include "i18n/message_dictionary.h"
#include "platform/message_box.h"
#include "platform/private_fonts.h"
#include "core/process_settings.h"
#include "core/string_utils.h"

namespace {

// Once for the whole start: the fonts the bounds left out, and those in a compressed form, each
// by its own cause.
void ReportRefusedFonts() {
    const RefusedPrivateFonts refused = PrivateFontsRefused();
    std::string report;
    if (refused.files > 0 || refused.faces > 0) {
        report = FormatString(
            TranslateMessageUtf8(
                L"ゲームのフォントが上限を超えるため、一部を読み込みませんでした。\r\n読み込まなかったフォントファイル：%d 個（上限 %d 個）\r\n読み込まなかった書体：%lld 個（上限 %d 個）"),
            refused.files, kMaxPrivateFontFiles, static_cast<long long>(refused.faces), kMaxPrivateFontFaces);
    }
    // Checked apart from the limits, so both causes can appear in one report, parted by a blank
    // line.
    if (refused.packed > 0) {
        if (!report.empty()) report += "\r\n\r\n";
        report += FormatString(
            TranslateMessageUtf8(
                L"ゲームのフォントファイルのうち %d 個は圧縮された形式（gzip、compress、bzip2、WOFF）のため、読み込みませんでした。"),
            refused.packed);
    }
    if (report.empty()) return;
    ShowMessageBox(TranslateMessageUtf8(L"フォント読み込みエラー"), report);
}

}  // namespace

void RegisterPrivateFonts(const NamesByEnding& gameFolder, const NamesByEnding& dataFolder) {
    for (const std::string& extension : kGameFolderFontEndings) {
        for (const std::string& name : FilesEndingIn(gameFolder, extension)) {
            // Listed without looking at the outcome of the registration, so a refused font's name
            // stays in the list too.
            g_PrivateFontFiles.push_back(name);
            AddPrivateFontFile(g_ExeFolder + name);
        }
    }
    for (const std::string& extension : kDataFolderFontEndings) {
        for (const std::string& name : FilesEndingIn(dataFolder, extension)) {
            g_PrivateFontFiles.push_back(g_DataFolderName + name);
            AddPrivateFontFile(g_DataPath + name);
        }
    }
    ReportRefusedFonts();
}

void UnregisterPrivateFonts() {
    RemovePrivateFontFiles();
    // Registration only appends, so without this a later one would list the old names twice.
    g_PrivateFontFiles.clear();
}
