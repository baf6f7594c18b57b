/*
 * Picks a single source text, the choice first and a picture otherwise, and strips its codes only
 * on the way out, so the stored text stays as it was.
 */
#include "devtools/clipboard_copy.h"

#include "platform/clipboard.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/string_utils.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"

void CopyShownTextToClipboard() {
    if (g_SelectedTextToClipboardF2 < 1 || g_ClipboardEnabled < 1) return;
    const std::string* source = nullptr;
    const int choice = g_CoreState.runtime.choice.result;
    if (choice >= 0 && choice <= 9) {
        source = &g_CoreState.runtime.choice.texts[choice];
    } else {
        // Searched from the back, so the last fitting picture in the list wins; if none fits, the
        // clipboard keeps its content.
        for (auto it = g_ScreenState.pictureList.pictures.rbegin(); it != g_ScreenState.pictureList.pictures.rend();
             ++it) {
            if (it->GetProperty(8) >= 1 && it->stringPicture == 1 && it->currentOpacity >= 1) {
                source = &it->text.workText;
                break;
            }
        }
    }
    if (source) SetClipboardText(StripTextCodes(*source));
}
