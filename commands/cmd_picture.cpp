// The picture command (code 150): show, move, erase and delay reset of numbered pictures.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "i18n/message_dictionary.h"
#include "core/internal_codes.h"
#include "core/string_utils.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/picture_watch.h"
#include "interpreter/text_codes.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "commands/command_handlers.h"

namespace {

bool Has(const EventCommand& command, size_t i) { return command.args.size() > i; }

// The colour word is used as written unless its bit 25 is set. With that bit the three parts come
// from arguments 16 to 18 through ReadValue, each clamped to 0..200 so that it fits its byte.
// Reads of 100, 250 and -5 become 100, 200 and 0, packed as 6604800. A command with fewer than 14
// arguments carries no colour and gets the neutral one.
int32_t ColorWord(EventInterpreter& context, const EventCommand& command) {
    if (!Has(command, 13)) return kNeutralPictureColor;
    int32_t word = command.args[13];
    if ((word & (1 << 25)) == 0) return word;
    int32_t r = std::clamp(context.ReadValue(CommandArg(command, 16)), 0, 200);
    int32_t g = std::clamp(context.ReadValue(CommandArg(command, 17)), 0, 200);
    int32_t b = std::clamp(context.ReadValue(CommandArg(command, 18)), 0, 200);
    return r * 65536 + g * 256 + b;
}

// Builds the label that LogWatchedPictures receives. The delay suffix is added from a delay of 1
// up, so a move with delay 5 is the translated word followed by the translated D and 5 in
// brackets. A delay reset returns before the suffix, and operations above 3 give an empty label.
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
    if (delay >= 1) {
        text += '(';
        text += TranslateMessageUtf8(L"D");
        text += std::to_string(delay);
        text += ')';
    }
    return text;
}

// Zoom, colour and delay, which the command reads before the picture numbers.
struct LeadingValues {
    int32_t zoomX = 100, zoomY = 100;
    int32_t color = kNeutralPictureColor;
    int32_t delay = 0;
};

// For a delay reset or an unknown operation nothing is read and the defaults come back.
LeadingValues ReadLeadingValues(EventInterpreter& context, const EventCommand& command, int operation) {
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    LeadingValues leading;
    if (operation == 0 || operation == 1) {
        leading.color = ColorWord(context, command);
        if (Has(command, 14)) leading.delay = value(14);
        // Bits 20-23 choose how the zoom is given. Forms 1 and 2 read just the height or just the
        // width, both from argument 10, and leave the other at 100; form 4 reads nothing and keeps
        // the picture's present zoom.
        switch ((CommandArg(command, 1) >> 20) & 0xf) {
            case 0: leading.zoomX = leading.zoomY = value(10); break;
            case 1: leading.zoomY = value(10); break;
            case 2: leading.zoomX = value(10); break;
            case 3:
                leading.zoomX = value(10);
                leading.zoomY = value(19);
                break;
            case 4: leading.zoomX = leading.zoomY = kKeepPictureValue; break;
            default: break;
        }
    } else if (operation == 2) {
        // An erase has a shorter argument list, so its delay sits at argument 4 and not at 14. It
        // has no colour argument and passes on the keep-brightness bit instead.
        if (Has(command, 4)) leading.delay = value(4);
        leading.color = kKeepBrightnessBit;
    }
    return leading;
}

// What a show and a move read alike, in the command's order of reads.
void FillPictureTarget(EventInterpreter& context, const EventCommand& command, const LeadingValues& leading,
                       PictureTargetArgs& args) {
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    args.x = value(8);
    args.y = value(9);
    args.pattern = value(6);
    args.opacity = value(7);
    args.time = value(3);
    args.zoomX = leading.zoomX;
    args.zoomY = leading.zoomY;
    args.angle = value(11);
    args.color = leading.color;
    args.delay = leading.delay;
    // Only the value 1 in bits 16-19 makes the position relative; every other value leaves it
    // absolute.
    args.relative = ((CommandArg(command, 1) >> 16) & 0xf) == 1;
}

// The four-corner forms take the corners in place of the zoom and the angle.
void FillPictureCorners(EventInterpreter& context, const EventCommand& command, PictureTargetArgs& args) {
    // The first corner reuses arguments 8 and 9, which are x and y in the plain forms. The other
    // three corners follow as pairs from 20 to 25.
    constexpr std::array<size_t, 8> kCornerArgs = {8, 9, 20, 21, 22, 23, 24, 25};
    for (size_t k = 0; k < kCornerArgs.size(); ++k)
        args.corners[k] = context.ReadValue(CommandArg(command, kCornerArgs[k]));
    // This has to come after FillPictureTarget, which would otherwise put the command's own zoom
    // and angle back.
    args.zoomX = args.zoomY = args.angle = kKeepPictureValue;
}

// Calls f on every existing picture numbered first..last, in number order.
template <class F>
void ForEachShown(int first, int last, F f) {
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    // The loop stops at the first number above last, so it depends on the records being sorted by
    // number. Numbers without a record are skipped, and f must not add or remove records while
    // positions are being counted.
    for (size_t i = static_cast<size_t>(FindPicturePosition(first)); i < pictures.size() && pictures[i].number <= last;
         ++i) {
        f(pictures[i]);
    }
}

}  // namespace

uint8_t CmdPicture(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    // The options word is packed: operation in bits 0-3, form in 4-7, flags in 8-11, anchor in
    // 12-15, relative position in 16-19 and zoom form in 20-23. Bit 24 marks a range, 25
    // map-fixed, 26 four corners and 27 the tile flag. For example 0x01000010 is a show of form 1
    // over a range.
    const int32_t options = CommandArg(command, 1);
    const int operation = options & 0xf;
    const int form = (options >> 4) & 0xf;
    const int flagBits = (options >> 8) & 0xf;
    const int anchor = (options >> 12) & 0xf;
    const bool range = (options & (1 << 24)) != 0;
    const bool corners = (options & (1 << 26)) != 0;

    const LeadingValues leading = ReadLeadingValues(context, command, operation);

    int32_t first = value(2);
    int32_t last = first;
    if (range) {
        // The range end comes after the arguments each operation uses: 6 for an erase, 3 for a
        // delay reset, 15 for a show or move. If it is absent, the range stays at the single first
        // picture.
        size_t endArg = operation == 2 ? 6 : operation == 3 ? 3 : 15;
        if (Has(command, endArg)) {
            int32_t end = value(endArg);
            // The start is read a second time, and this value is the one used. The ends may come
            // in either order: 20 and 10 give 10..20.
            int32_t start = value(2);
            first = std::min(start, end);
            last = std::max(start, end);
        }
    }

    LogWatchedPictures(context, first, last, WatchWord(operation, leading.delay));
    // Bits 8-11 of the options reach the shows as their flags word (blend kind, map-fixed, tile
    // flag); bits 12-15 as their anchor.
    const int showFlags = flagBits + ((options & (1 << 27)) != 0   ? kPictureTileBit
                                      : (options & (1 << 25)) != 0 ? kPictureMapFixedBit
                                                                   : 0);

    if (operation == 0 && form != 2 && form <= 4) {
        // Forms 3 and 4 make sized pictures.
        PictureShowArgs args;
        // With bits 27 and 25 both set, the tile flag wins and the map-fixed flag is not added.
        args.flags = showFlags;
        args.anchor = anchor;
        args.columns = value(4);
        args.rows = value(5);
        FillPictureTarget(context, command, leading, args);
        args.kind = form >= 3 ? kSizedPictureKind : kImagePictureKind;
        if (form == 0 || form == 3) {
            args.source = std::string(command.Text(0));
        } else {
            // Forms 1 and 4 take the source from the string that argument 12 refers to, where
            // forms 0 and 3 take it from the command's own text.
            args.source = DecodeInternalCodes(context.ReadString(CommandArg(command, 12)));
            // Form 1 needs a one-line source, so a line break becomes a backslash and an n. Form 4
            // keeps its line breaks.
            if (form == 1) args.source = ReplaceAll(args.source, "\n", "\\n");
        }
        if (!corners) {
            ShowPictureRange(first, last, args);
        } else {
            FillPictureCorners(context, command, args);
            ShowPictureRange2(first, last, args);
        }
    } else if (operation == 0 && form == 2) {
        PictureShowArgs args;
        args.flags = showFlags;
        args.anchor = anchor;
        FillPictureTarget(context, command, leading, args);
        // The text is expanded once, before the range is handled, so the whole range gets the same
        // string. The corners bit is not looked at for this form.
        args.source = ExpandTextCodes(context, std::string(command.Text(0)));
        ShowPictureRange3(first, last, args);
    } else if (operation == 1) {
        PictureMoveArgs args;
        FillPictureTarget(context, command, leading, args);
        // A move takes the bare flag bits. The map-fixed and tile bits that a show adds do not
        // reach it.
        args.blendKind = flagBits;
        ForEachShown(first, last, [&](Game_Picture& picture) {
            if (!corners) {
                picture.MoveEx(args);
            } else {
                // The corners are read again for each existing picture, so they are not read at
                // all when the range holds none.
                FillPictureCorners(context, command, args);
                picture.Move(args);
            }
            // Notes which command moved the picture last. The map is the current one, which need
            // not be the map the context runs for.
            picture.movedByMap = g_WorldState.currentMap.mapId;
            picture.movedByEvent = context.eventId;
            picture.movedByCommon = context.commonId;
            picture.movedByLine = context.line;
        });
    } else if (operation == 2) {
        const int32_t time = value(3);
        ForEachShown(first, last, [&](Game_Picture& picture) { picture.Erase(time, leading.delay, leading.color); });
    } else if (operation == 3) {
        // Drops the queued operations and their texts together and changes nothing else in the
        // picture.
        ForEachShown(first, last, [](Game_Picture& picture) {
            picture.delayedOperations.clear();
            picture.delayedTexts.clear();
        });
    }
    return kCommandContinue;
}
