/*
 * Turns the key flags of the input state into actions on the window, the edited data and the
 * running game. HandleFunctionKeys tests the keys in a fixed order and hands the work to one
 * helper per action; game options gate some keys, test play others. Framed sizes go through
 * SetFramedWindowRate and the frameless one through Maximize, with g_WindowMode and
 * g_WindowMaximized deciding which comes next. Reload and reset do part of the work here and leave
 * the rest as requests and marks in g_CoreState.runtime.
 */
#include "devtools/function_keys.h"

#include <algorithm>
#include <cstdio>

#include "i18n/message_dictionary.h"
#include "i18n/test_play_log.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/answer_wait.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/input_state.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/window_hooks.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "data/load_result.h"
#include "interpreter/system_values.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "devtools/clipboard_copy.h"
#include "devtools/debug_window.h"
#include "devtools/info_overlay.h"
#include "devtools/map_reload.h"
#include "devtools/picture_detail_list.h"
#include "devtools/saved_notice.h"
#include "devtools/variable_viewer.h"

FunctionKeyPorts g_FunctionKeyPorts;
// process-wide: state of the one game window.
int g_RestorePending = 0;

namespace {

// An option list too short for the index counts as off, so game data with fewer options never
// causes a read past the end.
bool OptionOn(size_t index) { return g_GameInfo.Options.size() > index && g_GameInfo.Options[index] != 0; }

void ReloadScreen() {
    if (g_FunctionKeyPorts.reloadScreenResources) g_FunctionKeyPorts.reloadScreenResources();
}

// Puts the game's own cursor setting back into force after a change of window or screen mode.
void ApplyCursorShown() { SetMouseCursorVisible(g_CoreState.systemState.mouseCursorShown != 0); }

// A window whose top went above the screen comes back down to it.
void KeepWindowOnScreen() {
    int x = 0, y = 0;
    GetWindowPosition(x, y);
    if (y < 0) SetWindowPosition(x, 0);
}

// How far a window spanning [start, end) moves so that it lies within [areaStart, areaEnd): not at
// all when it does; else centred in the area, its start never before the area's.
int ShiftIntoArea(int start, int end, int areaStart, int areaEnd) {
    // In an area from 0 to 1920, a window spanning 1500 to 2140 sticks out, so it is centred: 0 +
    // (1920 - 640) / 2 - 1500 = -860, a new start of 640. One 2000 wide would give -40, which max
    // turns into 0, so its start stays visible and only its far end is cut off.
    if (start >= areaStart && end <= areaEnd) return 0;
    return areaStart + std::max(0, (areaEnd - areaStart - (end - start)) / 2) - start;
}

// A window that grew past the edges of the usable screen comes back onto it.
void KeepGrownWindowOnScreen() {
    const ScreenRect usable = GetUsableDisplayRect();
    const ScreenRect window = GetMainWindowRect();
    // An empty rectangle means there is nothing to measure against; then only the top edge is
    // checked.
    if (usable == ScreenRect{} || window == ScreenRect{}) {
        KeepWindowOnScreen();
        return;
    }
    int x = 0, y = 0;
    GetWindowPosition(x, y);
    const int dx = ShiftIntoArea(window.left, window.right, usable.left, usable.right);
    const int dy = ShiftIntoArea(window.top, window.bottom, usable.top, usable.bottom);
    // The shift is measured between the two rectangles but added to the reported position, so it
    // holds even if position and rectangle have different origins.
    if (dx != 0 || dy != 0) SetWindowPosition(x + dx, y + dy);
}

// The window back at rate 1 stands in the middle of the usable screen again, as it started.
void CentreWindowOnScreen() {
    const ScreenRect usable = GetUsableDisplayRect();
    const ScreenRect window = GetMainWindowRect();
    if (usable == ScreenRect{} || window == ScreenRect{}) return;
    int x = 0, y = 0;
    GetWindowPosition(x, y);
    // With a usable width from 0 to 1920 and a window from 100 to 740, dx is 0 + (1920 - 640) / 2
    // - 100 = 540, which puts the left edge at 640.
    const int dx = usable.left + (usable.right - usable.left - (window.right - window.left)) / 2 - window.left;
    const int dy = usable.top + (usable.bottom - usable.top - (window.bottom - window.top)) / 2 - window.top;
    if (dx != 0 || dy != 0) SetWindowPosition(x + dx, y + dy);
}

// The frame goes before the maximise command, so the window is maximised in its frameless form.
void Maximize() {
    SetWindowFramed(false);
    SendWindowCommand(WindowCommand::Maximize);
}

// Black over the game screen's whole scaled area.
void BlackOut() {
    // The scale is at least 1, which keeps the divisions valid. Dividing and multiplying again
    // rounds down to a whole multiple of it: width 641 at scale 2 covers 640.
    const int scale = std::max(1, g_ScreenScale);
    DrawBox(0, 0, g_ScreenWidth / scale * scale, g_ScreenHeight / scale * scale, 0, true);
}

// The black box is drawn at alpha 180, so the game picture stays faintly visible, and the text at
// full strength. Font size 10 is still set on return; ReloadEditedData restores the game's size
// after a successful reload.
void ShowReloadNotice() {
    SetDrawBlendMode(BlendMode::Alpha, 180);
    SetDefaultFontSize(10);
    BlackOut();
    SetDrawBlendMode(BlendMode::Alpha, 255);
    static const struct {
        int y;
        const wchar_t* text;
    } kLines[] = {
        {150,
         L"【注意】テストプレイ時はShiftを押しながらF11で全画面化になります（【非テストプレイ時】ならF11だけで全画面化です！）"},
        {168, L"・マップファイル"},
        {186, L"・タイルセット設定"},
        {204, L"・ユーザデータベース・システムデータベース"},
        {222, L"・コモンイベント"},
        {249, L"以上のファイルを最新版に更新しています。"},
        {294, L"※可変データベースは更新されませんのでご注意下さい。"},
    };
    for (const auto& line : kLines) DrawString(50, line.y, TranslateMessageUtf8(line.text), 0xC8C8FF, -1);
    PresentScreen();
}

// The notice is presented before the load starts, so it is on the screen while the files are read.
void ReloadEditedData() {
    ShowReloadNotice();
    // A damaged file was renamed and reported: the half-reloaded game must not run on.
    if (ReloadGameDataAfterEdit() == kLoadFatal) {
        g_CoreState.runtime.request.EndOnError();
        return;
    }
    WriteTestPlayLog(
        L"F11: コモンイベント、ユーザーとシステムのデータベース、タイルセット、マップ %s を読み込み直しました\n",
        g_DataState.systemDatabase.ReadString(0, g_WorldState.currentMap.mapId, 0));
    g_CoreState.runtime.reloadMark = true;
    g_CoreState.runtime.request.ClearScreen();
    RestoreDefaultFontSize();
}

// A black frame is shown first, then the download port is called, before caches, fonts and
// pictures are dropped. The icon list is loaded only after the cached graphics have been released;
// keep that order.
void ResetGame() {
    g_ResetHistory = 1;
    BlackOut();
    PresentScreen();
    if (g_FunctionKeyPorts.abortDownload) g_FunctionKeyPorts.abortDownload();
    ReleaseCachedGraphics();
    g_FontCache.Clear();
    g_ScreenState.pictureList.Clear(true);
    LoadIconList();
    g_CoreState.runtime.request.ResetGame();
    g_CoreState.runtime.reloadMark = true;
}

// Runs through the settings 0, 1, 2 and back to 0.
void StepFrameSkip() { ApplyFrameSkip((g_CoreState.systemState.frameSkipSetting + 1) % 3); }

// Needs an active window, the screenshot switch and option 27. It tests whether the key is held,
// not newly pressed; the direct key check counts only while that key is enabled for input.
bool ScreenshotAsked() {
    if (!IsWindowActive() || g_ScreenShotEnabled == 0 || !OptionOn(27)) return false;
    constexpr int kKeyPrintScreen = 183;
    return g_CoreState.inputState.printScreenHeld != 0 ||
           (IsKeyHeld(kKeyPrintScreen) && g_CoreState.inputState.keyEnabled[kKeyPrintScreen] != 0);
}

// Whoever pressed PrintScreen learns that no file came, and why, wherever the player was started.
void ReportScreenshotFailure(const std::string& fileName, int writeError) {
    WriteTestPlayLog(L"スクリーンショット %s を書き込めませんでした\n", fileName);
    const std::string path = g_ExeFolder + fileName;
    const std::string report =
        std::string(TranslateMessageUtf8(L"スクリーンショットの保存に失敗しました.")) + " " + path;
    // A known reason for the refusal is printed together with the report; without one the plain
    // report goes to stderr.
    if (const PathRefusal why = RefusalOf(writeError, path)) {
        PrintRefusalBeside(report, why);
        return;
    }
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
}

}  // namespace

// For rate 2 the size is set to 2.001 and then to 2, with the frame applied before each. The
// position is corrected last, since only then is the final size known.
void SetFramedWindowRate(double rate) {
    SetWindowFramed(true);
    SetWindowSizeRate(rate + 0.001);
    SetWindowFramed(true);
    SetWindowSizeRate(rate);
    KeepGrownWindowOnScreen();
}

void StepWindowSize() {
    if (g_WindowMode != 1) {
        SetWindowSizeRate(1.0);
        KeepWindowOnScreen();
    } else {
        const ScreenRect usable = GetUsableDisplayRect();
        // The added 0.01 keeps a rate stored slightly low, such as 1.999, from being cut down to
        // 1. The next size is tested with a 0.01 margin: at 640 x 480 and rate 1, 2.01 needs
        // 1286.4 x 964.8, which fits a usable 1920 x 1040. From rate 2, 3.01 needs 1444.8 in
        // height, so the window is maximised instead.
        const int whole = static_cast<int>(GetWindowSizeRate() + 0.01);
        const double next = whole + 1.01;
        if (g_WindowMaximized == 1) {
            SendWindowCommand(WindowCommand::Restore);
            SetFramedWindowRate(1.0);
            CentreWindowOnScreen();
        } else if (next * g_ScreenWidth <= usable.right - usable.left &&
                   next * g_ScreenHeight <= usable.bottom - usable.top) {
            SendWindowCommand(WindowCommand::Restore);
            SetFramedWindowRate(whole + 1.0);
        } else {
            Maximize();
        }
        ApplyCursorShown();
    }
    g_CoreState.runtime.ClipMouseCursor(-1);
}

void ToggleFullScreen() {
    // Leaving full screen sets the draw target to the back screen and reloads the screen resources
    // before the window gets its frame and rate.
    if (g_WindowMode <= 0) {
        SetWindowed(true);
        SetDrawTarget(GetBackScreen());
        ReloadScreen();
        ApplyCursorShown();
        SetFramedWindowRate(1.0);
        g_WindowMode = 1;
    } else if (g_WindowMaximized == 1) {
        SendWindowCommand(WindowCommand::Restore);
        SetFramedWindowRate(1.0);
        g_WindowMode = 1;
    } else {
        Maximize();
        g_WindowMode = 1;
    }
}

std::string ScreenshotFileName(const std::tm& local) {
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give 2024 and 01.
    return FormatString("ScreenShot_%d_%02d%02d_%02d_%02d_%02d.png", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

bool TakeScreenshot() {
    SetWindowTitle(TranslateMessageUtf8(L"スクリーンショット撮影中です、しばらくお待ち下さい"));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string fileName = ScreenshotFileName(local);
    const int image = CreateDrawScreen(g_ScreenWidth, g_ScreenHeight, false);
    // Only a file written whole is announced; a failure gives the title back at once.
    int writeError = 0;
    // Each step runs only if the one before succeeded. When creating or capturing the image fails,
    // writeError stays 0 and the report has no write error to explain. The image is deleted on
    // success and failure alike.
    const bool written = image != -1 && CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, image) == 0 &&
                         SaveImagePng(image, g_ExeFolder + fileName, &writeError) == 0;
    if (image != -1) DeleteImage(image);
    if (!written) {
        ReportScreenshotFailure(fileName, writeError);
        g_CoreState.runtime.windowTitleMode = g_IsTestPlay == 1 ? -11 : -10;
        return false;
    }
    // The title shows the wait: once answered, the next frame rebuilds it.
    if (ShowSavedNotice(TranslateMessageUtf8(L"スクリーンショットを撮影しました"), fileName))
        g_CoreState.runtime.windowTitleMode = g_IsTestPlay == 1 ? -11 : -10;
    return true;
}

void HandleFunctionKeys() {
    const InputStateRecord& in = g_CoreState.inputState;
    const bool testPlay = g_IsTestPlay != 0;
    if (in.f2Pressed && g_SelectedTextToClipboardF2 == 1) CopyShownTextToClipboard();
    if (in.f3Pressed && testPlay) {
        if (g_DebugWindowOpen == 1) CloseDebugWindow();
        else OpenDebugWindow();
    }
    if (in.f4Pressed && OptionOn(22)) StepWindowSize();
    if (in.f5Pressed && OptionOn(23)) StepFrameSkip();
    if (in.f8Pressed && OptionOn(24))
        g_CoreState.runtime.windowTitleMode = (g_CoreState.runtime.windowTitleMode + 1) % 2;
    if (in.f7Pressed && testPlay) ShowPictureDetailList();
    if (in.f9Pressed && g_CoreState.runtime.cursorClipAllowed != 0) {
        // Flips the setting between 0 and 1. In test play the same F9 press also opens the
        // variable viewer below.
        g_CoreState.runtime.ClipMouseCursor(1 - g_CoreState.runtime.cursorClipSetting);
        g_CoreState.runtime.windowTitleMode = -10;
    }
    if (in.f9Pressed && testPlay) ShowVariableViewer(true);
    // In test play F11 needs Shift to change the screen mode and reloads the data without it, so
    // one press never does both. Outside test play option 25 alone decides.
    if (in.f11Pressed && (testPlay ? in.shiftHeld != 0 : OptionOn(25))) ToggleFullScreen();
    if (in.f11Pressed && testPlay && in.shiftHeld == 0) ReloadEditedData();
    if (in.f12Pressed && g_F12ResetEnabled != 0 && OptionOn(26)) ResetGame();
    // Tested before the Windows key sets the flag below, so a press is acted on in a later call at
    // the earliest. While the game is windowed or inactive the flag simply waits.
    if (g_RestorePending == 1 && IsWindowActive() && g_WindowMode == 0) {
        SetWindowSizeRate(1.0);
        ReloadScreen();
        ApplyCursorShown();
        g_RestorePending = 0;
    }
    if (in.windowsKeyPressed) g_RestorePending = 1;
    // Passed on from a notice's or a report's wait, a still-held PrintScreen takes no screenshot
    // there: it would open a notice inside the wait, and that notice would do the same.
    if (!WaitingForAnswer() && ScreenshotAsked()) TakeScreenshot();
}
