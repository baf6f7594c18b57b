// The picture command (code 150): show, move, erase and delay reset of numbered pictures.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/string_utils.h"
#include "i18n/message_dictionary.h"
#include "commands/command_handlers.h"
#include "interpreter/event_interpreter.h"
#include "commands/inline_commands.h"
#include "core/internal_codes.h"
#include "interpreter/picture_watch.h"
#include "interpreter/text_codes.h"
#include "screen/picture_list.h"
#include "world/current_map.h"

namespace {

constexpr int32_t kKeepColor = 1 << 24;
constexpr int32_t kDefaultColor = 0x646464;

bool Has(const EventCommand& command, size_t i) { return command.args.size() > i; }

int32_t ColorWord(EventInterpreter& context, const EventCommand& command) {
    if (!Has(command, 13)) return kDefaultColor;
    int32_t word = command.args[13];
    if ((word & (1 << 25)) == 0) return word;
    int32_t r = std::clamp(context.ReadValue(CommandArg(command, 16)), 0, 200);
    int32_t g = std::clamp(context.ReadValue(CommandArg(command, 17)), 0, 200);
    int32_t b = std::clamp(context.ReadValue(CommandArg(command, 18)), 0, 200);
    return r * 65536 + g * 256 + b;
}

std::string WatchWord(int operation, int delay) {
    const wchar_t* word = nullptr;
    switch (operation) {
        case 0: word = L"New"; break;
        case 1: word = L"Move"; break;
        case 2: word = L"Delete"; break;
        case 3: return TranslateMessageUtf8(L"Delay Reset");
        default: return std::string();
    }
    std::string text = TranslateMessageUtf8(word);
    if (delay >= 1) text += "(" + std::string(TranslateMessageUtf8(L"D")) + std::to_string(delay) + ")";
    return text;
}

// Calls f on every existing picture numbered first..last, in number order.
template <class F>
void ForEachShown(int first, int last, F f) {
    std::vector<Game_Picture>& pictures = g_PictureList.pictures;
    for (size_t i = static_cast<size_t>(FindPicturePosition(first)); i < pictures.size() && pictures[i].number <= last;
         ++i) {
        f(pictures[i]);
    }
}

}  // namespace

uint8_t CmdPicture(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    const int32_t options = CommandArg(command, 1);
    const int operation = options & 0xf;
    const int form = (options >> 4) & 0xf;
    const int anchorBits = (options >> 8) & 0xf;
    const int blend = (options >> 12) & 0xf;
    const bool positionFlag = ((options >> 16) & 0xf) == 1;
    const int zoomForm = (options >> 20) & 0xf;
    const bool range = (options & (1 << 24)) != 0;
    const bool corners = (options & (1 << 26)) != 0;

    int32_t color = kDefaultColor;
    int32_t zoomX = 100;
    int32_t zoomY = 100;
    int32_t delay = 0;
    if (operation == 0 || operation == 1) {
        color = ColorWord(context, command);
        if (Has(command, 14)) delay = value(14);
        switch (zoomForm) {
            case 0: zoomX = zoomY = value(10); break;
            case 1: zoomY = value(10); break;
            case 2: zoomX = value(10); break;
            case 3:
                zoomX = value(10);
                zoomY = value(19);
                break;
            case 4: zoomX = zoomY = kKeepPictureValue; break;
            default: break;
        }
    } else if (operation == 2) {
        if (Has(command, 4)) delay = value(4);
        color = kKeepColor;
    }

    int32_t first = value(2);
    int32_t last = first;
    if (range) {
        size_t endArg = operation == 2 ? 6 : operation == 3 ? 3 : 15;
        if (Has(command, endArg)) {
            int32_t end = value(endArg);
            int32_t start = value(2);
            first = std::min(start, end);
            last = std::max(start, end);
        }
    }

    LogWatchedPictures(context, first, last, WatchWord(operation, delay));

    if (operation == 0) {
        int anchor = anchorBits + ((options & (1 << 27)) != 0 ? 512 : (options & (1 << 25)) != 0 ? 256 : 0);
        if (form == 2) {
            std::string text = ExpandTextCodes(command.texts.empty() ? std::string() : command.texts[0],
                                               context.eventId, context.commonId, g_CurrentMap.mapId);
            ShowPictureRange3(first, last, text, value(8), value(9), value(6), value(7), anchor, value(3), zoomX, zoomY,
                              value(11), blend, color, delay, positionFlag);
        } else if (form <= 4) {
            std::string name;
            if (form == 0 || form == 3) {
                name = command.texts.empty() ? std::string() : command.texts[0];
            } else {
                name = DecodeInternalCodes(context.ReadString(CommandArg(command, 12)));
                if (form == 1) name = ReplaceAll(name, "\n", "\\n");
            }
            if (!corners) {
                ShowPictureRange(first, last, name, value(4), value(5), value(8), value(9), value(6), value(7), anchor,
                                 value(3), zoomX, zoomY, value(11), blend, color, delay, positionFlag,
                                 form >= 3 ? 1 : 0);
            } else {
                const int points[8] = {value(8), value(9), value(20), value(21), value(22), value(23), value(24), value(25)};
                ShowPictureRange2(first, last, name, value(4), value(5), points, value(6), value(7), anchor, value(3),
                                  kKeepPictureValue, kKeepPictureValue, kKeepPictureValue, blend, color, delay,
                                  positionFlag);
            }
        }
    } else if (operation == 1) {
        ForEachShown(first, last, [&](Game_Picture& picture) {
            if (!corners) {
                picture.MoveEx(value(8), value(9), value(6), value(7), anchorBits, value(3), zoomX, zoomY, value(11),
                               color, delay, positionFlag);
            } else {
                const int points[8] = {value(8), value(9), value(20), value(21), value(22), value(23), value(24), value(25)};
                picture.Move(points, value(6), value(7), anchorBits, value(3), kKeepPictureValue, kKeepPictureValue,
                             kKeepPictureValue, color, delay, positionFlag);
            }
            picture.lastMapId = g_CurrentMap.mapId;
            picture.lastEventId = context.eventId;
            picture.lastCommonId = context.commonId;
            picture.lastLine = context.line;
        });
    } else if (operation == 2) {
        const int32_t time = value(3);
        ForEachShown(first, last, [&](Game_Picture& picture) { picture.Erase(time, delay, color); });
    } else if (operation == 3) {
        ForEachShown(first, last, [](Game_Picture& picture) {
            picture.delayedOperations.clear();
            picture.delayedArguments.clear();
        });
    }
    return 1;
}
