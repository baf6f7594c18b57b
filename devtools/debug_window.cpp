#include "devtools/debug_window.h"

#include <algorithm>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/side_window.h"
#include "platform/window.h"
#include "core/debug_text.h"
#include "core/internal_codes.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "core/window_hooks.h"
#include "devtools/debug_log.h"

namespace {

// The window's own texts, in the interface language.
constexpr const wchar_t* kTitleText = L"デバッグウィンドウ";
constexpr const wchar_t* kHintText = L" F3:デバッグウィンドウ切換";
constexpr const wchar_t* kSaveButtonText = L"ログ保存";

constexpr size_t kShownBytes = 2000;
constexpr int kFontSize = 12;
constexpr int kLineHeight = 13;
constexpr int kCharWidth = 6;  // a half-width character of the view's font
constexpr int kScrollBarSize = 17;
constexpr int kTabColumns = 8;
constexpr uint32_t kFaceColor = 0xF0F0F0;
constexpr uint32_t kEdgeColor = 0x828282;
constexpr uint32_t kTrackColor = 0xE6E6E6;
constexpr uint32_t kThumbColor = 0xC2C2C2;
constexpr uint32_t kButtonColor = 0xE1E1E1;
constexpr uint32_t kButtonEdgeColor = 0xADADAD;
constexpr uint32_t kTextColor = 0x000000;

// The text view inside its edge, less the two scroll bars.
constexpr DebugWindowBox kTextArea{kDebugTextViewBox.x1 + 1, kDebugTextViewBox.y1 + 1,
                                   kDebugTextViewBox.x2 - 1 - kScrollBarSize,
                                   kDebugTextViewBox.y2 - 1 - kScrollBarSize};
constexpr int kVisibleLines = (kTextArea.y2 - kTextArea.y1 - 2) / kLineHeight;

struct DebugView {
    std::vector<std::string> lines;
    int contentWidth = 0;  // pixels of the widest line
    int topLine = 0;
    int scrollX = 0;  // pixels
    int font = -1;
    int labelFonts[kFontSize] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // by size, below kFontSize
    int image = -1;
};

// process-wide: the debug window outlives the games shown in it.
DebugView g_view;

// Tabs stop every eight columns, as in a plain text box.
std::string ExpandTabs(const std::string& line) {
    if (line.find('\t') == std::string::npos) return line;
    std::string out;
    int column = 0;
    for (char c : line) {
        if (c == '\t') {
            do out += ' ';
            while (++column % kTabColumns != 0);
            continue;
        }
        out += c;
        // Columns count characters, not the bytes after a UTF-8 lead byte.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(ExpandTabs(line));
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(ExpandTabs(line));
    return lines;
}

int MaxScrollX() { return std::max(0, g_view.contentWidth - (kTextArea.x2 - kTextArea.x1 - 4)); }
int MaxTopLine() { return std::max(0, static_cast<int>(g_view.lines.size()) - kVisibleLines); }

// Thumb of a scroll bar along a track: start and length.
void Thumb(int trackStart, int trackLength, int shown, int total, int position, int& start, int& length) {
    if (total <= shown || total <= 0) {
        start = trackStart;
        length = trackLength;
        return;
    }
    length = std::max(10, static_cast<int>(static_cast<int64_t>(trackLength) * shown / total));
    start = trackStart + static_cast<int>(static_cast<int64_t>(trackLength - length) * position / (total - shown));
}

void DrawFrame(const DebugWindowBox& box, uint32_t fill, uint32_t edge) {
    DrawBox(box.x1, box.y1, box.x2, box.y2, fill, true);
    DrawBox(box.x1, box.y1, box.x2, box.y2, edge, false);
}

// A label wider than its box in the view's font is drawn in the largest smaller size that fits,
// so that no language's wording is cut off.
void DrawLabel(const DebugWindowBox& box, const std::string& text, bool centred) {
    const int room = box.x2 - box.x1 - 4;
    int size = kFontSize;
    int font = g_view.font;
    for (int width = GetStringWidth(text, font); width > room && size > 6; width = GetStringWidth(text, font)) {
        --size;
        int& smaller = g_view.labelFonts[size];
        if (!IsFontHandleValid(smaller)) smaller = CreateFontHandle("MS UI Gothic", size, 4, 0);
        font = smaller;
    }
    const int width = GetStringWidth(text, font);
    const int x = centred ? box.x1 + (box.x2 - box.x1 - width) / 2 : box.x1 + 2;
    const int y = box.y1 + (box.y2 - box.y1 - size) / 2;
    SetDrawArea(box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1);
    DrawString(x, y, text, kTextColor, font);
    SetDrawArea(0, 0, kDebugWindowWidth, kDebugWindowHeight);
}

void DrawView() {
    ClearDrawTarget(kFaceColor);
    DrawFrame(kDebugTextViewBox, kFaceColor, kEdgeColor);
    SetDrawArea(kTextArea.x1, kTextArea.y1, kTextArea.x2, kTextArea.y2);
    const int last = std::min(static_cast<int>(g_view.lines.size()), g_view.topLine + kVisibleLines + 1);
    for (int i = g_view.topLine; i < last; ++i) {
        DrawString(kTextArea.x1 + 2 - g_view.scrollX, kTextArea.y1 + 1 + (i - g_view.topLine) * kLineHeight,
                   g_view.lines[i], kTextColor, g_view.font);
    }
    SetDrawArea(0, 0, kDebugWindowWidth, kDebugWindowHeight);

    // Both scroll bars are always there, as in the text box they stand for.
    const DebugWindowBox vertical{kTextArea.x2, kTextArea.y1, kTextArea.x2 + kScrollBarSize, kTextArea.y2};
    const DebugWindowBox horizontal{kTextArea.x1, kTextArea.y2, kTextArea.x2, kTextArea.y2 + kScrollBarSize};
    DrawBox(vertical.x1, vertical.y1, vertical.x2, vertical.y2, kTrackColor, true);
    DrawBox(horizontal.x1, horizontal.y1, horizontal.x2, horizontal.y2, kTrackColor, true);
    int start = 0, length = 0;
    Thumb(vertical.y1, vertical.y2 - vertical.y1, kVisibleLines, static_cast<int>(g_view.lines.size()), g_view.topLine,
          start, length);
    DrawBox(vertical.x1 + 2, start, vertical.x2 - 2, start + length, kThumbColor, true);
    const int shownWidth = kTextArea.x2 - kTextArea.x1 - 4;
    Thumb(horizontal.x1, horizontal.x2 - horizontal.x1, shownWidth, std::max(shownWidth, g_view.contentWidth),
          g_view.scrollX, start, length);
    DrawBox(start, horizontal.y1 + 2, start + length, horizontal.y2 - 2, kThumbColor, true);

    DrawFrame(kDebugHintBox, kFaceColor, kEdgeColor);
    DrawLabel(kDebugHintBox, TranslateMessageUtf8(kHintText), false);
    DrawFrame(kDebugSaveButtonBox, kButtonColor, kButtonEdgeColor);
    DrawLabel(kDebugSaveButtonBox, TranslateMessageUtf8(kSaveButtonText), true);
}

// A reset deletes every image and the shutdown every font: both are made again when gone.
bool EnsureDrawingResources() {
    int width = 0, height = 0;
    if (GetImageSize(g_view.image, width, height) != 0)
        g_view.image = CreateDrawScreen(kDebugWindowWidth, kDebugWindowHeight, false);
    if (!IsFontHandleValid(g_view.font)) g_view.font = CreateFontHandle("MS UI Gothic", kFontSize, 4, 0);
    return g_view.image != -1;
}

void Repaint() {
    if (g_DebugWindowOpen != 1 || !IsSideWindowOpen() || !EnsureDrawingResources()) return;
    DrawOnImage(g_view.image, DrawView);
    PresentSideWindow(g_view.image);
}

void ScrollBy(int lines, int pixels) {
    g_view.topLine = std::clamp(g_view.topLine + lines, 0, MaxTopLine());
    g_view.scrollX = std::clamp(g_view.scrollX + pixels, 0, MaxScrollX());
    Repaint();
}

void OnKey(SideWindowKey key) {
    switch (key) {
        case SideWindowKey::Up: ScrollBy(-1, 0); break;
        case SideWindowKey::Down: ScrollBy(1, 0); break;
        case SideWindowKey::PageUp: ScrollBy(-kVisibleLines, 0); break;
        case SideWindowKey::PageDown: ScrollBy(kVisibleLines, 0); break;
        case SideWindowKey::Home: ScrollBy(-MaxTopLine(), 0); break;
        case SideWindowKey::End: ScrollBy(MaxTopLine(), 0); break;
        case SideWindowKey::Left: ScrollBy(0, -kCharWidth); break;
        case SideWindowKey::Right: ScrollBy(0, kCharWidth); break;
    }
}

// The save button: the game keeps running while the log is written and opened.
void OnSaveButton() {
    SetKeepRunningInactive(true);
    SaveDebugLog();
    SetKeepRunningInactive(g_KeepRunningInactive != 0);
    FocusMainWindow();
}

void OnClick(int x, int y) {
    if (kDebugSaveButtonBox.Contains(x, y)) OnSaveButton();
}

// The close box: as the dialog's own close.
void OnClose() {
    g_DebugWindowOpen = 0;
    CloseSideWindow();
}

// Beside the game window, again whenever it moves or changes its size. A game window moved to
// make room comes back here with the room there.
void PlaceBesideGame() {
    const ScreenRect game = GetMainWindowRect();
    ScreenRect monitor = g_MonitorRect;
    // A display named by Game.ini leaves MonitorRect empty: the game window's display serves.
    if (monitor == ScreenRect{})
        monitor = GetDisplayRectNearest((game.left + game.right) / 2, (game.top + game.bottom) / 2);
    const DebugWindowPlace place = PlaceDebugWindow(game, monitor);
    if (place.gameShift != 0) {
        int x = 0, y = 0;
        GetWindowPosition(x, y);
        SetWindowPosition(x + place.gameShift, y);
    }
    MoveSideWindow(place.left, place.top);
}

}  // namespace

std::string DebugTextTail(const std::string& debugText) {
    std::string tail = debugText.substr(debugText.size() > kShownBytes ? debugText.size() - kShownBytes : 0);
    tail = tail.substr(0, tail.find('\0'));
    return GameTextToUtf8(RestoreBackslashCodes(tail));
}

DebugWindowPlace PlaceDebugWindow(const ScreenRect& game, const ScreenRect& monitor) {
    constexpr int kGap = 2;
    constexpr int kRoom = kDebugWindowWidth + kGap;
    if (game.right + kRoom <= monitor.right) return {game.right + kGap, game.top, 0};
    if (game.left - kRoom >= monitor.left) return {game.left - kRoom, game.top, 0};
    const int shift = monitor.right - kRoom - game.right;
    if (game.left + shift >= monitor.left) return {game.right + shift + kGap, game.top, shift};
    return {std::min(game.right + kGap, monitor.right - kRoom), game.top, 0};
}

void OpenDebugWindow() {
    SideWindowHandlers handlers;
    handlers.close = OnClose;
    handlers.click = OnClick;
    handlers.wheel = [](int dx, int dy) { ScrollBy(-3 * dy, kCharWidth * dx); };
    handlers.key = OnKey;
    handlers.gameWindowMoved = PlaceBesideGame;
    if (OpenSideWindow(TranslateMessageUtf8(kTitleText), kDebugWindowWidth, kDebugWindowHeight, std::move(handlers)) ==
        0) {
        PlaceBesideGame();
        FocusMainWindow();
    }
    g_view.lines.clear();
    g_view.contentWidth = g_view.topLine = g_view.scrollX = 0;
    g_DebugText.clear();
    g_DebugTextChanged = 1;
    g_DebugWindowOpen = 1;
    Repaint();
}

void CloseDebugWindow() {
    g_DebugWindowOpen = 0;
    CloseSideWindow();
}

void RefreshDebugWindow() {
    if (g_DebugWindowOpen == 1 && IsSideWindowOpen()) {
        const int keptX = g_view.scrollX;
        g_view.lines = SplitLines(DebugTextTail(g_DebugText));
        g_view.contentWidth = 0;
        if (EnsureDrawingResources()) {
            for (const std::string& line : g_view.lines)
                g_view.contentWidth = std::max(g_view.contentWidth, GetStringWidth(line, g_view.font));
        }
        // The new text starts at its left edge; the old position is kept to whole characters.
        g_view.scrollX = std::clamp(keptX / kCharWidth * kCharWidth, 0, MaxScrollX());
        g_view.topLine = MaxTopLine();
        Repaint();
    }
    g_DebugTextChanged = 0;
}
