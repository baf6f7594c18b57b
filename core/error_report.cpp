#include "core/error_report.h"

#include <cstdio>
#include <string>
#include <utility>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/file_append.h"
#include "platform/file_write.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/answer_wait.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"

ErrorReportPorts g_ErrorReportPorts;

namespace {

constexpr int kHoldFramesToConfirm = 10;

// Drops the game folder from a path shown to the player: anywhere in the first line, only at
// the start of the others.
void RemoveFolder(std::string& line, bool anywhere) {
    if (g_ExeFolder.empty()) return;
    size_t pos = line.find(g_ExeFolder);
    if (pos == std::string::npos || (!anywhere && pos != 0)) return;
    line.erase(0, pos + g_ExeFolder.size());
}

bool AppendBytes(const std::string& path, const std::string& bytes) {
    return IsInsideGameFolder(path) && AppendToRegularFile(path, bytes);
}

// Cut point of a line too wide for the screen when no blank serves: the middle byte, moved back
// to the start of the character it falls in.
size_t HalfCut(const std::string& line) {
    size_t cut = line.size() / 2;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// The two rows of a line too wide for the screen: cut at the blank nearest its middle, so that no
// word is broken, where both rows then fit the screen; else (a text written without blanks, as
// Japanese is) at its middle character.
std::pair<std::string, std::string> ReportRows(const std::string& line, int font) {
    const size_t middle = line.size() / 2;
    size_t blank = std::string::npos;
    for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1)) {
        const auto distance = [middle](size_t p) { return p > middle ? p - middle : middle - p; };
        if (blank == std::string::npos || distance(at) < distance(blank)) blank = at;
    }
    if (blank != std::string::npos) {
        const size_t end = line.find_last_not_of(' ', blank), next = line.find_first_not_of(' ', blank);
        if (end != std::string::npos && next != std::string::npos) {
            std::string first = line.substr(0, end + 1), second = line.substr(next);
            if (GetStringWidth(first, font) < g_ScreenWidth && GetStringWidth(second, font) < g_ScreenWidth)
                return {std::move(first), std::move(second)};
        }
    }
    const size_t cut = HalfCut(line);
    return {line.substr(0, cut), line.substr(cut)};
}

void DrawReportLine(const std::string& line, int y, int font, bool mayCut) {
    if (!mayCut || GetStringWidth(line, font) < g_ScreenWidth) {
        DrawString(10, y, line, 0xFFFFFF, font);
        return;
    }
    const auto [first, second] = ReportRows(line, font);
    DrawString(10, y, first, 0xFFFFFF, font);
    DrawString(10, y + 10, second, 0xFFFFFF, font);
}

void DrawReport(const std::string& line1, const std::string& line2, const std::string& line3, int font) {
    int scale = g_ScreenScale > 0 ? g_ScreenScale : 1;
    int width = (g_ScreenWidth / scale) * scale;
    SetDrawBlendMode(BlendMode::Alpha, 240);
    DrawBox(0, 192, width, 288, 0x003200, true);
    SetDrawBlendMode(BlendMode::None, 0);
    SetDrawBrightness(255, 255, 255);
    DrawReportLine(line1, 200, font, true);
    DrawReportLine(line2, 234, font, true);
    DrawReportLine(line3, 260, font, false);
    PresentScreen();
}

void AppendToDebugText(const std::string& line1, const std::string& line2, const std::string& line3) {
    g_DebugText += Utf8ToCodePage(line1, GameLocale);
    g_DebugText += "\r\n";
    g_DebugText += Utf8ToCodePage(line2, GameLocale);
    g_DebugText += "\r\n";
    g_DebugText += Utf8ToCodePage(line3, GameLocale);
    std::string location = " -->[";
    if (g_CoreState.runningMapEventId != -1) location += FormatString("MapEv%d/", g_CoreState.runningMapEventId);
    if (g_CoreState.runningCommonEventId != -1)
        location += FormatString(TranslateMessageUtf8(L"ｺﾓﾝ%d/"), g_CoreState.runningCommonEventId);
    location += FormatString(TranslateMessageUtf8(L"%d行]"), g_CoreState.runningLine);
    g_DebugText += Utf8ToCodePage(location, GameLocale);
    g_DebugText += "\r\n";
}

void EndGameFromReport() {
    g_CoreState.runtime.commandCounter = kFrameCommandBudget;
    g_CoreState.runtime.request.Quit();
}

}  // namespace

void AppendErrorLog(const std::string& text) {
    std::string path = g_ExeFolder + "Game_ErrorLog.txt";
    std::string bytes = WithCrLfLineEnds(text) + "\r\n";
    if (AppendBytes(path, bytes)) return;
    // Whatever blocks appending (say a folder of that name) is replaced by a fresh file; when
    // even that fails (no descriptor left) the entry goes to standard error, not nowhere.
    if (!RemoveEntry(path, false)) RemoveEntry(path, true);
    if (AppendBytes(path, bytes)) return;
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool PollErrorBoxKeys(int& holdCount) {
    if (g_CoreState.inputState.f12Held || g_CoreState.inputState.f11Held) {
        if (g_ErrorReportPorts.handleFunctionKeys) g_ErrorReportPorts.handleFunctionKeys();
        return true;
    }
    if (g_CoreState.inputState.recordedDecidePressed || g_CoreState.inputState.mouseLeftPressed) return true;
    if (g_CoreState.inputState.recordedDecide || g_CoreState.inputState.mouseLeftHeld) {
        return ++holdCount > kHoldFramesToConfirm;
    }
    holdCount = 0;
    return false;
}

void ShowErrorBox(bool flushFirst, std::string line1, std::string line2, std::string line3) {
    if (g_CoreState.runtime.reloadMark || g_CoreState.runtime.request.Stopped()) return;
    // The report is drawn over everything, unmasked.
    if (IsMaskScreenCreated()) SetMaskUse(false);
    if (flushFirst && g_ErrorReportPorts.flushPendingSaves) g_ErrorReportPorts.flushPendingSaves();
    RemoveFolder(line1, true);
    RemoveFolder(line2, false);
    RemoveFolder(line3, false);
    AppendErrorLog(line1);
    AppendErrorLog(line2);
    AppendErrorLog(line3);
    AppendErrorLog("--------------------");
    if (IsWindowClosing() || g_CoreState.runtime.request.Quitting()) {
        EndGameFromReport();
        return;
    }

    // A report met inside another wait (a function key passed on from a notice or a report) is
    // kept but not shown: the wait under way is the one the player answers.
    const bool shown = !WaitingForAnswer();
    const int font = shown ? CreateFontHandle(TranslateMessageUtf8(L"Meiryo"), 11, 5, 2) : -1;
    if (shown) DrawReport(line1, line2, line3, font);

    AppendToDebugText(line1, line2, line3);
    g_CoreState.runtime.lastErrorText = line1 + "\n" + line2 + "\n" + line3;
    if (g_ErrorReportPorts.refreshDebugWindow) g_ErrorReportPorts.refreshDebugWindow();

    // Headless, or with no game window to confirm in (a game run in process), nobody can
    // confirm: the report ends once it is drawn.
    if (shown && !IsHeadless() && IsPlatformStarted()) {
        const AnswerWait wait;
        int holdCount = 0;
        for (;;) {
            ProcessMessages();
            if (ProcessMessages() != 0) {
                EndGameFromReport();
                break;
            }
            UpdateInput();
            if (PollErrorBoxKeys(holdCount)) break;
            WaitMilliseconds(16);
        }
    }
    if (font != -1) DeleteFontHandle(font);
}

std::string DescribeExecutionPoint() {
    std::string text = TranslateMessageUtf8(L"処理地点:【");
    if (g_CoreState.runningMapEventId != -1)
        text += FormatString(TranslateMessageUtf8(L"マップEv %d "), g_CoreState.runningMapEventId);
    if (g_CoreState.runningCommonEventId != -1)
        text += FormatString(TranslateMessageUtf8(L"コモンEv %d "), g_CoreState.runningCommonEventId);
    text += FormatString(TranslateMessageUtf8(L"行 %d 】"), g_CoreState.runningLine);
    if (g_CoreState.runningInterpreter != nullptr && g_ErrorReportPorts.describeCallers) {
        std::string chain = ReplaceAll(g_ErrorReportPorts.describeCallers(g_CoreState.runningInterpreter), "\r\n", "");
        if (!chain.empty()) text += "       <=[ " + chain + " ]";
    }
    return text;
}
