#include "core/game_font_files.h"

#include "i18n/message_dictionary.h"
#include "platform/message_box.h"
#include "platform/private_fonts.h"
#include "core/file_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"

namespace {

// Once for the whole start: what the bounds on fonts left out.
void ReportRefusedFonts() {
    const RefusedPrivateFonts refused = PrivateFontsRefused();
    // A font file in a compressed form is left out with those past the bound.
    const int files = refused.files + refused.packed;
    if (files == 0 && refused.faces == 0) return;
    ShowMessageBox(
        TranslateMessageUtf8(L"フォント読み込みエラー"),
        FormatString(
            TranslateMessageUtf8(
                L"ゲームのフォントが上限を超えるため、一部を読み込みませんでした。\r\n読み込まなかったフォントファイル：%d 個（上限 %d 個）\r\n読み込まなかった書体：%lld 個（上限 %d 個）"),
            files, kMaxPrivateFontFiles, static_cast<long long>(refused.faces), kMaxPrivateFontFaces));
}

}  // namespace

void RegisterPrivateFonts() {
    for (const char* extension : {".ttf", ".ttc", ".otf", ".fnt"}) {
        for (const std::string& name : ListFilesWithExtension(g_ExeFolder, extension)) {
            g_PrivateFontFiles.push_back(name);
            AddPrivateFontFile(g_ExeFolder + name);
        }
    }
    for (const char* extension : {".ttf", ".ttc"}) {
        for (const std::string& name : ListFilesWithExtension(g_DataPath, extension)) {
            g_PrivateFontFiles.push_back(g_DataFolderName + name);
            AddPrivateFontFile(g_DataPath + name);
        }
    }
    ReportRefusedFonts();
}

void UnregisterPrivateFonts() {
    RemovePrivateFontFiles();
    g_PrivateFontFiles.clear();
}
