#include "data/command_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_conversion.h"
#include "data/data_file_io.h"
#include "data/data_file_reader.h"
#include "data/event_command.h"
#include "tools/gamedata/byte_writer.h"
#include "tests/support/reader_bytes.h"

namespace {

std::vector<std::string> Listed(const CommandTexts& texts) {
    std::vector<std::string> listed;
    for (std::string_view text : texts) listed.emplace_back(text);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], listed[i]) << "index " << i;
    return listed;
}

using Texts = std::vector<std::string>;

// Message commands with the texts `textsOf` gives each, and their list's bytes as `form` stores them.
struct WrittenList {
    std::vector<EventCommand> commands;
    std::vector<uint8_t> bytes;
};

WrittenList WriteMessages(const FileForm& form, size_t count, const std::function<Texts(size_t)>& textsOf) {
    WrittenList list{std::vector<EventCommand>(count), {}};
    for (size_t i = 0; i < count; ++i) {
        list.commands[i].args = {101};
        list.commands[i].texts = textsOf(i);
    }
    ByteWriter out(form);
    WriteIo io{out};
    EXPECT_TRUE(WalkEventCommandList(io, list.commands, static_cast<uint32_t>(count)));
    list.bytes = out.bytes;
    return list;
}

FileForm CodePageForm() {
    FileForm form;
    form.utf8 = false;
    return form;
}

}  // namespace

TEST(CommandTexts, EditsKeepEveryTextAndTouchNoCopy) {
    const std::string zeroInside("a\0b", 3);
    CommandTexts texts = Texts{"one", "", zeroInside};
    EXPECT_EQ(Listed(texts), (Texts{"one", "", zeroInside}));

    CommandTexts copy = texts;
    copy.Set(0, "changed");
    copy.push_back(copy[2]);  // a text of the list itself
    copy.insert(0, "first");
    EXPECT_EQ(Listed(copy), (Texts{"first", "changed", "", zeroInside, zeroInside}));
    EXPECT_EQ(Listed(texts), (Texts{"one", "", zeroInside}));

    copy.resize(2);
    EXPECT_EQ(Listed(copy), (Texts{"first", "changed"}));
    copy.resize(4);
    EXPECT_EQ(Listed(copy), (Texts{"first", "changed", "", ""}));
    const CommandTexts& same = copy;
    copy = same;  // assigned to itself
    EXPECT_EQ(copy.size(), 4U);
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.begin(), copy.end());
    EXPECT_EQ(texts, (CommandTexts{"one", "", zeroInside}));
    EXPECT_NE(texts, (CommandTexts{"one", "", "a"}));
}

// Many commands share blocks: each keeps its texts whatever happens to the others, the writer
// or the reader's later lists.
TEST(CommandTexts, SharedBlocksOutliveTheWriterAndTheOtherCommands) {
    const std::string longText(20000, 'x');  // larger than a quarter of a shared block
    auto writer = std::make_unique<CommandTextWriter>();
    std::vector<CommandTexts> stored(3000);
    for (size_t i = 0; i < stored.size(); ++i) {
        const std::string own = "text " + std::to_string(i);
        const std::string_view pieces[] = {own, i % 1000 == 7 ? std::string_view(longText) : "tail"};
        writer->Store(stored[i], pieces, 2);
    }
    writer.reset();
    std::vector<CommandTexts> kept;
    for (size_t i = 0; i < stored.size(); i += 2) kept.push_back(stored[i]);
    stored.clear();
    for (size_t k = 0; k < kept.size(); ++k) {
        const size_t i = 2 * k;
        ASSERT_EQ(kept[k].size(), 2U);
        EXPECT_EQ(kept[k][0], "text " + std::to_string(i));
        EXPECT_EQ(kept[k][1], i % 1000 == 7 ? std::string_view(longText) : "tail");
        EXPECT_EQ(kept[k][1].data()[kept[k][1].size()], '\0');
    }
}

// Texts made in place: a command whose texts do not all fit in the block being filled takes
// those made so far to the next block; a command given up leaves nothing behind.
TEST(CommandTexts, TextsMadeInPlaceStayWholeAcrossBlocks) {
    CommandTextWriter writer;
    std::vector<CommandTexts> made(2000);
    auto text = [](size_t c, size_t t) {
        return std::to_string(c) + "/" + std::to_string(t) + std::string(50 + c % 7, 'm');
    };
    for (size_t c = 0; c < made.size(); ++c) {
        for (size_t t = 0; t < 4; ++t) {
            const std::string wanted = text(c, t);
            char* room = writer.Room(3 * wanted.size());
            ASSERT_NE(room, nullptr);
            std::memcpy(room, wanted.data(), wanted.size());
            writer.Made(wanted.size());
        }
        if (c % 10 == 3) {
            writer.Restart();  // given up: the next command starts where this one did
            continue;
        }
        writer.End(made[c]);
    }
    EXPECT_EQ(writer.Room(9 * 1024), nullptr);  // better stored in a block of its own
    writer.Restart();
    for (size_t c = 0; c < made.size(); ++c) {
        if (c % 10 == 3) {
            EXPECT_TRUE(made[c].empty());
            continue;
        }
        EXPECT_EQ(Listed(made[c]), (Texts{text(c, 0), text(c, 1), text(c, 2), text(c, 3)})) << "command " << c;
    }
}

// The reader gives a list's commands their texts as written, converted from the code page; a
// list cut short keeps the texts read before the cut.
TEST(CommandTexts, ReadListsMatchTheirWrittenTexts) {
    const WrittenList list = WriteMessages(CodePageForm(), 200, [](size_t i) {
        return Texts{"村の" + std::to_string(i), std::string(i, 'a'), ""};
    });
    const std::vector<EventCommand>& written = list.commands;
    PutInReader(list.bytes, 0);
    DataFileIo in{g_DataFileReader};
    std::vector<EventCommand> read;
    ASSERT_TRUE(WalkEventCommandList(in, read, static_cast<uint32_t>(written.size())));
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].texts, written[i].texts) << "command " << i;
    EXPECT_EQ(read[5].Text(0), "村の5");
    EXPECT_EQ(read[5].Text(3), "");

    g_DataFileReader.buffer.resize(g_DataFileReader.buffer.size() - 3);  // into the last command's last text
    g_DataFileReader.cursor = 0;
    WalkEventCommandList(in, read, static_cast<uint32_t>(written.size()));
    EXPECT_TRUE(g_DataFileReader.overrun);
    EXPECT_EQ(read[198].texts, written[198].texts);
    g_DataFileReader.Release();
}

// Whichever way the reader takes (in place, or apart for long texts and those the fast decoder
// leaves to the general one), each text is what the converter makes of its stored bytes.
TEST(CommandTexts, ReadTextsAreWhatTheConverterMakesOfTheirBytes) {
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    // A stored text ends at its first zero byte, wherever it falls in the bytes the reader copies
    // at once.
    const std::string zeroAfter15 = std::string(15, 'x') + '\0' + "hidden";
    const std::string zeroAfter16 = std::string(16, 'y') + '\0' + "z";
    const std::string zeroAfter40 = std::string(40, 'w') + '\0' + std::string(30, 'v');
    const Texts stored = {"\x91\xba\x82\xcc",
                          "",
                          "plain",
                          everyByte,
                          std::string(12000, '\x82') + "\xa0",
                          "\x82",
                          "\xff\xfe\xfd",
                          zeroAfter15,
                          zeroAfter16,
                          zeroAfter40,
                          std::string("\0tail", 5)};
    // A UTF-8 form stores the bytes as they are.
    const WrittenList list = WriteMessages(FileForm{}, stored.size(), [&stored](size_t i) {
        return Texts{stored[i], stored[(i + 1) % stored.size()]};
    });
    for (int utf8 : {0, 1}) {
        SCOPED_TRACE(utf8 ? "UTF-8 file" : "code-page file");
        PutInReader(list.bytes, utf8);
        DataFileIo in{g_DataFileReader};
        std::vector<EventCommand> read;
        ASSERT_TRUE(WalkEventCommandList(in, read, static_cast<uint32_t>(stored.size())));
        EXPECT_FALSE(g_DataFileReader.overrun);
        for (size_t i = 0; i < read.size(); ++i) {
            for (size_t t = 0; t < 2; ++t) {
                const std::string& written = stored[(i + t) % stored.size()];
                const std::string bytes = written.substr(0, written.find('\0'));
                EXPECT_EQ(read[i].Text(t), utf8 ? bytes : GameTextToUtf8(bytes)) << "command " << i << " text " << t;
            }
        }
    }
    g_DataFileReader.Release();
}

// A stored text whose bytes hold no zero ends at its stored count, not at a zero that follows it.
TEST(CommandTexts, ATextWithoutItsZeroEndsAtItsCount) {
    const std::vector<uint8_t> command = {1, 101, 0, 0, 0,  // one argument: the message code
                                          0,                // indent
                                          2,                // two texts
                                          3, 0,   0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 'd', 0, 0};  // no route
    std::vector<uint8_t> bytes = command;
    bytes.insert(bytes.end(), 32, 0);  // the next records: room for the reader to copy texts whole
    PutInReader(bytes, 0);
    DataFileIo in{g_DataFileReader};
    std::vector<EventCommand> read;
    ASSERT_TRUE(WalkEventCommandList(in, read, 1));
    EXPECT_EQ(g_DataFileReader.cursor, static_cast<int32_t>(command.size()));
    EXPECT_EQ(read[0].Text(0), "abc");
    EXPECT_EQ(read[0].Text(1), "d");
    g_DataFileReader.Release();
}

// The reader copies a text with some bytes past it: an empty text read near the end of the file
// must reach no byte beyond the file, however few follow it.
TEST(CommandTexts, AnEmptyTextNearTheFilesEndReadsNothingPastIt) {
    for (size_t following = 0; following <= 20; ++following) {
        SCOPED_TRACE(testing::Message() << following << " bytes after the text");
        std::vector<uint8_t> bytes = {1, 101, 0, 0, 0, 0, 1, 0, 0, 0, 0};  // one empty text
        bytes.push_back(0);                                                // no route
        bytes.insert(bytes.end(), following, 0);
        PutInReader(bytes, 0);  // exactly as large as the file
        DataFileIo in{g_DataFileReader};
        std::vector<EventCommand> read;
        ASSERT_TRUE(WalkEventCommandList(in, read, 1));
        EXPECT_EQ(read[0].texts.size(), 1u);
        EXPECT_EQ(read[0].Text(0), "");
    }
    g_DataFileReader.Release();
}

// Texts read from a file in the game's code page are converted when first read, by whichever
// command reads them: copies made before keep converting right, and a text read once stays where
// it was given while the others convert.
TEST(CommandTexts, TextsKeptInTheCodePageConvertForEachHolder) {
    const WrittenList list = WriteMessages(CodePageForm(), 50, [](size_t i) {
        return Texts{"村の" + std::to_string(i), "宿屋"};
    });
    const std::vector<EventCommand>& written = list.commands;
    PutInReader(list.bytes, 0);
    DataFileIo in{g_DataFileReader};
    auto read = std::make_unique<std::vector<EventCommand>>();
    ASSERT_TRUE(WalkEventCommandList(in, *read, static_cast<uint32_t>(written.size())));
    g_DataFileReader.Release();

    const std::vector<EventCommand> copies = *read;
    EXPECT_EQ((*read)[7].Text(0), "村の7");
    const std::string_view kept = copies[3].Text(1);
    read.reset();
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].texts, written[i].texts) << "command " << i;
        EXPECT_EQ(copies[i].Text(0), "村の" + std::to_string(i));
    }
    EXPECT_EQ(kept, "宿屋");
}
