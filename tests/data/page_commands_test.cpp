#include "data/page_commands.h"

#include <gtest/gtest.h>

#include "data/data_file_io.h"
#include "data/data_file_reader.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/reader_bytes.h"

namespace {

// A list with every part a command can have: many arguments, no texts, several texts (empty,
// longer than a copy step), a negative indent, a route with moves and a move text.
std::vector<uint8_t> SampleListBytes() {
    std::vector<EventCommand> list = {
        MakeCommand({101}, {"こんにちは"}),
        MakeCommand({150, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, -1),
        MakeCommand({102, 0}, {"", "a text longer than one sixteen-byte step", "b"}, 2),
        MakeCommand({201, 0}),
        MakeCommand({0}),
    };
    RouteRecord route;
    route.moves.resize(2);
    route.moves[0].code = 2;
    route.moves[0].args = {1, 2};
    route.moves[1].code = 40;
    route.moves[1].text = "se.ogg";
    list[3].extras.SetRoute(route);
    ByteWriter out;
    WriteIo io{out};
    WalkEventCommandList(io, list, static_cast<uint32_t>(list.size()));
    return out.bytes;
}
constexpr uint32_t kSampleCount = 5;

// Whether the walk ended clean (read and nothing overran) and where its cursor stopped.
struct Walked {
    bool clean;
    int32_t cursor;
};

Walked ReadList(const std::vector<uint8_t>& bytes, uint32_t count) {
    PutInReader(bytes, 0);
    std::vector<EventCommand> list;
    DataFileIo io{g_DataFileReader};
    const bool read = WalkEventCommandList(io, list, count);
    return {read && !g_DataFileReader.overrun, g_DataFileReader.cursor};
}

Walked SkipList(const std::vector<uint8_t>& bytes, uint32_t count) {
    PutInReader(bytes, 0);
    const bool read = SkipEventCommandList(g_DataFileReader, count);
    return {read && !g_DataFileReader.overrun, g_DataFileReader.cursor};
}

void ExpectSameWalk(const std::vector<uint8_t>& bytes, uint32_t count) {
    const Walked read = ReadList(bytes, count);
    const Walked skipped = SkipList(bytes, count);
    EXPECT_EQ(read.clean, skipped.clean);
    if (read.clean && skipped.clean) {
        EXPECT_EQ(read.cursor, skipped.cursor);
    }
}

}  // namespace

// A page's list is checked at load by passing over it and read later: the two walks must agree
// on every list, or a page would read from the wrong place or a damaged map be entered.
TEST(PageCommands, CheckingAListAgreesWithReadingIt) {
    const std::vector<uint8_t> good = SampleListBytes();
    const Walked whole = SkipList(good, kSampleCount);
    EXPECT_TRUE(whole.clean);
    EXPECT_EQ(whole.cursor, static_cast<int32_t>(good.size()));
    ExpectSameWalk(good, kSampleCount);
    ExpectSameWalk(good, kSampleCount + 1);  // a count larger than the list
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        ExpectSameWalk(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)), kSampleCount);
    }
    for (size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        for (uint8_t change : {0xA5, 0x7F, 0x80}) {
            std::vector<uint8_t> bytes = good;
            bytes[at] ^= change;
            ExpectSameWalk(bytes, kSampleCount);
        }
    }
    g_DataFileReader.Release();
}

TEST(PageCommands, AStoredListIsReadWhenFirstUsedAndSharedByCopies) {
    auto file = std::make_shared<KeptFileBytes>();
    file->bytes = {7, 7, 7};  // bytes before the list
    const std::vector<uint8_t> list = SampleListBytes();
    file->bytes.insert(file->bytes.end(), list.begin(), list.end());
    file->textIsUtf8 = 1;
    PageCommands page(file, 3, kSampleCount);
    const PageCommands copy = page;
    EXPECT_EQ(page.size(), kSampleCount);
    EXPECT_TRUE(page.Unread()) << "its size is known without reading it";

    // The reader is in the middle of a file of its own: it is there again after.
    PutInReader({1, 2, 3, 4, 5, 6}, 0);
    g_DataFileReader.cursor = 4;
    EXPECT_EQ(copy[0].texts[0], "こんにちは");
    EXPECT_EQ(g_DataFileReader.buffer, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g_DataFileReader.cursor, 4);
    EXPECT_EQ(g_DataFileReader.textIsUtf8, 0);
    EXPECT_FALSE(g_DataFileReader.overrun);
    g_DataFileReader.Release();

    EXPECT_FALSE(page.Unread()) << "read once for every copy";
    const std::vector<EventCommand>& read = page;
    ASSERT_EQ(read.size(), kSampleCount);
    EXPECT_EQ(read[1].args.size(), 10u);
    EXPECT_EQ(read[1].indent, -1);
    EXPECT_EQ(read[2].Text(1), "a text longer than one sixteen-byte step");
    ASSERT_NE(read[3].extras.Route(), nullptr);
    EXPECT_EQ(read[3].extras.Route()->moves[1].text, "se.ogg");
    EXPECT_EQ(read.back().args[0], -1) << "a read list ends with the closing code";

    // A change goes to the copy changed only.
    PageCommands changed = page;
    changed.Edit()[0].indent = 3;
    changed.push_back(MakeCommand({0}));
    EXPECT_EQ(page[0].indent, 0);
    EXPECT_EQ(page.size(), kSampleCount);
    EXPECT_EQ(changed.size(), kSampleCount + 1);
}

TEST(PageCommands, NewAndEmptyPages) {
    EXPECT_EQ(PageCommands().size(), 1u) << "a new page has one empty command";
    const PageCommands none(kForReading);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.List().empty());
    PageCommands built = {MakeCommand({101}, {"a"})};
    built.push_back(MakeCommand({0}));
    EXPECT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0].Text(0), "a");
}
