// String operation: computes a text from a source and an operation and stores it into the
// destination variable. The file, folder and query operations are in cmd_string_files.cpp.
#include "commands/cmd_string.h"

#include <algorithm>
#include <string>
#include <utility>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/text_entry.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/internal_codes.h"
#include "core/long_work.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/text_codes.h"
#include "commands/command_handlers.h"

namespace {

enum : int32_t {
    kOpSet = 0x000,
    kOpAppend = 0x100,
    kOpFirstLine = 0x200,
    kOpCutFirstLine = 0x300,
    kOpCutFirstChar = 0x400,
    kOpReadFile = 0x500,
    kOpWriteFile = 0x600,
    kOpListFolder = 0x700,
    kOpRemove = 0x800,
    kOpReplace = 0x900,
    kOpBefore = 0xA00,
    kOpAfter = 0xB00,
    kOpBase64 = 0xE00,
    kOpAppend2 = 0xF00,
    kOpStrip = 0x40000,
    kOpCutLastChar = 0x40100,
};

bool NeedsCurrentText(int32_t operation) {
    switch (operation) {
        case kOpAppend:
        case kOpWriteFile:
        case kOpRemove:
        case kOpReplace:
        case kOpBefore:
        case kOpAfter:
        case kOpAppend2: return true;
        default: return false;
    }
}

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Every plain backslash becomes the backslash token, so that the text matches expanded searches.
std::string WithBackslashTokens(std::string text) {
    for (int p = FindSubstring(text, "\\", 0); p >= 0; p = FindSubstring(text, "\\", p + 3)) {
        if (LongWorkMustStop()) break;
        text.replace(static_cast<size_t>(p), 1, kBackslashToken);
    }
    return text;
}

// The byte length of the character at `position`, as the kit measures UTF-8: -1 where the bytes
// form no character (a stray continuation byte, a bad or overlong lead, a sequence that breaks off
// inside the text), so that no cut lands inside a character. A character cut short by the end of
// the text reaches to the end. A token counts whole.
int CharacterLength(const std::string& text, size_t position) {
    if (text[position] == '\x01') return static_cast<int>(TextUnitLength(text, position));
    const uint8_t lead = static_cast<uint8_t>(text[position]);
    if (lead < 0x80) return 1;
    size_t extra;
    uint8_t low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    const size_t end = std::min(text.size(), position + 1 + extra);
    for (size_t p = position + 1; p < end; ++p) {
        const uint8_t byte = static_cast<uint8_t>(text[p]);
        if (byte < low || byte > high) return -1;
        low = 0x80, high = 0xBF;
    }
    return static_cast<int>(end - position);
}

// Source kind 3: opens the input box; false while another context's input is open.
bool StartStringInput(EventInterpreter& context, const EventCommand& command, int32_t flags, int32_t destination,
                      const std::string& current) {
    if (g_CoreState.runtime.stringInputOwner) return false;
    g_CoreState.runtime.stringInputOwner = 1;
    g_CoreState.systemState.stringInputActive = 1;
    const bool interfaceFace = !g_CoreState.systemState.interfaceFace.empty() &&
                               g_CoreState.systemState.faceSlotStates.size() > 4 &&
                               g_CoreState.systemState.faceSlotStates[4] != 0;
    const bool smoothed = g_GameInfo.Options.size() <= 14 || g_GameInfo.Options[14] == 0;
    // Without the interface face the platform's default face stands in for the text engine's.
    SetTextEntryFont(interfaceFace ? g_CoreState.systemState.interfaceFace : std::string(),
                     g_CoreState.systemState.defaultFontSize * std::max(1, g_ScreenScale),
                     g_CoreState.systemState.fontThickness, smoothed ? FontTypeAntiAliased : 0);
    int64_t length = context.ReadValue(CommandArg(command, 3));
    if (g_GameInfo.DataVersion() < kDataVersion2_30 || g_GameInfo.TextsAreUtf8 != 1) length = length * 3 / 2;
    length = std::clamp<int64_t>(length, 4, 5000);
    context.stringInputLength = static_cast<int32_t>(length);
    const bool cancellable = (flags & 0x1000) != 0;
    std::string initial;
    if (flags & 0x2000) initial = RestoreBackslashCodes(context.ReadString(destination));
    context.stringInputHandle = OpenTextEntry(context.stringInputLength, cancellable, initial);
    context.stringInputUncancellable = cancellable ? 0 : 1;
    context.stringInputDestination = destination;
    context.stringInputPrefix = current;
    return true;
}

// Where operations that take from the source variable write its rest.
int32_t WriteBackId(EventInterpreter& context, int sourceKind, int32_t sourceArg, bool byNumericId) {
    if (sourceKind == 1) return sourceArg;
    const bool namesNumber = byNumericId ? IsNumericVariableId(sourceArg)
                                         : context.ReadString(sourceArg) == "<<ERROR>>";
    return namesNumber ? context.ReadValue(sourceArg) : sourceArg;
}

std::string ReadSource(EventInterpreter& context, const EventCommand& command, int sourceKind, int32_t sourceArg) {
    if (sourceKind == 0) return ExpandTextCodes(context, std::string(command.Text(0)));
    if (sourceKind == 2 && IsNumericVariableId(sourceArg)) return context.ReadString(context.ReadValue(sourceArg));
    return context.ReadString(sourceArg);
}

// The operations that cut a piece off the source: the piece is the result, and a source
// variable keeps the rest.
std::string CutFromSource(EventInterpreter& context, int32_t operation, int sourceKind, int32_t sourceArg,
                          std::string& source) {
    const bool takesFromSource = sourceKind == 1 || sourceKind == 2;
    if (operation == kOpFirstLine || operation == kOpCutFirstLine) {
        source = WithoutCarriageReturns(source);
        const int p = FindSubstring(source, "\n", 0);
        if (operation == kOpCutFirstLine && takesFromSource) {
            context.SetString(WriteBackId(context, sourceKind, sourceArg, true),
                              p < 0 ? std::string() : source.substr(static_cast<size_t>(p) + 1));
        }
        return p < 0 ? source : source.substr(0, static_cast<size_t>(p));
    }
    if (operation == kOpCutFirstChar) {
        int n = source.empty() ? 0 : CharacterLength(source, 0);
        if (n < 0) {
            ShowErrorBox(
                true,
                TranslateMessageUtf8(
                    L"【文字列操作】処理に失敗しました。ファイル読み込み時の文字コードが違う可能性があります(内部処理はUTF-8)"),
                source, DescribeExecutionPoint());
            n = 1;
        }
        if (takesFromSource) {
            context.SetString(WriteBackId(context, sourceKind, sourceArg, false),
                              source.substr(static_cast<size_t>(n)));
        }
        return source.substr(0, static_cast<size_t>(n));
    }
    size_t last = 0;
    // A byte that starts no character counts as one, so the walk always advances.
    for (size_t p = 0; p < source.size(); p += static_cast<size_t>(std::max(CharacterLength(source, p), 1))) {
        last = p;
    }
    if (takesFromSource) context.SetString(WriteBackId(context, sourceKind, sourceArg, false), source.substr(0, last));
    return source.substr(last);
}

// Every occurrence of `source` replaced by `with` (removed when `with` is empty). False when the
// work was stopped or the text would grow too long.
bool ReplaceWithinBound(std::string& current, const std::string& source, const std::string& with) {
    for (int p = FindSubstring(current, source, 0); p >= 0;
         p = FindSubstring(current, source, p + static_cast<int>(with.size()))) {
        if (LongWorkMustStop()) return false;
        if (current.size() - source.size() + with.size() > kMaxStringBytes) {
            ReportStringTooLong(current.size() - source.size() + with.size());
            return false;
        }
        current.replace(static_cast<size_t>(p), source.size(), with);
    }
    return true;
}

// The operations that edit the destination's text by the source. False when the command ends.
bool EditCurrent(const EventInterpreter& context, const EventCommand& command, int32_t operation, std::string& current,
                 std::string source) {
    current = WithBackslashTokens(current);
    if (operation == kOpRemove) {
        for (int p = FindSubstring(current, source, 0); p >= 0; p = FindSubstring(current, source, 0)) {
            if (LongWorkMustStop()) return false;
            current.erase(static_cast<size_t>(p), source.size());
        }
        return true;
    }
    if (operation == kOpReplace) {
        return ReplaceWithinBound(current, source, ExpandTextCodes(context, std::string(command.Text(1))));
    }
    source = WithoutCarriageReturns(source);
    const int p = FindSubstring(current, source, 0);
    if (p < 0) {
        current = "<<NotFound>>";
    } else if (operation == kOpBefore) {
        current = current.substr(0, static_cast<size_t>(p));
    } else {
        current = current.substr(static_cast<size_t>(p) + source.size());
    }
    return true;
}

// Runs the operation on the source into `result` (or `current`). False when the command ends
// without storing.
bool RunOperation(EventInterpreter& context, const EventCommand& command, int32_t operation, int sourceKind,
                  std::string& current, std::string& result) {
    const int32_t sourceArg = CommandArg(command, 3);
    const int encoding = command.args.size() >= 5 ? command.args[4] : 0;
    std::string source = ReadSource(context, command, sourceKind, sourceArg);
    switch (operation) {
        case kOpFirstLine:
        case kOpCutFirstLine:
        case kOpCutFirstChar:
        case kOpCutLastChar: result = CutFromSource(context, operation, sourceKind, sourceArg, source); return true;
        case kOpStrip: result = StripTextCodes(source); return true;
        case kOpReadFile: return ReadTextFileOrQuery(context, source, encoding, result);
        case kOpWriteFile: WriteTextFileOperation(source, current, encoding); return false;
        case kOpListFolder: return ListFolderOperation(source, result);
        case kOpBase64: return Base64OfFileOperation(source, result);
        case kOpRemove:
        case kOpReplace:
        case kOpBefore:
        case kOpAfter: return EditCurrent(context, command, operation, current, std::move(source));
        default: result = std::move(source); return true;  // set, append and their aliases
    }
}

void StoreText(EventInterpreter& context, int32_t destination, const std::string& current, std::string result) {
    // Texts of tens of megabytes pass here: moved on, never copied.
    std::string expanded = ExpandTextCodes(context, std::move(result));
    // Checked before the two are joined: a text appended to itself again and again would
    // otherwise double until memory runs out.
    if (current.size() + expanded.size() > kMaxStringBytes) {
        ReportStringTooLong(current.size() + expanded.size());
        return;
    }
    std::string value = current.empty() ? std::move(expanded) : current + expanded;
    if (IsNumericVariableId(destination)) {
        context.SetVariable(destination, ReadLeadingNumber(value));
    } else {
        context.SetString(destination, std::move(value));
    }
}

}  // namespace

uint8_t CmdStringOperation(EventInterpreter& context) {
    if (!context.currentCommand) return 1;
    const EventCommand command = *context.currentCommand;
    const int32_t flags = CommandArg(command, 2);
    const int sourceKind = flags & 0xF;
    int32_t operation = flags & 0x40F00;
    if ((operation & 0x40000) && operation != kOpStrip && operation != kOpCutLastChar) operation = kOpSet;
    const int32_t destination = (flags & 0x10) ? context.ReadValue(CommandArg(command, 1)) : CommandArg(command, 1);

    std::string current = NeedsCurrentText(operation) ? context.ReadString(destination) : std::string();
    std::string result;
    if (sourceKind == 3) {
        if (!StartStringInput(context, command, flags, destination, current)) return 0;
        current.clear();
    } else if (!RunOperation(context, command, operation, sourceKind, current, result)) {
        return 1;
    }
    StoreText(context, destination, current, std::move(result));
    return 1;
}
