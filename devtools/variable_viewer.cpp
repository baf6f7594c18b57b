/*
 * Prints the variables line by line into columns 320 pixels wide and stops for the player whenever
 * a page is full. ShowVariableViewer darkens the screen and keeps a copy of the frame; Viewer.Run
 * then goes through the sections in a fixed order, and Line moves to the next column or page as
 * needed. Since the wait happens inside Line, a window closing there comes back as false through
 * each loop and ends Run.
 */
#include "devtools/variable_viewer.h"

#include <algorithm>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "devtools/info_overlay.h"
#include "devtools/test_play_screen.h"
#include "devtools/window_title.h"

namespace {

constexpr int kColumnWidth = 320;
constexpr int kLineHeight = 10;
constexpr uint32_t kHeadingColor = 0xFFFF6F;

int g_offset = 0;

// A type the system database does not have counts as 0 rows, so its section shows a heading with
// no lines.
int RowsOf(int type) {
    return type >= 0 && type < static_cast<int>(g_DataState.systemDatabase.types.size())
               ? g_DataState.systemDatabase.CountRows(type)
               : 0;
}

std::string NameOf(int type, int row) { return g_DataState.systemDatabase.GetDataName(type, row, 0); }

class Viewer {
public:
    explicit Viewer(int frame) : frame_(frame) {
        const int scale = std::max(1, g_ScreenScale);
        // Rounds down to whole columns, but lets the last one miss up to 20 pixels: a width of 640
        // holds two columns, and 940 already three, as 960 / 320 = 3.
        pageWidth_ = std::max(kColumnWidth, (g_ScreenWidth / scale * scale + 20) / kColumnWidth * kColumnWidth);
        const int sets = static_cast<int>(g_InterpreterState.variables.numberedSets.size());
        // Type 14 + k holds the names of numbered set k. The total covers variable lines only,
        // like lines_, so that the two can be compared in the scroll bar.
        for (int k = 0; k < sets; ++k) total_ += RowsOf(14 + k);
        total_ += RowsOf(4) + RowsOf(6) + RowsOf(5);
    }
    // False once the window closed.
    bool Run() {
        const EventInterpreter& main = g_InterpreterState.mainInterpreter;
        DrawString(-g_offset, 0,
                   FormatString(TranslateMessageUtf8(L"Ev%d CommonEv%d %d行"), main.eventId, main.commonId, main.line),
                   kWhite, -1);
        Heading(L"■通常変数-----");
        for (int k = 0; k < static_cast<int>(g_InterpreterState.variables.numberedSets.size()); ++k) {
            for (int i = 0; i < RowsOf(14 + k); ++i) {
                // Sets lie 100000 apart in the variable numbers: row 5 of set 2 is 2000000 +
                // 200000 + 5 = 2200005.
                const int value = g_InterpreterState.variables.GetNumber(2000000 + 100000 * k + i);
                if (!Line(FormatString(TranslateMessageUtf8(L"■V%d-%.2i:%5d(%s)"), k, i, value,
                                       CutTextToWidth(NameOf(14 + k, i), 36, true).c_str())))
                    return false;
            }
        }
        Heading(L"■文字列変数---");
        for (int j = 0; j < RowsOf(4); ++j) {
            if (!Line(FormatString(
                    TranslateMessageUtf8(L"●S%.2i:%s"), j,
                    VariableStringLine(g_InterpreterState.variables.GetString(3000000 + j), NameOf(4, j)).c_str())))
                return false;
        }
        Heading(L"■ｼｽﾃﾑ変数-----");
        for (int s = 0; s < RowsOf(6); ++s) {
            const int value = g_InterpreterState.variables.GetNumber(9000000 + s);
            if (!Line(FormatString(TranslateMessageUtf8(L"★Sys%.2i:%5d(%s)"), s, value,
                                   CutTextToWidth(NameOf(6, s), 36, true).c_str())))
                return false;
        }
        Heading(L"■ｼｽﾃﾑ文字列(読み取り専用)---");
        for (int t = 0; t < RowsOf(5); ++t) {
            if (!Line(FormatString(
                    TranslateMessageUtf8(L"※SysS%.2i:%s"), t,
                    VariableStringLine(g_InterpreterState.variables.GetString(9900000 + t), NameOf(5, t)).c_str())))
                return false;
        }
        DrawScrollBar();
        PresentPage();
        return WaitForStep();
    }

private:
    void Heading(const wchar_t* text) {
        if (y_ >= g_ScreenHeight - 8) NextColumn();
        DrawString(x_ - g_offset, y_, TranslateMessageUtf8(text), kHeadingColor, -1);
        y_ += kLineHeight;
    }
    // The room is checked before drawing, so a page break comes only when another line follows,
    // and the last page is never followed by an empty one. At a height of 480, a column starting
    // at 0 takes 46 lines, the last at 450.
    bool Line(const std::string& text) {
        if (y_ >= g_ScreenHeight - 28) NextColumn();
        // False here means that the window closed during the wait at the page's end.
        if (x_ >= pageWidth_ && !BreakPage()) return false;
        DrawString(x_ - g_offset, y_, text, kWhite, -1);
        y_ += kLineHeight;
        ++lines_;
        return true;
    }
    void NextColumn() {
        x_ += kColumnWidth;
        y_ = 0;
    }
    void DrawScrollBar() {
        const int all = std::max(1, total_);
        SetDrawBlendMode(BlendMode::Alpha, 190);
        DrawBox(5, g_ScreenHeight - 10, g_ScreenWidth - 5, g_ScreenHeight, 0xE1E1FF, false);
        DrawBox(static_cast<int>(static_cast<int64_t>(g_ScreenWidth - 10) * pageStart_ / all + 5), g_ScreenHeight - 10,
                static_cast<int>(static_cast<int64_t>(g_ScreenWidth - 10) * lines_ / all + 5), g_ScreenHeight, 0x7D7DFF,
                true);
        SetDrawBlendMode(BlendMode::Alpha, 255);
    }
    bool BreakPage() {
        // Drawn before pageStart_ moves on, since the bar still belongs to the page being left.
        DrawScrollBar();
        pageStart_ = lines_;
        PresentPage();
        if (!WaitForStep()) return false;
        // The finished page is wiped by painting the darkened copy over it.
        DrawDarkenedFrame(frame_);
        x_ = 0;
        return true;
    }
    // The hold count is kept across pages: a held key passes the later pages one per poll.
    bool WaitForStep() {
        for (;;) {
            if (ScreenWindowClosing()) return false;
            UpdateInput();
            const InputStateRecord& in = g_CoreState.inputState;
            if (in.decidePressed != 0 || in.mouseLeftPressed != 0) return true;
            if (in.decideHeld != 0 || in.mouseLeftHeld != 0) {
                // A held key takes over on the 31st poll, about half a second at 16 ms each.
                if (++holdCount_ > 30) return true;
            } else {
                holdCount_ = 0;
            }
            WaitMilliseconds(16);
        }
    }

    int frame_;
    int pageWidth_ = kColumnWidth;
    int total_ = 0;
    // The first column starts one line down, below the interpreter's position that Run prints at
    // the top.
    int x_ = 0, y_ = kLineHeight;
    int lines_ = 0, pageStart_ = 0;
    int holdCount_ = 0;
};

}  // namespace

std::string VariableStringLine(const std::string& value, const std::string& name) {
    // The value is shortened first, so that a long one still leaves room for the name: "Sword"
    // named "Item" gives "Sword(Item)".
    return CutTextToWidth(CutUtf8ToBytes(value, 32) + "(" + name + ")", 40, true);
}

void ShowVariableViewer(bool reset) {
    if (g_IsTestPlay == 0) return;
    if (reset) g_offset = 0;
    // Taken before the black is drawn. The first page darkens the live screen directly, while
    // later pages start again from this copy.
    const int frame = CaptureGameFrame();
    SetDrawBrightness(255, 255, 255);
    SetTestPlayFont();
    SetDrawBlendMode(BlendMode::Alpha, 190);
    DrawBox(0, 0, g_ScreenWidth, g_ScreenHeight, 0, true);
    SetDrawBlendMode(BlendMode::None, 255);
    Viewer viewer(frame);
    // A closed window leaves the frame and the font: the program ends.
    if (!viewer.Run()) return;
    if (frame != -1) DeleteImage(frame);
    RestoreDefaultFontSize();
}
