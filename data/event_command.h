#pragma once
// Event commands, move routes and move commands: the records of every command list, with the
// one field walk that the data-file reader and our game-data writer both follow.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/command_extras.h"
#include "data/command_texts.h"
#include "data/inline_list.h"

struct MoveCommand {
    uint8_t code = 0;
    std::vector<int32_t> args;
    std::string text;  // raw bytes, never converted between code pages

    bool operator==(const MoveCommand&) const = default;

    // Reads one move at the data-file reader's cursor.
    bool Read();
    // fromSave: from the save buffer instead (data/move_route_save.cpp).
    bool Read(bool fromSave);
};

struct RouteRecord {
    // s0..s5: s2 move-speed index, s4 option flags, s5 route flags (bit 0 repeat, bit 1 skip
    // impossible moves, bit 2 wait); stored in the order s1, s2, s3, s0, s4, s5.
    std::array<uint8_t, 6> settings{0, 3, 3, 3, 3, 2};
    std::vector<MoveCommand> moves;

    bool operator==(const RouteRecord&) const = default;

    // Reads one route at the data-file reader's cursor; false when its move count is too large
    // (moves stay as they were).
    bool Read();
    // fromSave: from the save buffer instead (data/move_route_save.cpp); a damaged route
    // leaves the record as it was.
    bool Read(bool fromSave);
    bool WriteSave();
};

// Chooses the constructor of a record about to be read: it starts without the default entries
// a new record has (a command, a page), since the read makes its own.
struct ForReading {
    explicit ForReading() = default;
};
inline constexpr ForReading kForReading{};

// Most commands have a few arguments: those stay inside the command.
using CommandArgs = InlineList<int32_t, 6>;

struct EventCommand {
    CommandArgs args;  // args[0] is the command code
    int8_t indent = 0;
    CommandTexts texts;
    CommandExtras extras;  // the route, the precompiler's jump targets and operand pointers

    EventCommand() : args{0} {}
    // Commands about to be read take no default argument list: the read sizes it once.
    explicit EventCommand(ForReading) {}

    // Reads one command at the data-file reader's cursor.
    void Read();
    // The text at `i`, or an empty one: a command may carry fewer texts than it can use.
    std::string_view Text(size_t i) const { return i < texts.size() ? texts[i] : std::string_view(); }
    bool operator==(const EventCommand&) const = default;
};
static_assert(sizeof(void*) != 8 || sizeof(EventCommand) == 64,
              "a load writes every command it reads: each byte more is paid on every one");

constexpr uint32_t kMaxRouteMoves = 65536;
// Stored sizes of records without their variable parts: what a declared count needs at least.
constexpr int kMinMoveCommandBytes = 3;
constexpr int kMinRouteBytes = 10;
constexpr int kMinEventCommandBytes = 4;

// The stored order of the six route settings.
constexpr std::array<int, 6> kRouteSettingOrder{1, 2, 3, 0, 4, 5};

// The field walk. `Io` is the reader (kReading true: values are filled) or a writer (values are
// emitted); both meet the same bytes in the same order. Io offers U8, I32, Text, MoveText,
// Count8, Count32 and Fits (see data/data_file_io.h and tools/gamedata/byte_writer.h).
template <class Io>
bool WalkMoveCommand(Io& io, MoveCommand& move) {
    io.U8(move.code);
    uint32_t count = static_cast<uint32_t>(move.args.size());
    io.Count8(count);
    if (!io.Fits(count, 4)) return false;
    if constexpr (Io::kReading) move.args.assign(count, 0);
    for (int32_t& value : move.args) io.I32(value);
    io.MoveText(move.text);
    return true;
}

template <class Io>
bool WalkRouteRecord(Io& io, RouteRecord& route) {
    for (int index : kRouteSettingOrder) io.U8(route.settings[index]);
    uint32_t count = static_cast<uint32_t>(route.moves.size());
    io.Count32(count);
    if (count > kMaxRouteMoves) return false;
    if (!io.Fits(count, kMinMoveCommandBytes)) return false;
    if constexpr (Io::kReading) route.moves.assign(count, MoveCommand{});
    for (MoveCommand& move : route.moves) {
        if (!WalkMoveCommand(io, move)) return false;
    }
    return true;
}

template <class Io>
bool WalkEventCommand(Io& io, EventCommand& command) {
    uint32_t argCount = static_cast<uint32_t>(command.args.size());
    if (!io.SignedCount8(argCount) || !io.Fits(argCount, 4)) return false;
    if constexpr (Io::kReading) {
        command.args.resize_for_overwrite(argCount);
        io.I32s(command.args.data(), argCount);
    } else {
        for (int32_t& value : command.args) io.I32(value);
    }
    uint8_t indent = static_cast<uint8_t>(command.indent);
    io.U8(indent);
    command.indent = static_cast<int8_t>(indent);
    uint32_t textCount = static_cast<uint32_t>(command.texts.size());
    if (!io.SignedCount8(textCount) || !io.Fits(textCount, 4)) return false;
    if constexpr (Io::kReading) {
        io.Texts(command.texts, textCount);
    } else {
        for (std::string_view text : command.texts) io.Text(text);
    }
    uint8_t routeFlag = command.extras.Route() ? 1 : 0;
    io.U8(routeFlag);
    if (static_cast<int8_t>(routeFlag) >= 1) {
        if constexpr (Io::kReading) {
            if (!command.extras.Route()) command.extras.SetRoute(RouteRecord());
        }
        WalkRouteRecord(io, *command.extras.Route());  // a failed route read is not reported
    }
    return true;
}

// A command list whose count was read and checked against the bytes left. Read lists end with
// the code -1 of their last command; a damaged one keeps its declared length.
template <class Io>
bool WalkEventCommandList(Io& io, std::vector<EventCommand>& commands, uint32_t count) {
    if constexpr (Io::kReading) {
        commands.clear();
        commands.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (!WalkEventCommand(io, commands.emplace_back(kForReading))) {
                commands.resize(count);
                return false;
            }
        }
        if (!commands.empty() && !commands.back().args.empty()) commands.back().args[0] = -1;
    } else {
        for (EventCommand& command : commands) {
            if (!WalkEventCommand(io, command)) return false;
        }
    }
    return true;
}

// Argument i of a command, 0 when the command has fewer.
inline int32_t CommandArg(const EventCommand& command, size_t i) {
    return i < command.args.size() ? command.args[i] : 0;
}
