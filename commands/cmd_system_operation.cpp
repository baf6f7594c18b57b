// The system-operation command (code 10001): restarting the program, folder creation, saving the
// screen as an image, file copy and the map settings that give tiles extra animated images.
// Every path stays below the game folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "platform/folder_handle.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/internal_codes.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/text_codes.h"
#include "save/pending_save_writes.h"
#include "commands/command_handlers.h"
#include "commands/refused_path_report.h"

namespace {

constexpr int kRestart = 14;
constexpr int kCreateFolder = 16;
constexpr int kSaveScreen = 17;
constexpr int kCopyFile = 18;
constexpr int kMapSetting = 20;
constexpr int kScreenJpegQuality = 95;
// Entry indexes are chip numbers + 1; layer cells name no chip past this.
constexpr int32_t kMapSettingEnd = 100033;

// The real path of a game path; empty for no path and, after the report, for one that could
// leave the game folder as written, that leads out of it through a link, or that is refused on
// disk for another cause (a link loop, the system's refusal), which its report names.
std::string GameFolderPath(const std::string& path) {
    if (path.empty()) return std::string();
    // The path is looked up on disk: the save writes still queued land first.
    SettleSaveWritesReaching(path);
    return ResolveCommandPath(path);
}

void CreateFolder(const std::string& path) {
    const std::string real = GameFolderPath(path);
    if (real.empty()) return;
    MakeFolder(real);
}

// The whole screen as a JPEG file.
void SaveScreen(const std::string& path) {
    const std::string real = GameFolderPath(path);
    if (real.empty()) return;
    const int image = CreateImage(g_ScreenWidth, g_ScreenHeight);
    if (image == -1) return;
    if (CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, image) == 0)
        SaveImageJpeg(image, real, kScreenJpegQuality);
    DeleteImage(image);
}

// Copies through a temporary file, so a copy that fails leaves an existing destination whole.
void CopyGameFile(const std::string& text) {
    const size_t separator = text.find(">>");
    if (separator == std::string::npos) {
        ShowErrorBox(true, "[Copy Error] Not found \">>\"", DescribeExecutionPoint(), "");
        return;
    }
    const std::string source = GameFolderPath(text.substr(0, separator));
    if (source.empty()) return;
    const std::string destination = GameFolderPath(text.substr(separator + 2));
    if (destination.empty()) return;
    FileWriteError error;
    // A source or destination that a link swapped in since the check leads out is refused by the
    // copy itself; that refusal is reported as the check's is.
    if (!CopyFileAtomically(source, destination, &error) && IsOutsideRefusal(error.code)) {
        ShowErrorBox(true,
                     TranslateMessageUtf8(
                         L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                     text, DescribeExecutionPoint());
    }
}

// The text of one field: up to `separator` (or the end); `rest` becomes what follows it, or
// stays whole or becomes empty when there is no separator.
std::string TakeField(std::string& rest, char separator, bool keepWholeWhenMissing) {
    const size_t end = rest.find(separator);
    std::string field = rest.substr(0, end);
    if (end != std::string::npos) {
        rest = rest.substr(end + 1);
    } else if (!keepWholeWhenMissing) {
        rest.clear();
    }
    return field;
}

void ApplyMapSetting(const std::string& text) {
    Game_SystemState& state = g_CoreState.systemState;
    if (text == "RESET") {
        state.chipImageNames.clear();
        state.chipOffsetX.clear();
        state.chipOffsetY.clear();
        state.chipFrameCounts.clear();
        state.chipFrameWaits.clear();
        return;
    }
    const size_t arrow = text.find("=>");
    if (arrow == std::string::npos) {
        ShowErrorBox(true, "[MapSetting Error] Not found \"=>\"", DescribeExecutionPoint(), "");
        return;
    }
    const std::string name = text.substr(0, arrow);
    std::string rest = text.substr(arrow + 2);
    const int32_t n = ReadLeadingNumber(TakeField(rest, ',', true));
    const int32_t x = ReadLeadingNumber(TakeField(rest, ',', true));
    const int32_t y = ReadLeadingNumber(TakeField(rest, '/', false));
    const int32_t frames = ReadLeadingNumber(TakeField(rest, ',', false));
    const int32_t step = ReadLeadingNumber(TakeField(rest, ',', false));
    if (n <= 0 || n >= kMapSettingEnd - 1) return;
    const size_t i = static_cast<size_t>(n) + 1;
    // The lists grow together; one left shorter by an older save is brought to the same length.
    const size_t length = std::max(i + 1, state.chipImageNames.size());
    auto fit = [length](auto& list) {
        if (list.size() < length) list.resize(length);
    };
    fit(state.chipImageNames);
    fit(state.chipOffsetX);
    fit(state.chipOffsetY);
    fit(state.chipFrameCounts);
    fit(state.chipFrameWaits);
    state.chipImageNames[i] = name;
    state.chipOffsetX[i] = x;
    state.chipOffsetY[i] = y;
    state.chipFrameCounts[i] = std::max(frames, 1);
    state.chipFrameWaits[i] = std::max(step, 1);
    g_CoreState.runtime.tileChangedFlag = 1;
}

}  // namespace

uint8_t CmdSystemOperation(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const std::string text = std::string(command.Text(0));
    // Only variable codes are replaced; the path's backslash codes are turned back into backslashes.
    auto expanded = [&] {
        return DecodeInternalCodes(ExpandTextCodes(text, context.eventId, context.commonId, context.mapId, true));
    };
    switch (CommandArg(command, 1)) {
        case kRestart:
            // The game ends this program and starts the new one once the interpreters have stopped.
            context.Request().EndProgram(ProgramEndRequest::Restart);
            return 1;
        case kCreateFolder: CreateFolder(text); break;
        case kSaveScreen: SaveScreen(expanded()); break;
        case kCopyFile: CopyGameFile(expanded()); break;
        case kMapSetting: ApplyMapSetting(expanded()); break;
        default: break;
    }
    return 1;
}
