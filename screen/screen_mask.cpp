/*
 * Draws into the screen mask and logs what was drawn so that it can be repeated. Add and Fill make
 * sure the mask screen exists, draw, then log the operation; a fill covers all that came before,
 * so it restarts the log and keeps it short. Rebuild replays the log in order and loads the images
 * again by name, because their old handles are gone.
 */
#include "screen/screen_mask.h"

#include <algorithm>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/error_report.h"
#include "core/process_settings.h"
#include "screen/picture_images.h"

ScreenMask g_ScreenMask;

void ScreenMask::Record(int op, int a, int b, int c, const std::string& name) {
    if (recording <= 0) return;
    if (op == 1) {
        entries.push_back({a, b, c});
        names.push_back(name);
    } else if (op == -1) {
        entries.assign(1, {kFillMark, -1, c});
        names.assign(1, std::string());
    }
}

void ScreenMask::Clear() {
    for (const auto& [name, handle] : images)
        if (handle != -1) DeleteMaskImage(handle);
    images.clear();
    if (active == 1) {
        FillMaskScreen(0);
        // Restarting the log keeps a later Rebuild from bringing back the images just cleared.
        Record(-1, -1, -1, 0, std::string());
    }
}

void ScreenMask::MakeActive() {
    if (active != 0) return;
    CreateMaskScreen();
    active = 1;
    Record(-1, -1, -1, 0, std::string());
}

int ScreenMask::MaskImageFor(const std::string& name) {
    auto found = images.find(name);
    if (found != images.end()) return found->second;
    const int handle = LoadMaskImage(PicturePath(name));
    // A failed name keeps its -1, so it is reported once until the next clear or rebuild.
    images[name] = handle;
    if (handle == -1) {
        ShowErrorBox(true, TranslateMessageUtf8(L"■LoadGraphic error:以下のファイルが見つかりません"), name,
                     TranslateMessageUtf8(
                         L"ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
    }
    return handle;
}

void ScreenMask::Add(int x, int y, int mode, int centre, const std::string& name) {
    MakeActive();
    const int handle = MaskImageFor(name);
    const int scale = std::max(1, g_ScreenScale);
    // The log holds these final screen pixels, so a replay neither scales nor centres again: x 100
    // at scale 2 with a centred image 60 wide is stored as 200 - 30 = 170.
    int sx = x * scale, sy = y * scale;
    if (centre == 1) {
        int width = 0, height = 0;
        if (GetMaskImageSize(handle, width, height) != 0) width = height = 0;
        sx -= width / 2;
        sy -= height / 2;
    }
    // Above the fill mark, so that an image entry is never read as a fill.
    sx = std::max(sx, kFillMark + 1);
    // Checked after the load, so another mode still loads the image and reports a missing one, but
    // draws and logs nothing.
    if (mode != 0 && mode != 1) return;
    DrawMaskImage(sx, sy, handle, mode);
    Record(1, sx, sy, mode, name);
}

void ScreenMask::Fill(int value) {
    MakeActive();
    FillMaskScreen(value);
    Record(-1, -1, -1, value, std::string());
}

void ScreenMask::Rebuild() {
    // Nothing was ever drawn into the mask: there is nothing to make again.
    if (active == 0) return;
    recording = 0;
    images.clear();
    DeleteMaskScreen();
    DeleteAllMaskImages();
    active = 0;
    CreateMaskScreen();
    active = 1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::array<int, 3>& e = entries[i];
        if (e[0] == kFillMark) FillMaskScreen(e[2]);
        else DrawMaskImage(e[0], e[1], MaskImageFor(names[i]), e[2]);
    }
    recording = 1;
}
