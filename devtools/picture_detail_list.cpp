/*
 * Draws a text block and a small position sketch for each listed picture, several to a page, and
 * runs its own input loop until the list is left or the window closes. ShowPictureDetailList
 * copies the game frame, builds a PictureList, which collects its pictures once, and hands control
 * to Run. Run changes page_ from the input, and DrawPage paints the whole page again over the
 * darkened copy. g_PictureListRememberedPage carries the page over to the next opening.
 */
#include "devtools/picture_detail_list.h"

#include <algorithm>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/internal_codes.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/tween.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/game_picture.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "devtools/info_overlay.h"
#include "devtools/test_play_screen.h"
#include "devtools/window_title.h"

// process-wide: a view setting of the author's picture list, not a state of the game.
int g_PictureListRememberedPage = 0;

namespace {

constexpr uint32_t kGrey = 0xDCDCDC, kTitleColor = 0xFFFF6F;

// A value shown as a whole number: pictures may stand far outside the int range.
int Whole(double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); }

// Kinds outside 0 to 6 give an empty text, so the brackets in the block stay empty instead of the
// table being read past its end.
std::string AnchorText(int kind) {
    static const wchar_t* kNames[] = {L"左上", L"中心", L"左下", L"右上", L"右下", L"中央上", L"中央下"};
    return kind >= 0 && kind <= 6 ? TranslateMessageUtf8(kNames[kind]) : std::string();
}

std::string ByText(int map, int event, int common, int line, bool moved) {
    const bool e = event != -1, c = common != -1, l = line != -1;
    std::string text;
    if (e)
        text += std::string(" Map") + IntToTextRing(map) + std::string(moved ? " MapEv" : " Ev") + IntToTextRing(event);
    if (c) text += std::string(TranslateMessageUtf8(L" コモン")) + IntToTextRing(common);
    if (l) text += std::string(" / ") + IntToTextRing(line) + TranslateMessageUtf8(L"行 ");
    return CutUtf8ToBytes(text, 255);
}

// One opening of the list. It holds pointers into the screen's picture list, so that list must not
// gain or lose entries while the object lives.
class PictureList {
public:
    PictureList(int frame, bool filter) : frame_(frame), filter_(filter) {
        lineHeight_ = g_TileSize == 16 && g_ScreenScale <= 1 ? 9 : 10;
        // Each block takes four text lines, and 28 pixels stay free at the bottom. A height of 480
        // with 10-pixel lines gives (480 - 28) / 40 = 11 blocks.
        perPage_ = std::max(1, (g_ScreenHeight - 28) / (4 * lineHeight_));
        // Scales screen positions down to a sketch about 30 pixels high: 480 / 30 = 16 at scale 1.
        // It is at least 1, because the sketches divide by it.
        divisor_ = std::max(1, g_ScreenHeight / 30 / std::max(1, g_ScreenScale));
        // Set before the loop below, since Under tests the pictures against this position.
        filterX_ = g_CoreState.inputState.mouseX;
        filterY_ = g_CoreState.inputState.mouseY;
        for (Game_Picture& p : g_ScreenState.pictureList.pictures) {
            if (!filter_ || Under(p)) shown_.push_back(&p);
        }
    }
    // False once the window closed.
    bool Run() {
        // The remembered page may lie past the end of today's list; DrawPage clamps it before
        // anything is drawn.
        page_ = g_PictureListRememberedPage;
        DrawPage();
        // Count the passes a key is held. A turn by holding comes on the 13th pass, and every page
        // change sets both back to 0, so a held key turns a page about every 13 * 16 = 208 ms.
        int forward = 0, back = 0;
        for (;;) {
            if (ScreenWindowClosing()) return false;
            UpdateInput();
            const InputStateRecord& in = g_CoreState.inputState;
            const int before = page_;
            const bool down = in.pressedDirection == 2 || in.wheel <= -1;
            // Decide and a click walk through the list and leave it after the last page, with page
            // 0 remembered. Down and the wheel only turn pages and stop at the last one.
            if (in.decidePressed || in.mouseLeftPressed || down) {
                if (HasNext()) ++page_;
                else if (!down) return Leave(0);
            }
            if (in.decideHeld || in.mouseLeftHeld || in.direction4 == 2) {
                // Holding follows the same rule as pressing: decide or the mouse button runs on
                // out of the list, down stays on the last page.
                if (++forward > 12) {
                    if (HasNext()) ++page_;
                    else if (in.direction4 != 2) return Leave(0);
                }
            } else {
                forward = 0;
            }
            if (in.pressedDirection == 8 || in.wheel >= 1) page_ = std::max(0, page_ - 1);
            if (in.direction4 == 8) {
                if (++back > 12) page_ = std::max(0, page_ - 1);
            } else {
                back = 0;
            }
            // Cancelling, unlike walking past the end, remembers the current page for the next
            // opening.
            if (in.ctrlPressed || in.cancelHeld || in.mouseRightHeld) return Leave(page_);
            // The page is drawn only when it changes; in the other passes the screen keeps what
            // was presented last.
            if (page_ != before) {
                forward = back = 0;
                DrawPage();
            }
            WaitMilliseconds(16);
        }
    }

private:
    // Puts the mouse position taken at opening into the input state for the length of the property
    // query, then restores the real one, so nothing else sees the swap. Only a result of exactly 1
    // counts as under the mouse.
    bool Under(Game_Picture& p) {
        const int x = g_CoreState.inputState.mouseX, y = g_CoreState.inputState.mouseY;
        g_CoreState.inputState.mouseX = filterX_;
        g_CoreState.inputState.mouseY = filterY_;
        const bool under = p.GetProperty(8) == 1;
        g_CoreState.inputState.mouseX = x;
        g_CoreState.inputState.mouseY = y;
        return under;
    }
    int Total() const { return static_cast<int>(shown_.size()); }
    // Counted from 0: 23 pictures at 11 a page give 22 / 11 = 2, so pages 0 to 2. An empty list
    // still has page 0.
    int LastPage() const { return std::max(0, (Total() - 1) / perPage_); }
    // The comparison is strict, so an exactly full last page has no empty one after it: 22
    // pictures at 11 a page end on page 1.
    bool HasNext() const { return Total() > (page_ + 1) * perPage_; }
    // Returns true so that Run can pass it on as "left by the player", in contrast to a closed
    // window.
    bool Leave(int remembered) {
        g_PictureListRememberedPage = remembered;
        return true;
    }
    void DrawPage() {
        page_ = std::min(page_, LastPage());
        DrawDarkenedFrame(frame_);
        DrawString(0, 0,
                   TranslateMessageUtf8(
                       L"■ピクチャ詳細一覧 (上下キー・ホイールでページ切り替え / キャンセル･Ctrlで抜ける）"),
                   kTitleColor, -1);
        int y = 2 * lineHeight_;
        int p = page_ * perPage_, shownOnPage = 0;
        for (; p < Total(); ++p) {
            DrawBlock(*shown_[p], y);
            ++shownOnPage;
            y += 4 * lineHeight_;
            // The break skips the loop's own increment, so p is raised here; after the loop it is
            // one past the last picture drawn either way, as DrawScrollBar expects.
            if (y >= g_ScreenHeight - 28) {
                ++p;
                break;
            }
        }
        // The first number is how far the list has been shown, not the page: 23 pictures at 11 a
        // page read 23 / 23 on the third page, not 33 / 23.
        DrawString(0, y,
                   FormatString(TranslateMessageUtf8(L"■■■■  %d / %d ■■■■"), std::min((page_ + 1) * perPage_, Total()),
                                Total()),
                   kTitleColor, -1);
        DrawScrollBar(p, shownOnPage);
        // DrawScrollBar leaves the alpha blend on, so it is switched off before the page is
        // presented.
        SetDrawBlendMode(BlendMode::None, 255);
        PresentPage();
    }
    // The filled part runs from the first picture on the page to the last, as a share of all. With
    // 22 pictures, page 1 has after = 22 and onPage = 11, so on a narrow screen it spans 11 * 470
    // / 22 + 5 = 240 to 475.
    void DrawScrollBar(int after, int onPage) {
        // An empty list would otherwise divide by zero.
        const int all = std::max(1, Total());
        SetDrawBlendMode(BlendMode::Alpha, 190);
        if (g_ScreenWidth <= 640) {
            DrawBox(620, 5, 636, 475, 0xE1E1FF, false);
            DrawBox(620, (after - onPage) * 470 / all + 5, 636, after * 470 / all + 5, 0x7D7DFF, true);
        } else if (g_ScreenWidth >= 800) {
            DrawBox(780, 5, 796, g_ScreenHeight - 5, 0xE1E1FF, false);
            DrawBox(780, (after - onPage) * (g_ScreenHeight - 10) / all + 5, 796,
                    after * (g_ScreenHeight - 10) / all + 5, 0x7D7DFF, true);
        }
    }
    void DrawBlock(const Game_Picture& p, int y) {
        // A finished or unused tween may carry odd counts; the remaining frames are held at 0 or
        // more and the length at 1 or more before the tween functions get them.
        const int r = std::max(0, p.remaining), t = std::max(1, p.total);
        if (p.fourCorner == 0) {
            DrawSketch(p, y);
            // Pictures fixed to the map are shown at their screen position, less a quarter of the
            // map view: a viewX of 400 takes 100 off X.
            const int viewX = p.mapFixed ? g_WorldState.currentMap.viewX / 4 : 0,
                      viewY = p.mapFixed ? g_WorldState.currentMap.viewY / 4 : 0;
            const int x = Whole(TweenExactNow(p.xTarget, p.xStart, r, t) - viewX + p.effects.offset.target[0]);
            const int py = Whole(TweenExactNow(p.yTarget, p.yStart, r, t) - viewY + p.effects.offset.target[1]);
            std::string label, source;
            if (p.stringPicture == 1) {
                label = TranslateMessageUtf8(L"文字列:");
                // Goes through PictureListText, because codes and line feeds in the raw text would
                // break the one-line entry.
                source = PictureListText(p.text.workText);
            } else {
                // A sized picture is a framed window only without a shape; a shape shows its text.
                const bool window = p.sizedPicture && p.shapeKind == -1;
                label = TranslateMessageUtf8(window ? L"ウィンドウ:" : L"ファイル:");
                source = p.fileName;
            }
            // A sized picture's own width and height are its columns and rows, its cells those of the frame image.
            const int w = p.sizedPicture ? Whole(p.columns * p.zoomXTarget / 100.0) : p.cellWidth;
            const int h = p.sizedPicture ? Whole(p.rows * p.zoomYTarget / 100.0) : p.cellHeight;
            DrawString(0, y,
                       FormatString(TranslateMessageUtf8(L"■ID: %d / X:%d Y:%d [%s] サイズ=X:%d Y:%d / %s%s"), p.number,
                                    x, py, AnchorText(p.anchor).c_str(), w, h, label.c_str(), source.c_str()),
                       kWhite, -1);
        } else {
            int c[8];
            // Corners go in the order top left, top right, bottom left, bottom right, with X and Y
            // in turn; the text below and DrawCornerSketch both rely on it.
            for (int k = 0; k < 4; ++k) {
                c[2 * k] = Whole(TweenExactNow(p.cornerXTarget[k], p.cornerXStart[k], r, t));
                c[2 * k + 1] = Whole(TweenExactNow(p.cornerYTarget[k], p.cornerYStart[k], r, t));
            }
            DrawString(0, y,
                       FormatString(TranslateMessageUtf8(
                                        L"■ID: %d / 左上[%d,%d] 右上[%d,%d] 左下[%d,%d] 右下[%d,%d] / %s%s"),
                                    p.number, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                                    TranslateMessageUtf8(L"自由変形:"), p.fileName.c_str()),
                       kWhite, -1);
            DrawCornerSketch(c, y);
        }
        // The delay is the first value of the first queued operation, and counts only with at
        // least two operations queued and that first one not empty; otherwise 0 is shown.
        const int delay = p.delayedOperations.size() >= 2 && !p.delayedOperations[0].empty() ? p.delayedOperations[0][0]
                                                                                             : 0;
        DrawString(0, y + lineHeight_,
                   FormatString(TranslateMessageUtf8(
                                    L"　不透明度:%d / 角度:%d / 拡大率 横%d％ 縦%d％ /動作フレーム:残%d(ディレイ:%d)"),
                                TweenNow(p.opacityTarget, p.opacityStart, r, t),
                                TweenNow(p.angleTarget, p.angleStart, r, t),
                                Whole(TweenExactNow(p.zoomXTarget, p.zoomXStart, r, t)),
                                Whole(TweenExactNow(p.zoomYTarget, p.zoomYStart, r, t)), r, delay),
                   kGrey, -1);
        const std::string shownBy = ByText(p.shownByMap, p.shownByEvent, p.shownByCommon, p.shownByLine, false);
        const std::string movedBy = ByText(p.movedByMap, p.movedByEvent, p.movedByCommon, p.movedByLine, true);
        DrawString(0, y + 2 * lineHeight_,
                   FormatString(TranslateMessageUtf8(L"　最後に[表示]したEv 【%s】 /  最後に[移動]したEv 【%s】"),
                                shownBy.c_str(), movedBy.c_str()),
                   kGrey, -1);
        DrawLine(0, y + 3 * lineHeight_ + 4, std::min(g_ScreenWidth - 30, 770), y + 3 * lineHeight_ + 4, 0x7F7FFF);
    }
    void DrawSketch(const Game_Picture& p, int y) {
        const int bx = g_ScreenWidth > 800 ? 630 : 500;
        // The frame stands for the screen at a height of 30, its width in proportion: 640 x 480
        // gives 640 * 30 / 480 = 40.
        DrawBox(bx - 1, y - 1, bx + g_ScreenWidth * 30 / std::max(1, g_ScreenHeight) + 1, y + 31, 0x9B9B9B, false);
        const double d = divisor_;
        // The box holds two X ends, then two Y ends. Taking the smaller and larger of each pair
        // keeps left before right even when the ends are swapped.
        const double x0 = std::min(p.shownBox[0], p.shownBox[1]) / d, x1 = std::max(p.shownBox[0], p.shownBox[1]) / d;
        const double y0 = std::min(p.shownBox[2], p.shownBox[3]) / d, y1 = std::max(p.shownBox[2], p.shownBox[3]) / d;
        const int l = Whole(bx + x0), tp = Whole(y + y0);
        // The extra pixel keeps a picture of no size, or one shrunk to nothing by the divisor,
        // visible as a dot.
        const int rt = Whole(bx + 1 + x1), b = Whole(y + 1 + y1);
        SetDrawBlendMode(BlendMode::Alpha, 120);
        DrawBox(l, tp, rt, b, 0xCD6969, true);
        SetDrawBlendMode(BlendMode::None, 255);
        DrawBox(l, tp, rt, b, 0xFF6969, false);
    }
    void DrawCornerSketch(const int c[8], int y) {
        DrawBox(549, y - 1, 591, y + 31, 0x9B9B9B, false);
        int px[4], py[4];
        for (int k = 0; k < 4; ++k) {
            // With a divisor of 16, a corner at 320, 240 lands 20 to the right of 550 and 15 below
            // y.
            px[k] = 550 + c[2 * k] / divisor_;
            py[k] = y + c[2 * k + 1] / divisor_;
        }
        SetDrawBlendMode(BlendMode::Alpha, 255);
        // Two triangles sharing the edge between corners 1 and 2 fill the shape; the outline then
        // goes 0, 1, 3, 2, round the edge and not across that diagonal.
        DrawTriangle(px[0], py[0], px[1], py[1], px[2], py[2], 0x693737, true);
        DrawTriangle(px[3], py[3], px[1], py[1], px[2], py[2], 0x693737, true);
        SetDrawBlendMode(BlendMode::None, 255);
        DrawLine(px[0], py[0], px[1], py[1], 0xFF6969);
        DrawLine(px[1], py[1], px[3], py[3], 0xFF6969);
        DrawLine(px[3], py[3], px[2], py[2], 0xFF6969);
        DrawLine(px[2], py[2], px[0], py[0], 0xFF6969);
    }

    int frame_;
    bool filter_;
    int filterX_ = 0, filterY_ = 0;
    int lineHeight_ = 10, perPage_ = 1, divisor_ = 1;
    int page_ = 0;
    std::vector<Game_Picture*> shown_;
};

}  // namespace

std::string PictureListText(const std::string& workText) {
    std::string text = CutUtf8ToBytes(DecodeInternalCodes(StripTextCodes(workText)), 150);
    // Done after the cut, so the two-character mark is never split; each line feed therefore adds
    // a byte beyond the 150.
    return ReplaceAll(text, "\n", "\\n");
}

void ShowPictureDetailList() {
    if (g_IsTestPlay == 0) return;
    // Read once at opening: with Shift or the middle button held, the list takes only the pictures
    // under the mouse.
    const bool filter = g_CoreState.inputState.shiftHeld != 0 || g_CoreState.inputState.mouseMiddleHeld != 0;
    // Copied before anything of the list is drawn, as every page starts from this picture of the
    // game.
    const int frame = CaptureGameFrame();
    SetDrawBrightness(255, 255, 255);
    SetTestPlayFont();
    PictureList list(frame, filter);
    // A closed window leaves the frame and the font: the program ends.
    if (!list.Run()) return;
    if (frame != -1) DeleteImage(frame);
    RestoreDefaultFontSize();
}
