/*
 * Builds the window title from a translated template whose tokens are replaced one after another.
 * Stage -1 gives the game's own title; other stages give a gauge of filled and empty squares.
 */
#include "game/startup_title.h"

#include <string>

#include "i18n/message_dictionary.h"
#include "platform/window.h"
#include "core/game_ini.h"
#include "core/string_utils.h"
#include "data/game_info.h"

void SetStartupWindowTitle(int stage) {
    if (stage == -1) {
        std::string title = TranslateMessageUtf8(L"<TITLE><TITLE_PLUS>　 <SOFT>　 F4:画面変更 / F8:情報変更");
        // The closing bracket keeps this pass from matching inside <TITLE_PLUS>, which the next
        // pass fills.
        title = ReplaceAll(title, "<TITLE>", g_GameInfo.Texts[0]);
        title = ReplaceAll(title, "<TITLE_PLUS>", g_GameInfo.Texts[8]);
        title = ReplaceAll(title, "<SOFT>", "");
        SetWindowTitle(title);
        return;
    }
    std::string title = TranslateMessageUtf8(L"起動中です、初期化処理を行っています");
    title += " <GUAGE>";
    title += "  <SOFT>";
    std::string gauge;
    for (int i = 0; i < stage; ++i) gauge += TranslateMessageUtf8(L"■ ");
    // Stage 3 gives three filled squares and one empty; from 4 on none is empty.
    for (int i = 0; i < 4 - stage; ++i) gauge += TranslateMessageUtf8(L"□ ");
    title = ReplaceAll(title, "<GUAGE>", gauge);
    title = ReplaceAll(title, "<SOFT>", g_SoftMode >= 1 ? TranslateMessageUtf8(L"【ソフトウェアモード】") : "");
    SetWindowTitle(title);
    ProcessMessages();
}
