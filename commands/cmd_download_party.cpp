// The download command (code 260), which hands an HTTP request to the download service, and the
// party command (code 270), which edits the graphics and grouping of the player's party.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/internal_codes.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/text_codes.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "net/download.h"
#include "save/pending_save_writes.h"
#include "commands/command_handlers.h"
#include "commands/refused_path_report.h"

namespace {

// Runs two independent commands. CmdDownload expands the address, target path and body, converts
// and encodes them as the option bits ask, and passes them to StartDownload once the path is
// accepted. CmdPartyOperation treats the party as six fixed positions, read and written by index
// through GraphicOf and SetGraphicOf; an empty name marks a vacant position. Its operations on the
// whole party go through RunPartyGroupOperation, which can also store the six names in the system
// state and bring them back.
constexpr int32_t kNoDownload = -4;
constexpr int kPartySize = 6;

bool TextsAreUtf8() { return g_GameInfo.TextsAreUtf8 == 1; }

// Member 0 is the player, 1 to 5 its followers; none for a follower the player lacks.
Game_Character* Member(int i) {
    // The player is handled first because 0 - 1 would wrap to a huge follower index.
    if (i == 0) return &g_WorldState.player;
    const size_t follower = static_cast<size_t>(i - 1);
    return follower < g_WorldState.player.followers.size() ? &g_WorldState.player.followers[follower] : nullptr;
}

// A missing follower reads as an empty name, just like one without a graphic, so callers need no
// check of their own.
std::string GraphicOf(int i) {
    const Game_Character* member = Member(i);
    return member != nullptr ? member->graphicName : std::string();
}

void SetGraphicOf(int i, const std::string& name) {
    if (i == 0) {
        // Called on the player object itself, not through the Game_Character pointer, so a
        // SetGraphic declared by the player's own type is used. A name for a missing follower is
        // dropped.
        g_WorldState.player.SetGraphic(name);
    } else if (Game_Character* member = Member(i)) {
        member->SetGraphic(name);
    }
}

// The graphic name of operations 1-3.
std::string GraphicArgument(EventInterpreter& context, const EventCommand& command, int32_t flags) {
    std::string name;
    if (flags & 0x100) {
        name = context.ReadString(CommandArg(command, 3));
        // The argument is first taken as the string variable's ID; if that gives the error text,
        // it is read as a value and the result is used as the ID.
        if (name == "<<ERROR>>") name = context.ReadString(context.ReadValue(CommandArg(command, 3)));
    } else {
        name = command.Text(0);
    }
    // Tokens become backslashes before doubled ones are joined, so two adjacent tokens also end as
    // a single backslash.
    name = ReplaceAll(name, kBackslashToken, "\\");
    return ReplaceAll(name, "\\\\", "\\");
}

void RunPartyGroupOperation(int sub) {
    switch (sub) {
        case 0: {
            // Closes gaps while keeping the order: A, empty, B, empty, empty, C becomes A, B, C
            // and three empty positions. The names are gathered before any is written, so no write
            // can change what is still to be read.
            std::vector<std::string> names;
            for (int i = 0; i < kPartySize; ++i) {
                if (!GraphicOf(i).empty()) names.push_back(GraphicOf(i));
            }
            names.resize(kPartySize);
            for (int i = 0; i < kPartySize; ++i) SetGraphicOf(i, names[static_cast<size_t>(i)]);
            break;
        }
        case 1:
            for (int i = 0; i < kPartySize; ++i) SetGraphicOf(i, std::string());
            break;
        case 2: g_WorldState.player.GatherFollowers(); break;
        case 5:
        case 6:
            for (int i = 0; i < kPartySize; ++i) {
                if (Game_Character* member = Member(i)) member->opacity = sub == 5 ? 0 : 255;
            }
            break;
        case 7:
            // The old list is emptied first, then exactly six names are stored, with empty ones
            // holding the vacant positions.
            g_CoreState.systemState.partyNames.clear();
            for (int i = 0; i < kPartySize; ++i) g_CoreState.systemState.partyNames.push_back(GraphicOf(i));
            break;
        case 8: {
            const std::vector<std::string>& names = g_CoreState.systemState.partyNames;
            for (int i = 0; i < kPartySize; ++i) {
                // Positions past the end of the stored list are cleared, so with nothing stored
                // the whole party loses its graphics.
                SetGraphicOf(i, static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)] : std::string());
            }
            break;
        }
        case 3:
        case 4:
            g_WorldState.player.formationMove = sub == 3 ? 1 : 0;
            // Turning formation movement on or off resets the direction in both cases.
            g_WorldState.player.formationDirection = 0;
            break;
        case 9: g_CoreState.systemState.followersShown = 1; break;
        case 10: g_CoreState.systemState.followersShown = 0; break;
        default: break;
    }
}

// An address, a path or a body sent as written: only value codes are replaced.
std::string ExpandValueCodes(const EventInterpreter& context, std::string_view text) {
    return ExpandTextCodes(std::string(text), context.eventId, context.commonId, context.mapId, true);
}

}  // namespace

uint8_t CmdDownload(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    std::string url = ExpandValueCodes(context, command.Text(0));
    const std::string target = DecodeInternalCodes(ExpandValueCodes(context, command.Text(1)));
    const int32_t mode = CommandArg(command, 1);
    // Points at this context's own wait field, or is null when bit 0x2 is off.
    int32_t* wait = (mode & 0x2) ? &context.downloadWait : nullptr;
    int32_t destination = CommandArg(command, 2);
    if (destination >= 1600000 && destination <= 1699999) {
        // Made absolute here, while the calling common event is known: in common event 3, 1600007
        // becomes 15000307.
        destination = 15000000 + context.commonId * 100 + destination % 100;
    }
    // A command with fewer than four arguments runs with every option off.
    const int32_t options = command.args.size() >= 4 ? command.args[3] : 0;

    // The text stays UTF-8 only if the option asks for it and the game's texts are UTF-8.
    // Conversion precedes percent-encoding, so the encoded bytes are those of the final character
    // set.
    if (!((options & 0x2) && TextsAreUtf8())) url = Utf8ToGameText(url);
    if (options & 0x4) {
        // Only what follows the first question mark is encoded; an address without one stays as it
        // is.
        const size_t query = url.find('?');
        if (query != std::string::npos) url = url.substr(0, query + 1) + PercentEncode(url.substr(query + 1));
    }
    uint8_t post = 0;
    std::string body;
    // The option alone is not enough: without a third text the request is no post and its body
    // stays empty.
    if ((options & 0x10) && command.texts.size() >= 3) {
        post = 1;
        body = DecodeInternalCodes(ExpandValueCodes(context, command.texts[2]));
        if (!((options & 0x20) && TextsAreUtf8())) body = Utf8ToGameText(body);
        if (options & 0x40) body = PercentEncode(body);
    }
    const uint8_t receivedText = ((options & 0x100) && TextsAreUtf8()) ? 0 : 1;

    // Leaves before queued saves are settled or the path is checked.
    if (destination == kNoDownload) return 1;
    // The file is written on the download's thread: the save writes still queued land first.
    if (!target.empty()) SettleSaveWritesReaching(target);
    // An empty target is no path: the download keeps its text for the variable alone.
    if (!target.empty() && ResolveCommandPath(target).empty()) return 1;
    g_DownloadRequest.eventId = context.eventId;
    g_DownloadRequest.commonEventId = context.commonId;
    g_DownloadRequest.mapId = context.mapId;
    if (!StartDownload(url, target, static_cast<uint8_t>(mode & 0x1), destination, wait, post, body, receivedText)) {
        // The report shows the address as written in the command, before expansion, and the event
        // then carries on.
        ShowErrorBox(true, TranslateMessageUtf8(L"前のインターネット接続が未終了です、以下のURLに接続できませんでした"),
                     std::string(command.Text(0)), "");
    }
    return 1;
}

uint8_t CmdPartyOperation(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const int32_t flags = CommandArg(command, 1);
    // The low four bits choose the operation and the next four its variant: 0x74 is operation 4,
    // variant 7, which stores the party's graphics.
    const int operation = flags & 0xF;
    const int sub = (flags >> 4) & 0xF;
    // Done for every operation, even one refused below for its position.
    for (Game_Character& follower : g_WorldState.player.followers) {
        follower.loadedShadowIndex = -1;
        follower.shadowIndex.at(0) = static_cast<uint8_t>(g_CoreState.systemState.heroShadowIndex);
    }

    int m = 0;
    if (operation <= 2) {
        m = context.ReadValue(CommandArg(command, 2));
        if (m < 1) {
            ShowErrorBox(true, TranslateMessageUtf8(L"キャラ操作エラー：「0」人目以下の値が指定されました"),
                         TranslateMessageUtf8(L"この指定は「1」人目以上でなければなりません"),
                         DescribeExecutionPoint());
            return 1;
        }
        if (m > kPartySize) {
            ShowErrorBox(true, TranslateMessageUtf8(L"キャラ操作エラー：「7」人目以上の値が指定されました"),
                         TranslateMessageUtf8(L"この指定は「6」人目以下でなければなりません"),
                         DescribeExecutionPoint());
            return 1;
        }
    }
    // For operations 3 and up this is -1, which their branches do not use.
    const int member = m - 1;
    switch (operation) {
        // Leaves a gap; the later members do not move up.
        case 0: SetGraphicOf(member, std::string()); break;
        case 1: {
            const std::string name = GraphicArgument(context, command, flags);
            // Shifts from the back so that no name is overwritten before it is copied. Inserting X
            // at position 2 of A, B, C gives A, X, B, C; a graphic in the sixth position is lost.
            for (int i = kPartySize - 1; i > member; --i) SetGraphicOf(i, GraphicOf(i - 1));
            SetGraphicOf(member, name);
            break;
        }
        case 2: SetGraphicOf(member, GraphicArgument(context, command, flags)); break;
        case 3: {
            const std::string name = GraphicArgument(context, command, flags);
            for (int i = 0; i < kPartySize; ++i) {
                // Clears each position whose name matches exactly, not just the first, and leaves
                // the gaps.
                if (GraphicOf(i) == name) SetGraphicOf(i, std::string());
            }
            break;
        }
        case 4: RunPartyGroupOperation(sub); break;
        default: break;
    }
    return 1;
}
