// The choice window: one line per choice in a nine-piece box, a blinking animated cursor over the
// selected line, moved with the direction keys or the mouse; the decided value goes back to the
// waiting context as its case number.
#include <algorithm>
#include <cstdlib>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "screen/message_windows.h"
#include "sound/sound_manager.h"

// process-wide: the scene's windows, which live as long as the main loop.
MessageWindow* g_MessageWindow = nullptr;
ChoiceWindow* g_ChoiceWindow = nullptr;

namespace {
int Sv(int n) { return g_InterpreterState.variables.GetSystemValue(n); }
// A row of -1 (the default) or without a file plays nothing: it must not stop the effects
// already sounding.
void PlayChoiceSound(int systemValue) { PlaySEByIndex(0, Sv(systemValue), 0, 0); }
// Tile class of old data geometry, and its two measures.
int TileClass() { return g_TileSize == 48 ? 3 : g_TileSize == 40 ? 2 : g_TileSize == 32 ? 1 : 0; }
// Both measures drop the fraction: a tile size of 16 gives 6 here and 3 in MeasureB, and 48 gives
// 19 and 9.
int MeasureA() { return 4 * g_TileSize / 10; }
int MeasureB() { return 2 * g_TileSize / 10; }
}  // namespace

namespace {
constexpr int kWindowImageType = 10;
bool HasWindowImageCell(int row, int field) {
    return g_DataState.systemDatabase.CountRows(kWindowImageType) > row &&
           g_DataState.systemDatabase.CountFields(kWindowImageType) > field;
}
}  // namespace

std::string WindowImageName(int row) {
    return HasWindowImageCell(row, 0) ? g_DataState.systemDatabase.ReadString(kWindowImageType, row, 0) : std::string();
}

// Never below 1, because LoadImages divides by the result and Update takes a remainder by a
// multiple of it.
int WindowImageFrames(int row) {
    const int frames = HasWindowImageCell(row, 1) ? g_DataState.systemDatabase.ReadNumber(kWindowImageType, row, 1) : 1;
    return frames >= 1 ? frames : 1;
}

// Pieces are numbered row by row from 1, and `first` is the index of piece 1 in `h`. Corners keep
// the size pw by ph, edges stretch one way and the middle both ways: from L 0 to R 100 with pw 8,
// the top edge spans 8 to 92. Coordinates are multiplied by the screen scale only here, so callers
// pass them unscaled. With fewer than nine entries from `first` on, nothing is drawn.
void DrawNinePieces(const std::vector<int>& h, int first, int L, int T, int R, int B, int pw, int ph) {
    if (first + 9 > static_cast<int>(h.size())) return;
    const int s = g_ScreenScale;
    auto piece = [&](int n, int x1, int y1, int x2, int y2) {
        DrawImageStretched(x1 * s, y1 * s, x2 * s, y2 * s, h[first + n - 1], true);
    };
    piece(1, L, T, L + pw, T + ph);
    piece(3, R - pw, T, R, T + ph);
    piece(2, L + pw, T, R - pw, T + ph);
    piece(4, L, T + ph, L + pw, B - ph);
    piece(6, R - pw, T + ph, R, B - ph);
    piece(5, L + pw, T + ph, R - pw, B - ph);
    piece(7, L, B - ph, L + pw, B);
    piece(9, R - pw, B - ph, R, B);
    piece(8, L + pw, B - ph, R - pw, B);
}

ChoiceWindow::ChoiceWindow() { textObject.choiceMode = true; }

ChoiceWindow::~ChoiceWindow() { FreeGraphics(); }

// The whole cursor image is deleted separately only when entry 0 of its list is not the same
// handle; otherwise the loop over the list would delete it a second time. Everything is left
// empty, so a repeated call, or the destructor after it, deletes nothing twice.
void ChoiceWindow::FreeGraphics() {
    // The whole images are the first entries of their lists.
    if (cursorLoaded && (cursorImages.empty() || cursorImages[0] != cursorImage)) DeleteImage(cursorImage);
    cursorLoaded = false;
    cursorImage = -1;
    for (int h : frameImages) DeleteImage(h);
    for (int h : cursorImages) DeleteImage(h);
    frameImages.clear();
    cursorImages.clear();
}

void ChoiceWindow::LoadImages() {
    FreeGraphics();
    const std::string boxName = WindowImageName(1);
    const std::string cursorName = WindowImageName(2);
    cursorFrames = WindowImageFrames(2);
    // A reload with fewer frames must not leave the counter past them.
    cursorCounter = 0;
    int w = 0, h = 0;
    int box = boxName.empty() ? -1 : LoadImageDivided(3, 3, &frameImages, false, boxName);
    // Ten entries are the whole image at 0 and its nine pieces at 1 to 9, the order Draw relies on
    // when it passes 1 as the first piece.
    frameLoaded = box != -1 && frameImages.size() >= 10;
    framePieceWidth = framePieceHeight = 0;
    if (frameLoaded && GetImageSize(box, w, h) == 0) framePieceWidth = w / 3, framePieceHeight = h / 3;
    cursorImage = cursorName.empty() ? -1 : LoadImageDivided(3, 3 * cursorFrames, &cursorImages, false, cursorName);
    // The frames lie below each other, each three rows of three pieces, so 3 frames need 1 + 27 =
    // 28 entries.
    cursorLoaded = cursorImage != -1 && cursorImages.size() >= 1 + 9 * static_cast<size_t>(cursorFrames);
    cursorPieceWidth = cursorPieceHeight = 0;
    if (cursorImage != -1 && GetImageSize(cursorImage, w, h) == 0) {
        cursorPieceWidth = w / 3;
        // An image 96 high with 4 frames gives pieces 8 high; one 24 high with 9 frames gives 24 /
        // 27 = 0, which is reported.
        cursorPieceHeight = h / (3 * cursorFrames);
        if (cursorPieceHeight == 0) {
            ShowErrorBox(true, TranslateMessageUtf8(L"システムデータベース タイプ10「ウィンドウ画像」、データ2の"),
                         TranslateMessageUtf8(L"選択肢カーソル指定の「縦分割数」が[画像サイズ/3]を超えています！"),
                         TranslateMessageUtf8(
                             L"「縦分割数」を減らしてください。一部環境でゲームが強制終了する可能性があります。"));
        }
    }
}

// A line of height 0 takes part in the layout but cannot be chosen; a line without a height entry
// counts the same.
bool ChoiceWindow::Selectable(int line) const {
    return line >= 0 && line < static_cast<int>(textObject.lineHeights.size()) && textObject.lineHeights[line] != 0;
}

void ChoiceWindow::MoveCursor(int step) {
    const int count = g_CoreState.runtime.choice.count;
    // A choice count of 0 has no line to move to.
    if (count <= 0) return;
    cursor = ((cursor + step) % count + count) % count;
    for (int i = 0; i < count && !Selectable(cursor); ++i) cursor = ((cursor + step) % count + count) % count;
}

// Lays out the text and measures the box, which Start needs before it can place the window. The
// starting line comes from system value 7, which is set back to 0 so that it serves one choice
// only.
void ChoiceWindow::Open() {
    cursor = Sv(7);
    g_InterpreterState.variables.SetSystemValue(7, 0);
    if (cursor >= g_CoreState.runtime.choice.count) cursor = g_CoreState.runtime.choice.count - 1;
    if (cursor < 0) cursor = 0;
    if (g_CoreState.runtime.message.choiceFollows != 0) startDelay = Sv(10);
    if (!g_CoreState.runtime.choice.text.empty()) {
        textObject.lastText.clear();
        textObject.text = g_CoreState.runtime.choice.text;
    }
    textObject.showAll = true;
    textObject.Process(false, 0, 1.0, 1.0);
    if (textObject.lineTops.empty()) {
        // The cursor must hold the cancel value before Clear, which writes it to the waiting
        // context. Clear also drops `active`, by which Start sees that nothing is left to place.
        cursor = g_CoreState.runtime.choice.cancelValue;
        Clear();
        g_CoreState.runtime.choice.result = cursor;
        return;
    }
    const int count = std::max(g_CoreState.runtime.choice.count, 0);
    for (int i = 0, c = cursor; i < count; ++i, c = (c + 1) % count)
        if (Selectable(c)) {
            cursor = c;
            break;
        }
    const auto& widths = textObject.lineWidths;
    const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    const size_t last = textObject.lineTops.size() - 1;
    // With fewer selectable lines than laid-out lines, the last line has no height entry.
    const int lastHeight = last < textObject.lineHeights.size() ? textObject.lineHeights[last] : 0;
    boxWidth = widest;
    // A last line at 60 with a height of 24 makes the box 84 high; data before 2.30 gets 26 more
    // each way, so 110.
    boxHeight = textObject.lineTops[last] + lastHeight;
    if (g_GameInfo.DataVersion() < kDataVersion2_30) boxWidth += 26, boxHeight += 26;
}

// The rectangle of one line, used both to draw the cursor and to test the mouse, so the two agree.
// Data from 2.30 on takes its margins from system values: at scale 1, with boxY 100, system value
// 27 at 10, a line top of 24 and a height of 20, it runs from 131 to 157.
void ChoiceWindow::LineRect(int line, int& left, int& top, int& right, int& bottom) const {
    const int lt = line < static_cast<int>(textObject.lineTops.size()) ? textObject.lineTops[line] : 0;
    const int lh = line < static_cast<int>(textObject.lineHeights.size()) ? textObject.lineHeights[line] : 0;
    if (g_GameInfo.DataVersion() >= kDataVersion2_30) {
        const int m = std::min(Sv(26), 4) / g_ScreenScale, t = 3 / g_ScreenScale;
        left = boxX - m;
        right = boxX + boxWidth + m;
        top = boxY + Sv(27) + lt - t;
        bottom = boxY + Sv(27) + lt + lh + t;
        return;
    }
    const int k = TileClass(), a = MeasureA(), b = MeasureB();
    // Older data corrects the edges by tile class. At a tile size of 32 (class 1) the left edge is
    // boxX + 12 + 6 - 13 + 5, or boxX + 10, and the right edge is boxX + boxWidth - 9.
    left = boxX + a + b - 13 + (k < 3 ? 5 : 0) + (k < 1 ? 5 : 0);
    right = boxX + boxWidth - a + 21 - (k < 1 ? 12 : 0) - (k < 2 ? 10 : 0) - (k < 3 ? 8 : 0);
    top = boxY + a + lt + (k < 1 ? 1 : 0);
    bottom = boxY + a + lt + lh + 3;
}

void ChoiceWindow::Update() {
    blinkPhase = (blinkPhase + 3) % 140;
    // The phase runs round 0 to 139, so the alpha falls from 255 to 185 at phase 70 and rises
    // again.
    blinkAlpha = std::abs(blinkPhase - 70) + 185;
    cursorCounter = (cursorCounter + 1) % (kCursorFrameUpdates * cursorFrames);
    const bool follows = g_CoreState.runtime.message.choiceFollows != 0;
    // Goes on only when the two flags agree: a choice that follows a message waits until the
    // message is revealed, and one that follows none waits while `revealed` is still set.
    if (follows != (g_CoreState.runtime.message.revealed != 0)) {
        g_CoreState.runtime.choice.result = -1;
        return;
    }
    if (startDelay > 0) {
        // A delay of 4 lasts four updates, or two when the box is already opaque (4, 1, -2). Draw
        // holds the text back for as long.
        startDelay -= boxAlpha == 255 ? 3 : 1;
        return;
    }
    textObject.AdvanceReveal();
    // Fading in takes four updates (64, 128, 192, 255), fading out from 255 takes five.
    boxAlpha = opened && boxVisible ? std::min(255, boxAlpha + 64) : std::max(0, boxAlpha - 60);
    if (active) {
        HandleInput();
        return;
    }
    if (g_CoreState.runtime.choice.text.empty()) {
        if (opened) {
            opened = 0;
            g_CoreState.runtime.windowOpen = 0;
        }
        g_CoreState.runtime.choice.result = -1;
        return;
    }
    Start();
}

void ChoiceWindow::Start() {
    active = true;
    g_CoreState.runtime.windowOpen = 1;
    opened = 1;
    // Set before Open, which replaces it with system value 10 when the choice follows a message.
    startDelay = 4;
    Open();
    if (!active) return;  // closed at once: no line to choose
    // 0 hides the box and 1 shows it; with other values the box keeps its last visibility.
    if (Sv(14) == 0) boxVisible = 0, boxAlpha = 0;
    else if (Sv(14) == 1) boxVisible = 1;
    const int x = Sv(3), y = Sv(4);
    // A given x is the middle of the box, while a given y is its top edge. With x at -1 and a tile
    // size of 16 the middle is at 160, so a box 100 wide starts at 110.
    boxX = (x == -1 ? g_TileSize * 10 : x) - boxWidth / 2;
    boxY = y == -1 ? 170 / g_ScreenScale - boxHeight / 2 : y;
    if (g_GameInfo.DataVersion() >= kDataVersion2_30) {
        textObject.originX = static_cast<float>(boxX * g_ScreenScale);
        textObject.originY = static_cast<float>((boxY + Sv(27)) * g_ScreenScale);
    } else {
        const int a = MeasureA();
        textObject.originX = static_cast<float>((boxX + a + 2) * g_ScreenScale);
        textObject.originY = static_cast<float>((boxY + a + 2) * g_ScreenScale);
    }
    opened = 1;
}

// Each way out sets the cursor first and then calls Clear, which passes the cursor on. The first
// Clear also empties owner and indent, so a second one in the same update writes no branch.
void ChoiceWindow::HandleInput() {
    if (!textObject.FullyRevealed()) return;
    const int options = g_CoreState.runtime.choice.options;
    if (g_CoreState.runtime.choice.windowClose) {
        // With this option bit a close from outside has its own value, 100; without it the line
        // under the cursor counts as chosen.
        if (options & 4) cursor = 100;
        Clear();
        return;
    }
    if (g_CoreState.inputState.repeat4 == 8) {
        MoveCursor(-1);
        PlayChoiceSound(18);
    } else if (g_CoreState.inputState.repeat4 == 2) {
        MoveCursor(1);
        PlayChoiceSound(18);
    }
    if (g_CoreState.inputState.decidePressed) {
        Clear();
        PlayChoiceSound(17);
    }
    if (g_CoreState.runtime.choice.cancelValue != -1 && g_CoreState.inputState.cancelPressed) {
        cursor = g_CoreState.runtime.choice.cancelValue;
        Clear();
        PlayChoiceSound(19);
    }
    if ((options & 1) && g_CoreState.inputState.leftHeld) {
        cursor = 98;
        Clear();
        PlayChoiceSound(19);
    } else if ((options & 2) && g_CoreState.inputState.rightHeld) {
        cursor = 99;
        Clear();
        PlayChoiceSound(19);
    }
    if (Sv(73) == 1) {
        for (int i = 0; i < g_CoreState.runtime.choice.count && i < static_cast<int>(textObject.lineTops.size()); ++i) {
            if (!Selectable(i)) continue;
            int l, t, r, b;
            LineRect(i, l, t, r, b);
            if (g_CoreState.inputState.mouseX > l && g_CoreState.inputState.mouseX < r &&
                g_CoreState.inputState.mouseY > t && g_CoreState.inputState.mouseY < b) {
                cursor = i;
                break;
            }
        }
        if (g_CoreState.inputState.mouseLeftPressed) {
            Clear();
            PlayChoiceSound(17);
        } else if (g_CoreState.runtime.choice.cancelValue != -1 && g_CoreState.inputState.mouseRightPressed) {
            cursor = g_CoreState.runtime.choice.cancelValue;
            Clear();
            PlayChoiceSound(19);
        }
    }
    // Set in every update that gets this far, decided or not; the waiting context learns of a
    // decision from Clear.
    g_CoreState.runtime.choice.result = cursor;
}

void ChoiceWindow::Draw() {
    if (!opened) return;
    const int s26 = Sv(26), s27 = Sv(27);
    if (boxAlpha != 0 && frameLoaded) {
        if (boxAlpha == 255) SetDrawBlendMode(BlendMode::None, 255);
        else SetDrawBlendMode(BlendMode::Alpha, boxAlpha);
        int L, R, T = boxY, B;
        if (g_GameInfo.DataVersion() >= kDataVersion2_30) {
            L = boxX - s26;
            R = boxX + boxWidth + s26;
            // The text starts system value 27 below boxY, so twice that value leaves the same
            // margin under the last line.
            B = boxY + boxHeight + 2 * s27;
        } else {
            const int k = TileClass();
            L = boxX - (k < 1 ? 1 : 0);
            R = boxX + boxWidth + 16 - (k < 1 ? 11 : 0) - (k < 2 ? 10 : 0) - (k < 3 ? 3 : 0);
            B = boxY + boxHeight + 12 - (k < 1 ? 12 : 0) - (k < 3 ? 10 : 0);
            const int dv = g_GameInfo.DataVersion();
            if ((dv == kDataVersion2_28 || dv == kDataVersion2_29) && k == 2) B += 6;
        }
        DrawNinePieces(frameImages, 1, L, T, R, B, framePieceWidth, framePieceHeight);
    }
    // A hidden box never reaches full alpha, so its cursor is drawn at once; with a visible box
    // the cursor waits until the fade is over.
    if ((boxVisible == 0 || boxAlpha == 255) && cursor >= 0 && cursorLoaded) {
        SetDrawBlendMode(Sv(22) == 1 ? BlendMode::Add : BlendMode::Alpha, blinkAlpha);
        // The last frame is cursorFrames - 1.
        const int f = std::min(cursorFrames - 1, cursorCounter / kCursorFrameUpdates);
        int l, t, r, b;
        LineRect(cursor, l, t, r, b);
        // Entry 0 is the whole image, so frame 2 starts at entry 19 and uses 19 to 27.
        DrawNinePieces(cursorImages, 9 * f + 1, l, t, r, b, cursorPieceWidth, cursorPieceHeight);
    }
    SetDrawBlendMode(BlendMode::None, 255);
    if (startDelay <= 0) textObject.Process(true, 0, 1.0, 1.0);
}

void ChoiceWindow::Clear() {
    textObject.text.clear();
    textObject.showAll = false;
    active = false;
    opened = 0;
    boxAlpha = 0;
    if (g_CoreState.runtime.choice.indent != -1 && g_CoreState.runtime.choice.owner) {
        g_CoreState.runtime.choice.owner->BranchSlot(g_CoreState.runtime.choice.indent) = cursor + 2;
        g_CoreState.runtime.choice.owner->messageWait = 0;
    }
    g_CoreState.runtime.choice.text.clear();
    g_CoreState.runtime.choice.indent = -1;
    g_CoreState.runtime.choice.owner = nullptr;
    g_CoreState.runtime.windowOpen = 0;
    g_CoreState.runtime.choice.windowClose = 0;
    g_CoreState.runtime.message.windowClose = 0;
    g_CoreState.runtime.choice.handOver = g_CoreState.runtime.message.choiceFollows != 0 ? 1 : 0;  // choice done
}
