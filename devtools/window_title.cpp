/*
 * Counts drawn frames, works out the drawn frame rate and keeps the window's title up to date.
 * UpdateWindowTitle drives it: a countdown notice after a change of window size comes first and
 * may hold back the rest, then windowTitleMode picks the plain title, the test-play one or the
 * player's. g_WindowTitle remembers what was last shown, and a lastTitleMode of -1 matches no mode
 * in use here, which forces a fresh title. The byte cutter and the two time texts stand apart from
 * that state.
 */
#include "devtools/window_title.h"

#include <algorithm>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/game_info.h"
#include "devtools/info_overlay.h"

WindowTitleState g_WindowTitle;
int (*g_WindowTitleClock)() = GetMilliseconds;

namespace {

void SetTitle(const std::string& title) { SetWindowTitle(CutUtf8ToBytes(title, kTitleBytes)); }

// The kit's "%I64d" is the 64-bit conversion of the formats.
std::string Format64(const wchar_t* japanese) { return ReplaceAll(TranslateMessageUtf8(japanese), "%I64d", "%lld"); }

const char* LockState() { return g_CoreState.runtime.cursorClipSetting == 1 ? "ON" : "OFF"; }

std::string SpeedLabel() {
    if (g_CoreState.systemState.frameSkipSetting == 0) return TranslateMessageUtf8(L"高スペック用/なめらか");
    if (g_CoreState.systemState.frameSkipSetting == 1) return TranslateMessageUtf8(L"中スペック用/ノーマル");
    return TranslateMessageUtf8(L"低スペック用/ガクガク");
}

const char* FrameSkipLabel() {
    if (g_CoreState.systemState.frameSkipSetting == 0) return "NoSkip";
    if (g_CoreState.systemState.frameSkipSetting == 1) return "Skipx2";
    return "Skipx3";
}

std::string F5Hint() {
    // The option byte is read as signed, so values from 128 up count as negative and give no hint,
    // like 0 or an option list that is too short.
    const bool allowed = g_GameInfo.Options.size() > 23 && static_cast<int8_t>(g_GameInfo.Options[23]) >= 1;
    return allowed ? TranslateMessageUtf8(L"(F5で変更)") : std::string();
}

// A text the game data does not have reads as empty.
std::string GameText(size_t index) { return g_GameInfo.Texts.size() > index ? g_GameInfo.Texts[index] : std::string(); }

void BuildPlainTitle() {
    const std::string soft = g_SoftMode >= 1 ? TranslateMessageUtf8(L"【ソフトウェアモード】") : std::string();
    const std::string title = GameText(0), suffix = GameText(8);
    if (g_CoreState.runtime.cursorClipAllowed == 1) {
        SetTitle(FormatString(TranslateMessageUtf8(L"%s%s 　%s　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[%s]"),
                              title.c_str(), suffix.c_str(), soft.c_str(), LockState()));
    } else {
        SetTitle(FormatString(TranslateMessageUtf8(L"%s%s 　%s　 F4:画面変更 / F8:情報変更"), title.c_str(),
                              suffix.c_str(), soft.c_str()));
    }
    // Turns the one-time request -10 into the lasting mode 0, so the title is not built again on
    // the next frame.
    g_CoreState.runtime.windowTitleMode = 0;
}

void BuildTestPlayTitle(int mouseX, int mouseY) {
    WindowTitleState& s = g_WindowTitle;
    g_CoreState.runtime.windowTitleMode = 1;
    // The title is renewed on every fifth drawn frame only; the mode above is set on each call.
    if (s.drawnFrameCount % 5 != 0) return;
    int64_t update = 0;
    for (int64_t t : g_CoreState.runtime.timing.history) update = std::max(update, t);
    // The last five samples form a ring, and the largest is shown, so a short peak stays readable
    // for several updates.
    s.commandSampleIndex = (s.commandSampleIndex + 1) % 5;
    s.commandCountSamples[s.commandSampleIndex] = g_CoreState.runtime.commandCounter;
    int commands = 0;
    for (int c : s.commandCountSamples) commands = std::max(commands, c);
    const int scale = g_ScreenScale >= 2 ? g_ScreenScale : 1;
    const int64_t draw = g_CoreState.runtime.timing.drawTime;
    SetTitle(
        FormatString(Format64(L"FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s").c_str(),
                     s.drawnRate, static_cast<long long>(draw / 1000), static_cast<long long>(draw % 1000 / 100),
                     FrameSkipLabel(), g_CoreState.systemState.measuredFrameRate, mouseX / scale, mouseY / scale,
                     CountImageHandles(), commands / 1000, commands % 1000 / 100, UpdateTimeText(update).c_str()));
}

void BuildPlayerTitle() {
    WindowTitleState& s = g_WindowTitle;
    const int internal = g_CoreState.systemState.measuredFrameRate;
    const int skip = g_CoreState.systemState.frameSkipSetting;
    // The title is left alone while the mode, both rates and the skip setting are as last shown.
    if (g_CoreState.runtime.windowTitleMode == s.lastTitleMode && s.drawnRate == s.lastTitleRates[0] &&
        internal == s.lastTitleRates[1] && skip == s.lastTitleRates[2])
        return;
    const std::string speed = SpeedLabel(), hint = F5Hint();
    if (g_CoreState.runtime.cursorClipAllowed == 1) {
        SetTitle(
            FormatString(TranslateMessageUtf8(L"[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更 / F9:カーソルロック[%s]"),
                         s.drawnRate, internal, speed.c_str(), hint.c_str(), LockState()));
    } else {
        SetTitle(FormatString(TranslateMessageUtf8(L"[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更"), s.drawnRate,
                              internal, speed.c_str(), hint.c_str()));
    }
    s.lastTitleRates[0] = s.drawnRate;
    s.lastTitleRates[1] = internal;
    s.lastTitleRates[2] = skip;
}

// The countdown's text. In test play F11 alone reloads the edited data, so the hint names the
// key that does switch to full screen there; English counts one second in the singular.
std::string SizeNoticeText(int seconds) {
    if (g_IsTestPlay != 0) {
        if (seconds == 1)
            return TranslateMessageUtf8(
                L"画面が停止した場合は「F4:元サイズ」か「Shift+F11：全画面化」を押してプレイを続けてください。[消去まで 1 秒]");
        return FormatString(
            TranslateMessageUtf8(
                L"画面が停止した場合は「F4:元サイズ」か「Shift+F11：全画面化」を押してプレイを続けてください。[消去まで %d 秒]"),
            seconds);
    }
    if (seconds == 1)
        return TranslateMessageUtf8(
            L"画面が停止した場合は「F4:元サイズ」か「F11：全画面化」を押してプレイを続けてください。[消去まで 1 秒]");
    return FormatString(
        TranslateMessageUtf8(
            L"画面が停止した場合は「F4:元サイズ」か「F11：全画面化」を押してプレイを続けてください。[消去まで %d 秒]"),
        seconds);
}

// The countdown after a change of the window size. True while it holds the rest of the call.
bool SizeNoticeHolds() {
    WindowTitleState& s = g_WindowTitle;
    const double rate = GetWindowSizeRate();
    // Any change of the rate starts the notice anew for 3.5 seconds; the deadline does not move
    // again until the next change.
    if (rate != s.lastSizeRate) {
        s.noticeDeadline = g_WindowTitleClock() + 3500;
        s.lastSizeRate = rate;
    }
    const int now = g_WindowTitleClock();
    if (now < s.noticeDeadline && GetWindowSizeRate() != 1.0) {
        // A switch of the title mode during the notice ends it at once, so the title just asked
        // for can appear in the same call.
        if (g_CoreState.runtime.windowTitleMode != s.lastTitleMode) {
            s.noticeDeadline = now;
            s.noticeSecondsShown = -1;
            return false;
        }
        // Whole seconds, cut: 3500 ms left shows 3, 2999 shows 2, and 999 gives 0. The title is
        // set only when this number changes.
        const int seconds = (s.noticeDeadline - now) / 1000;
        if (seconds != s.noticeSecondsShown) {
            s.noticeSecondsShown = seconds;
            SetTitle(SizeNoticeText(seconds));
        }
        if (s.noticeSecondsShown >= 1) return true;
        // In the last second the notice gives way; the -1 makes the ordinary title count as
        // changed.
        s.lastTitleMode = -1;
        return false;
    }
    // The notice has run out or the window is back at rate 1.0: the usual title is forced once,
    // then this stays quiet.
    if (s.noticeSecondsShown != 0) {
        s.noticeSecondsShown = 0;
        s.lastTitleMode = -1;
    }
    return false;
}

}  // namespace

// The cut never splits a character. An "a" followed by a three-byte character, cut to 3 bytes,
// steps back from 3 to 1 and leaves "a".
std::string CutUtf8ToBytes(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Back over continuation bytes to the lead byte of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string ReplayClockText(uint32_t frames) {
    // Counts 60 frames to the second, so 3600 to the minute and 216000 to the hour: 220000 frames
    // read 01:01:06.
    return FormatString("%.2u:%.2u:%.2u", frames / 216000, frames % 216000 / 3600, frames % 3600 / 60);
}

std::string UpdateTimeText(int64_t microseconds) {
    std::string text = FormatString("%lld.%lldms", static_cast<long long>(microseconds / 1000),
                                    static_cast<long long>(microseconds % 1000 / 100));
    // A bar follows the number: one stroke for each of the first ten milliseconds, then a square
    // every third and a star every fifth, at most 21 signs. 16700 gives 16.7ms, ten strokes and
    // two squares, for 12 and 15; the bar is full at 56 ms.
    int symbols = 0;
    for (int64_t i = 0; i < microseconds / 1000 && symbols < 21; ++i) {
        if (i < 10) {
            text += "|";
        } else if (i <= 25) {
            if (i % 3 != 0) continue;
            text += TranslateMessageUtf8(L"■");
        } else {
            if (i % 5 != 0) continue;
            text += TranslateMessageUtf8(L"★");
        }
        ++symbols;
    }
    return text;
}

// Must be called once for each drawn frame, because the calls themselves are the count behind the
// drawn rate.
void UpdateWindowTitle() {
    WindowTitleState& s = g_WindowTitle;
    // The first call starts the one-second window, so that the rate is not measured from the
    // clock's zero.
    if (!s.started) {
        s.started = true;
        s.drawnRateWindowStart = g_WindowTitleClock();
    }
    ++s.drawnFrameCount;
    // While the notice holds, the replay clock and the information overlay are skipped too, not
    // only the title.
    if (SizeNoticeHolds()) return;
    const int now = g_WindowTitleClock();
    if (now - s.drawnRateWindowStart >= 1000) {
        s.drawnRate = s.drawnFrameCount;
        s.drawnFrameCount = 0;
        s.drawnRateWindowStart = now;
    }
    if (g_ReplayPlaying != 0) {
        DrawString(530, 460, ReplayClockText(static_cast<uint32_t>(g_CoreState.inputReplay.playedFrames)), 0xEBEBFF,
                   -1);
    }
    // Mode 0 rebuilds the plain title only after a change, and -10 at once; 1 and -11 lead to the
    // title with the rates, whose builders decide themselves whether it is due. Other values leave
    // the title as it is.
    const int mode = g_CoreState.runtime.windowTitleMode;
    if (mode == 0) {
        if (s.lastTitleMode != 0) BuildPlainTitle();
    } else if (mode == -10) {
        BuildPlainTitle();
    } else if (mode == 1 || mode == -11) {
        if (g_IsTestPlay != 0) BuildTestPlayTitle(g_CoreState.inputState.rawMouseX, g_CoreState.inputState.rawMouseY);
        else BuildPlayerTitle();
    }
    if (g_IsTestPlay != 0 && g_CoreState.inputState.f8Held != 0) DrawInformationOverlay();
    // Read again rather than taken from mode, as the builders may have changed it: after -10 it is
    // 0 here, and storing -10 would build the plain title a second time.
    s.lastTitleMode = g_CoreState.runtime.windowTitleMode;
    g_CoreState.systemState.drawnFrameRate = s.drawnRate;
}
