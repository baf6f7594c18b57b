#include "core/game_ini.h"

#include <cstdlib>

#include "core/core_state.h"
#include "core/file_utils.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "platform/message_box.h"

namespace {

// The reading buffer's size: anything after it is not part of the settings.
constexpr int64_t kMaxGameIniBytes = 5000;

std::string GameIniPath() { return g_ExeFolder + "Game.ini"; }

std::string ReadGameIniText() {
    std::string text;
    int handle = OpenGameFile(GameIniPath());
    if (handle <= 0) return text;
    text.resize(kMaxGameIniBytes);
    int64_t total = 0;
    while (total < kMaxGameIniBytes) {
        int64_t got = ReadGameFile(handle, text.data() + total, kMaxGameIniBytes - total);
        if (got <= 0) break;
        total += got;
    }
    CloseGameFile(handle);
    text.resize(static_cast<size_t>(total));
    // The settings are one C text: a NUL byte ends them.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// Position just after the first occurrence of `key`, or npos.
size_t ValueStart(const std::string& text, const char* key) {
    size_t pos = text.find(key);
    if (pos == std::string::npos) return pos;
    return pos + std::char_traits<char>::length(key);
}

// Reads up to `digits` characters after the key as a decimal number.
int ReadNumber(const std::string& text, const char* key, size_t digits, int missing) {
    size_t start = ValueStart(text, key);
    if (start == std::string::npos) return missing;
    return std::atoi(text.substr(start, digits).c_str());
}

// The rest of the key's line without its line end, LF or CR LF: a line an editor ended with LF
// alone keeps its last character, or a proxy "host.lan" would be looked up as "host.la".
std::string ReadLineValue(const std::string& text, const char* key) {
    size_t start = ValueStart(text, key);
    if (start == std::string::npos) return std::string();
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

}  // namespace

void ReadGameIni(int* start, int* softMode, int* windowMode, int* soundMode, int* frameSkip) {
    // Read once at start, before this run writes the file: what a killed run left is cleared.
    RemoveUnfinishedWrites(GameIniPath());
    std::string text = ReplaceAll(ReadGameIniText(), " ", "");
    *start = ReadNumber(text, "Start=", std::string::npos, 0);
    *softMode = ReadNumber(text, "SoftModeFlag=", 1, 0);
    *windowMode = ReadNumber(text, "WindowModeFlag=", 2, 1);
    *soundMode = ReadNumber(text, "SEandBGM=", 1, 3);
    *frameSkip = ReadNumber(text, "FrameSkip=", 1, 0);
    g_ProxyHost = ReadLineValue(text, "Proxy=");
    g_ProxyPort = ReadLineValue(text, "ProxyPort=");
    g_ScreenShotEnabled = ReadNumber(text, "ScreenShotFlag=", 1, 1);
    g_F12ResetEnabled = ReadNumber(text, "F12_Reset=", 1, 1);
    g_DisplayNumber = ReadNumber(text, "Display_Number=", 1, 0);
    g_OldDirectXUse = ReadNumber(text, "Old_DirectX_Use=", 1, 0);
    g_ClipboardEnabled = ReadNumber(text, "ClipBoard_Use=", 1, 1);
    g_MainTextToClipboard = ReadNumber(text, "MainText_to_ClipBoard=", 1, 0);
    g_SelectedTextToClipboardF2 = ReadNumber(text, "SelectedText_to_ClipBoard_F2=", 1, 0);
}

bool WriteGameIni(int start, int frameSkip) {
    std::string text = FormatString(
        TranslateMessageUtf8(
            L"[DEFAULT]\r\nStart=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ 3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\nDisplay_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\nSelectedText_to_ClipBoard_F2=%d\n"),
        start, g_SoftMode, g_WindowMode, g_SoundMode, frameSkip, g_ProxyHost.c_str(), g_ProxyPort.c_str(),
        g_ScreenShotEnabled, g_F12ResetEnabled, g_DisplayNumber, g_OldDirectXUse, g_ClipboardEnabled,
        g_MainTextToClipboard, g_SelectedTextToClipboardF2);
    bool written = WriteFileBytes(GameIniPath(), WithCrLfLineEnds(text));
    if (!written) {
        ShowMessageBox(TranslateMessageUtf8(L"書き込みエラー"),
                       TranslateMessageUtf8(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    }
    return written;
}

void ApplyFrameSkip(int value) {
    static const float kSpeedFactors[3] = {1.0f, 0.5f, 0.25f};
    if (value < 0) value = 0;
    if (value > 2) value = 2;
    g_FrameSkip = value;
    g_CoreState.systemState.frameSkipSetting = value;
    g_CoreState.systemState.gameSpeedFactor = kSpeedFactors[value];
}
