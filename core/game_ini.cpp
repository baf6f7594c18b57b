#include "core/game_ini.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "platform/message_box.h"
#include "core/core_state.h"
#include "core/file_utils.h"
#include "core/game_ini_keys.h"
#include "core/game_system_state.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"

namespace {

// The reading buffer's size: anything after it is not part of the settings.
constexpr int64_t kMaxGameIniBytes = 5000;

// Why Game.ini stands in the game folder but could not be read; none when it was read or is
// missing. Such a file holds the player's settings all the same: it is never written over, and
// the run plays with the defaults. It holds for the file it was found at: a run whose game folder
// changed reads afresh.
struct UnreadableGameIni {
    std::string path;
    PathRefusal why;
};
UnreadableGameIni g_unreadableGameIni;

std::string GameIniPath() { return g_ExeFolder + "Game.ini"; }

std::string ReadGameIniText() {
    std::string text;
    // Each read decides afresh: a file read once may be written again.
    g_unreadableGameIni = {GameIniPath(), {}};
    int handle = OpenGameFile(GameIniPath());
    if (handle <= 0) {
        g_unreadableGameIni.why = WhyFileCannotBeRead(GameIniPath());
        if (g_unreadableGameIni.why) {
            PrintRefusalBeside(TranslateMessageUtf8(
                                   L"Game.iniを読み込めないため、設定は既定値を使い、ファイルはそのまま残します。"),
                               g_unreadableGameIni.why);
        }
        return text;
    }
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

// Position just after the first occurrence of the key and its "=", or npos.
size_t ValueStart(const std::string& text, const GameIniKey& key) {
    const std::string written = std::string(key.name) + "=";
    size_t pos = text.find(written);
    if (pos == std::string::npos) return pos;
    return pos + written.size();
}

// Reads up to `width` characters after the key as a decimal number.
int ReadNumber(const std::string& text, const GameIniKey& key) {
    size_t start = ValueStart(text, key);
    if (start == std::string::npos) return key.missing;
    return std::atoi(text.substr(start, key.width).c_str());
}

// The rest of the key's line without its line end, LF or CR LF: a line an editor ended with LF
// alone keeps its last character, or a proxy "host.lan" would be looked up as "host.la".
std::string ReadLineValue(const std::string& text, const GameIniKey& key) {
    size_t start = ValueStart(text, key);
    if (start == std::string::npos) return std::string();
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

// The file's one text in the interface language is the comment after the sound mode. The
// dictionary holds it inside the whole file's template, so each key's comment is cut from
// there: what follows the key's value up to its line's end. A language without the template
// gives no comment, never a damaged file.
std::string KeyComment(const std::string& format, const GameIniKey& key) {
    std::string line = "\n";
    line += key.name;
    line += "=%";
    size_t from = format.find(line);
    if (from == std::string::npos) return std::string();
    from += line.size() + 1;  // past the value's conversion letter
    if (from >= format.size()) return std::string();
    const size_t end = format.find('\n', from);
    return format.substr(from, (end == std::string::npos ? format.size() : end) - from);
}

std::string WrittenValue(const GameIniKey& key, int start, int frameSkip) {
    if (key.text != nullptr) return *key.text;
    if (key.written == GameIniWritten::Start) return std::to_string(start);
    if (key.written == GameIniWritten::FrameSkip) return std::to_string(frameSkip);
    return std::to_string(*key.number);
}

}  // namespace

int ReadGameIni() {
    // Read once at start, after the start's sweep of the game folder cleared what a killed run left.
    std::string text = ReplaceAll(ReadGameIniText(), " ", "");
    int start = 0;
    for (const GameIniKey& key : kGameIniKeys) {
        if (key.text != nullptr) {
            *key.text = ReadLineValue(text, key);
        } else {
            *(key.written == GameIniWritten::Start ? &start : key.number) = ReadNumber(text, key);
        }
    }
    return start;
}

bool WriteGameIni(int start, int frameSkip) {
    const std::string format = TranslateMessageUtf8(
        L"[DEFAULT]\r\nStart=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ 3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\nDisplay_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\nSelectedText_to_ClipBoard_F2=%d\n");
    std::string text = "[DEFAULT]\n";
    for (const GameIniKey& key : kGameIniKeys) {
        text += std::string(key.name) + "=" + WrittenValue(key, start, frameSkip) + KeyComment(format, key) + "\n";
    }
    // A file that could not be read, or that this player may not replace, stays as it is.
    // A link is replaced itself, never written through (what it names is not the game's).
    const PathRefusal unreadable = g_unreadableGameIni.path == GameIniPath() ? g_unreadableGameIni.why : PathRefusal{};
    const PathRefusal refused = unreadable                   ? unreadable
                                : IsLinkEntry(GameIniPath()) ? PathRefusal{}
                                                             : WhyFileMayNotBeReplaced(GameIniPath());
    const bool written = !refused && WriteFileBytes(GameIniPath(), WithCrLfLineEnds(text));
    if (refused) PrintRefusalBeside(TranslateMessageUtf8(L"Game.iniはそのまま残します。"), refused);
    if (!written) {
        ShowMessageBox(TranslateMessageUtf8(L"書き込みエラー"),
                       TranslateMessageUtf8(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    }
    return written;
}

void ApplyFrameSkip(int value) {
    g_FrameSkip = std::clamp(value, 0, 2);
    g_CoreState.systemState.frameSkipSetting = g_FrameSkip;
    g_CoreState.systemState.gameSpeedFactor = GameSpeedFactorFor(g_FrameSkip);
}
