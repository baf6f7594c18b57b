/*
 * Checks that event commands, with their texts and optional route, read from and write to the
 * exact bytes of a hand-made example, and that damaged bytes are noticed. PutInReader loads bytes
 * into the shared g_DataFileReader, and Read then takes them from its cursor. Damage shows in the
 * reader's overrun flag or in a false result, so the tests look there and not for exceptions.
 * Written goes the other way and walks a command with a writer.
 */
#include "data/event_command.h"

#include <gtest/gtest.h>

#include "data/data_file_io.h"
#include "data/data_file_reader.h"
#include "tools/gamedata/byte_writer.h"
#include "tests/support/reader_bytes.h"

namespace {

std::vector<uint8_t> Written(EventCommand command) {
    ByteWriter out;
    WriteIo io{out};
    WalkEventCommand(io, command);
    return out.bytes;
}

// Argument values and the move count take four bytes, low byte first, while the argument and text
// counts take one. Text lengths include the closing zero: "hi" is 3. The route's first setting
// stands fourth in the file, so 11, 12, 13, 10 reads back as 10, 11, 12, 13.
const std::vector<uint8_t> kHandCommand = {2,  101, 0,  0,  0,  5,   0,   0,   0,  // two arguments: code 101 and 5
                                           1,                                      // indent
                                           1,  3,   0,  0,  0,  'h', 'i', 0,       // one text
                                           1,                                      // a route follows
                                           11, 12,  13, 10, 14, 15,                // settings s1, s2, s3, s0, s4, s5
                                           1,  0,   0,  0,                         // one move
                                           3,  1,   7,  0,  0,  0,   3,   'a', 'b', 0};

}  // namespace

TEST(EventCommand, HandBytesReadAndWriteAlike) {
    PutInReader(kHandCommand, 1);
    EventCommand command;
    command.Read();
    EXPECT_FALSE(g_DataFileReader.overrun);
    // The cursor at the end shows that no byte was left over, which overrun alone would not tell.
    EXPECT_EQ(g_DataFileReader.cursor, static_cast<int32_t>(kHandCommand.size()));
    EXPECT_EQ(command.args, (std::vector<int32_t>{101, 5}));
    EXPECT_EQ(command.indent, 1);
    EXPECT_EQ(command.texts, (std::vector<std::string>{"hi"}));
    ASSERT_NE(command.extras.Route(), nullptr);
    const RouteRecord& route = *command.extras.Route();
    EXPECT_EQ(route.settings, (std::array<uint8_t, 6>{10, 11, 12, 13, 14, 15}));
    ASSERT_EQ(route.moves.size(), 1u);
    EXPECT_EQ(route.moves[0].code, 3);
    EXPECT_EQ(route.moves[0].args, (std::vector<int32_t>{7}));
    EXPECT_EQ(route.moves[0].text, "ab");
    EXPECT_EQ(Written(command), kHandCommand);
}

TEST(EventCommand, NewRecordsHaveTheirDefaults) {
    EventCommand command;
    EXPECT_EQ(command.args, (std::vector<int32_t>{0}));
    EXPECT_EQ(command.extras.Route(), nullptr);
    RouteRecord route;
    EXPECT_EQ(route.settings, (std::array<uint8_t, 6>{0, 3, 3, 3, 3, 2}));
}

TEST(EventCommand, EdgeForms) {
    // No arguments replaces the default [0]; a route flag of 0x80 is no route.
    PutInReader({0, 0xFF, 0, 0x80}, 1);
    EventCommand command;
    // Two moves make this route differ from a new one, so the comparison below can show that it
    // was not replaced.
    RouteRecord held;
    held.moves.resize(2);
    command.extras.SetRoute(held);
    command.Read();
    EXPECT_TRUE(command.args.empty());
    EXPECT_EQ(command.indent, -1);
    ASSERT_NE(command.extras.Route(), nullptr);
    EXPECT_EQ(*command.extras.Route(), held);  // left as it was
    EXPECT_FALSE(g_DataFileReader.overrun);

    // A route flag on a command holding a route reads over it.
    PutInReader({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
    // After the flag come six settings and a four-byte move count, all zero; the two moves held
    // before must be gone.
    command.Read();
    ASSERT_NE(command.extras.Route(), nullptr);
    EXPECT_EQ(command.extras.Route()->settings, (std::array<uint8_t, 6>{}));
    EXPECT_TRUE(command.extras.Route()->moves.empty());
}

TEST(MoveCommand, TextsStayRawAndShortLengthsWork) {
    // L = 1 is the empty text; L = 0 stores nothing at all; code-page bytes are never converted.
    PutInReader({5, 0, 1, 0, 6, 0, 0, 9, 0, 3, 0x82, 0xA0, 0}, 0);
    // One object takes three reads in a row. The second has length 0 and stores no text, so its
    // empty text is what the first read left behind.
    MoveCommand move;
    EXPECT_TRUE(move.Read());
    EXPECT_EQ(move.code, 5);
    EXPECT_EQ(move.text, "");
    EXPECT_TRUE(move.Read());
    EXPECT_EQ(move.code, 6);
    EXPECT_EQ(move.text, "");
    EXPECT_TRUE(move.Read());
    EXPECT_EQ(move.text, "\x82\xA0");
}

TEST(RouteRecord, MoveCountLimit) {
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x00};  // 65537 moves
    PutInReader(bytes, 1);
    RouteRecord route;
    route.moves.resize(2);
    // The count 0x00010001 is one above the limit of 65536 and is refused before the list is
    // resized, so the two moves stay.
    EXPECT_FALSE(route.Read());
    EXPECT_EQ(route.moves.size(), 2u);

    bytes = {0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x00};  // 65536 moves of 3 bytes (no text at all)
    for (int i = 0; i < 65536; ++i) bytes.insert(bytes.end(), {static_cast<uint8_t>(i), 0, 0});
    PutInReader(bytes, 1);
    EXPECT_TRUE(route.Read());
    EXPECT_EQ(route.moves.size(), 65536u);
    EXPECT_EQ(route.moves[65535].code, 0xFF);
    EXPECT_FALSE(g_DataFileReader.overrun);
}

TEST(EventCommand, WriterCutsLongMoveTextsAndRefusesLongLists) {
    EventCommand command;
    RouteRecord route;
    MoveCommand move;
    // The length byte counts the closing zero, so at most 255 - 1 = 254 characters fit.
    move.text = std::string(300, 'q');
    route.moves.push_back(move);
    command.extras.SetRoute(route);
    PutInReader(Written(command), 1);
    EventCommand read;
    read.Read();
    ASSERT_NE(read.extras.Route(), nullptr);
    EXPECT_EQ(read.extras.Route()->moves[0].text, std::string(254, 'q'));

    ByteWriter out;
    WriteIo io{out};
    EventCommand tooMany;
    // 128 does not fit the signed count byte, whose largest value is 127; as 0x80 it would read
    // back as negative.
    tooMany.args.assign(128, 1);
    EXPECT_FALSE(WalkEventCommand(io, tooMany));
}

TEST(EventCommand, ListsEndWithMinusOneAndKeepTheirLengthWhenDamaged) {
    const std::vector<uint8_t> two = {1, 101, 0, 0, 0, 0, 0, 0,        // code 101, no texts, no route
                                      2, 121, 0, 0, 0, 9, 0, 0, 0, 2,  // code 121 and 9, indent 2
                                      0, 0};
    PutInReader(two, 1);
    std::vector<EventCommand> list(5);
    list[0].extras.SetJumpTargets({3});
    DataFileIo io{g_DataFileReader};
    EXPECT_TRUE(WalkEventCommandList(io, list, 2));
    EXPECT_FALSE(g_DataFileReader.overrun);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].args, (std::vector<int32_t>{101}));
    EXPECT_TRUE(list[0].extras.JumpTargets().empty()) << "nothing of the list before is kept";
    // The walk replaces the first argument of the last command, 121, by -1; the second one, 9,
    // stays.
    EXPECT_EQ(list[1].args, (std::vector<int32_t>{-1, 9}));
    EXPECT_EQ(list[1].indent, 2);

    // A negative argument count in the second of three commands: the list keeps three.
    std::vector<uint8_t> damaged(two.begin(), two.begin() + 8);
    // 0x80 is a count of -128. The first command is kept; the third was not reached and has the
    // default argument list.
    damaged.insert(damaged.end(), {0x80, 0, 0, 0});
    PutInReader(damaged, 1);
    EXPECT_FALSE(WalkEventCommandList(io, list, 3));
    EXPECT_TRUE(g_DataFileReader.overrun);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].args, (std::vector<int32_t>{101}));
    EXPECT_EQ(list[2].args, (std::vector<int32_t>{0}));
    g_DataFileReader.Release();
}

TEST(EventCommand, DamagedBytesStayInsideTheBuffer) {
    // Each shorter prefix breaks off before the command is complete, so overrun must be set for
    // every length.
    for (size_t length = 0; length < kHandCommand.size(); ++length) {
        SCOPED_TRACE(length);
        PutInReader(std::vector<uint8_t>(kHandCommand.begin(), kHandCommand.begin() + length), 1);
        EventCommand command;
        command.Read();
        EXPECT_TRUE(g_DataFileReader.overrun);
    }
    // Negative counts (never written) and a count larger than the file mark it unreadable.
    for (std::vector<uint8_t> bytes :
         {std::vector<uint8_t>{0x80, 0, 0}, std::vector<uint8_t>{0, 0, 0x90, 0}, std::vector<uint8_t>{100, 1, 2, 3}}) {
        // In order: -128 arguments, -112 texts, and 100 arguments that need 400 bytes where three
        // are left.
        PutInReader(bytes, 1);
        EventCommand command;
        command.Read();
        EXPECT_TRUE(g_DataFileReader.overrun);
    }
    for (size_t at = 0; at < kHandCommand.size(); ++at) {
        std::vector<uint8_t> bytes = kHandCommand;
        // 0xA5 flips the top bit among others, turning small counts such as 2 into negative ones
        // (0xA7).
        bytes[at] ^= 0xA5;
        PutInReader(bytes, 1);
        EventCommand command;
        command.Read();  // whatever it reads, it reads inside the buffer
    }
    g_DataFileReader.Release();
}
