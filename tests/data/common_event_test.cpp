/*
 * Checks how common events are written, loaded, appended, indexed by name and tested against their
 * start condition. The fixture points the global data folder at a temporary one, so its Load
 * helper can write bytes there and give the loader the matching relative path. Many cases build
 * bytes with the writer and compare what comes back; one spells out a file by hand. The loader
 * answers 1 for a file it took, 0 for a refused one and kLoadFatal for a wrong check sum. Messages
 * gather in shared state, so cases drain them with TakeLoadMessages before the step they watch.
 */
#include "data/common_event.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/game_folder_scope.h"
#include "tests/support/load_messages.h"
#include "tests/support/temp_folder.h"

namespace {

class CommonEventTest : public ::testing::Test {
protected:
    // These globals outlive the fixture, so the folder and the language are saved here and put
    // back in TearDown.
    void SetUp() override {
        savedFolder = g_DataFolderName;
        g_DataFolderName = folder.path().string() + "/";
        g_DataState.commonEvents = MakeCommonEventList();
        savedLanguage = g_UiLanguage;
        // The cases compare the Japanese wording of the messages, which needs language 0.
        g_UiLanguage = 0;
    }
    void TearDown() override {
        g_UiLanguage = savedLanguage;
        g_DataFolderName = savedFolder;
        g_DataState.commonEvents = MakeCommonEventList();
        // The name index holds positions in a list that was just replaced, so it must go with it.
        g_DataState.commonEventNameIndex.clear();
    }
    int32_t Load(const std::vector<uint8_t>& bytes, std::vector<CommonEvent>& list) {
        // EXPECT rather than ASSERT, because a fatal assertion may only stand in a function that
        // returns void.
        EXPECT_TRUE(WriteBytesToFile(folder.file("BasicData/CommonEvent.dat"), bytes));
        return LoadCommonEventFile(list, "BasicData/CommonEvent.dat");
    }
    TempFolder folder;
    std::string savedFolder;
    int savedLanguage = 1;
};

FileForm ScrambledEventFile() {
    FileForm form;
    form.utf8 = false;
    form.scrambled = true;
    // One seed other than zero is enough to turn on scrambling and the sum check; three zeros
    // would leave the body as it stands.
    form.seeds = {0, 0, 77};
    return form;
}

// Sets fields in all five sections, several to sizes or values a fresh event does not have, so a
// section that was not read shows up: 12 texts against 11, 6 numbers against 5, slot 12 against
// -1.
CommonEvent FullEvent() {
    CommonEvent event;
    event.index = 7;
    event.name = "回復の泉";
    event.trigger = 0x63;
    event.conditionVariable = 2000005;
    event.conditionValue = 6;
    event.extraByte1 = 1;
    event.extraByte2 = 2;
    event.commands = {MakeCommand({101}, {"体力が回復した"}), MakeCommand({121, 2000000, 1})};
    event.section1Bytes = {4, 5};
    event.section1Text = "memo";
    event.section2Texts = std::vector<std::string>(12, "t");
    event.section2Bytes = {1, 2, 3};
    // The empty middle list checks that a count of zero keeps its place, so that "c" is still
    // found at position 2.
    event.section2TextLists = {{"a", "b"}, {}, {"c"}};
    event.section2NumberLists = {{1, 2, 3}};
    event.section2Numbers = {9, 8, 7, 6, 5, 4};
    event.section3Number = 33;
    event.section3Texts[99] = "last";
    event.section4Text = "four";
    event.section5Text = "five";
    event.returnValueSlot = 12;
    return event;
}

}  // namespace

// The hand-made bytes keep writer and loader from being checked only against each other. Integers
// stand low byte first: 0x80, 0x84, 0x1E, 0 is 0x001E8480, or 2000000. The body sums to 977, which
// is 209 modulo 256, yet the check byte at position 2 is 0: with all seeds zero the sum is not
// compared.
TEST_F(CommonEventTest, HandWrittenFileMatchesTheWriterAndLoads) {
    // clang-format off
    const std::vector<uint8_t> hand = {
        0, 'Z', 0, 0, 'A', 'N', 'U', 'T', 'C', 0,  // plain, UTF-8
        0x90, 1, 0, 0, 0,                          // version, one event
        0x8E, 3, 0, 0, 0, 0x23,                    // lead, stored index 3, parallel if equal
        0x80, 0x84, 0x1E, 0, 5, 0, 0, 0,           // variable 2000000 = 5
        1, 2, 2, 0, 0, 0, 'A', 0,                  // two bytes, name "A"
        1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,        // one command: code 0, no texts, no route
        0, 0, 0, 0,                                // no bytes, hence no text
        0x8E,                                      // end after section 1
        0x8F};                                     // trailer
    // clang-format on
    CommonEvent event;
    event.index = 3;
    event.name = "A";
    event.trigger = 0x23;
    event.conditionValue = 5;
    event.extraByte1 = 1;
    event.extraByte2 = 2;
    // The writer adds the closing command itself, so an empty list is stored as a count of 1 and
    // one command of code 0. The loader gives that command back with -1 as its first argument.
    event.commands.clear();
    event.section1Bytes.clear();
    // After the form come the number of sections, the version byte and the trailer byte.
    EXPECT_EQ(CommonEventFileBytes({event}, FileForm(), 1, 0x90, 0x8F), hand);

    std::vector<CommonEvent> list = MakeCommonEventList();
    ASSERT_EQ(Load(hand, list), 1);
    ASSERT_EQ(list.size(), 1u);
    // The stored index 3 is dropped: an event is numbered by its position in the list.
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[0].name, "A");
    EXPECT_EQ(list[0].conditionVariable, 2000000);
    ASSERT_EQ(list[0].commands.size(), 1u);
    EXPECT_EQ(list[0].commands[0].args[0], -1);
    // Sections 2 to 5 keep their defaults.
    EXPECT_EQ(list[0].section2Texts.size(), 11u);
    EXPECT_EQ(list[0].section2Numbers, std::vector<int32_t>(5, 0));
    EXPECT_EQ(list[0].returnValueSlot, -1);
}

TEST_F(CommonEventTest, RoundTripOfAllSections) {
    // The first form stores UTF-8 texts. The second converts them and scrambles the body, so the
    // Japanese names must survive both steps in both directions.
    for (const FileForm& form : {FileForm(), ScrambledEventFile()}) {
        SCOPED_TRACE(form.scrambled ? "scrambled" : "plain");
        CommonEvent second = FullEvent();
        second.index = 3;
        second.name = "二つめ";
        std::vector<CommonEvent> list = MakeCommonEventList();
        ASSERT_EQ(Load(CommonEventFileBytes({FullEvent(), second}, form), list), 1);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].index, 1);
        const CommonEvent& e = list[0];
        EXPECT_EQ(e.index, 0);
        EXPECT_EQ(e.name, "回復の泉");
        EXPECT_EQ(e.trigger, 0x63);
        EXPECT_EQ(e.conditionVariable, 2000005);
        // Two commands were given; the third is the closing one the writer added.
        ASSERT_EQ(e.commands.size(), 3u);
        EXPECT_EQ(e.commands[0].texts[0], "体力が回復した");
        EXPECT_EQ(e.commands[1].args, (std::vector<int32_t>{121, 2000000, 1}));
        EXPECT_EQ(e.commands[2].args[0], -1);
        EXPECT_EQ(e.section1Bytes, (std::vector<uint8_t>{4, 5}));
        EXPECT_EQ(e.section1Text, "memo");
        EXPECT_EQ(e.section2Texts, std::vector<std::string>(12, "t"));
        EXPECT_EQ(e.section2Bytes, (std::vector<uint8_t>{1, 2, 3}));
        // Lists only grow: ten default lists stay behind the three stored ones.
        ASSERT_EQ(e.section2TextLists.size(), 10u);
        EXPECT_EQ(e.section2TextLists[0], (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(e.section2TextLists[2], (std::vector<std::string>{"c"}));
        EXPECT_EQ(e.section2NumberLists.size(), 10u);
        EXPECT_EQ(e.section2NumberLists[0], (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(e.section2Numbers, (std::vector<int32_t>{9, 8, 7, 6, 5, 4}));
        EXPECT_EQ(e.section3Number, 33);
        EXPECT_EQ(e.section3Texts[99], "last");
        EXPECT_EQ(e.section4Text, "four");
        EXPECT_EQ(e.section5Text, "five");
        EXPECT_EQ(e.returnValueSlot, 12);
        EXPECT_EQ(list[1].name, "二つめ");
    }
}

// Stores records that stop after 1 to 5 sections. The slot belongs to section 5, so it reads 12
// only for 5, while section4Text appears from 4 on. The second event reads right only if the first
// one ended at the correct byte.
TEST_F(CommonEventTest, EachStoredSectionCountEndsTheRecord) {
    for (int sections = 1; sections <= 5; ++sections) {
        SCOPED_TRACE(sections);
        std::vector<CommonEvent> list = MakeCommonEventList();
        TakeLoadMessages();
        ASSERT_EQ(Load(CommonEventFileBytes({FullEvent(), FullEvent()}, FileForm(), sections), list), 1);
        EXPECT_EQ(TakeLoadMessages(), "");  // no version message
        EXPECT_EQ(list[1].name, "回復の泉");
        EXPECT_EQ(list[1].returnValueSlot, sections == 5 ? 12 : -1);
        EXPECT_EQ(list[1].section4Text, sections >= 4 ? "four" : "");
    }
}

TEST_F(CommonEventTest, UnexpectedClosingByteShowsTheVersionMessageOnce) {
    // Section 3's closing byte becomes 0x93: the record ends there, the next event reads.
    ByteWriter out;
    out.U8(0x90);
    out.I32(2);
    WriteCommonEventRecord(out, FullEvent(), 3);
    // A record ends with the closing byte of its last section, so back() is that byte and the
    // contents before it stay valid.
    out.bytes.back() = 0x93;
    CommonEvent second;
    second.name = "next";
    WriteCommonEventRecord(out, second, 1);
    out.U8(0x90);
    std::vector<CommonEvent> list = MakeCommonEventList();
    TakeLoadMessages();
    ASSERT_EQ(Load(FinishDataFile(kCommonEventFileKind, FileForm(), out.bytes), list), 1);
    std::string shown = TakeLoadMessages();
    const std::string message = "データのバージョンが違う可能性があります";
    size_t first = shown.find(message);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(shown.find(message, first + 1), std::string::npos);
    EXPECT_EQ(list[0].section3Texts[99], "last");
    EXPECT_EQ(list[1].name, "next");
}

TEST_F(CommonEventTest, RefusedFiles) {
    std::vector<CommonEvent> list = MakeCommonEventList();
    TakeLoadMessages();
    EXPECT_EQ(LoadCommonEventFile(list, "BasicData/none.dat"), 0);
    EXPECT_NE(TakeLoadMessages().find("コモンイベントデータの読み込みに失敗しました"), std::string::npos);

    // No messages for a bad version or trailer byte.
    TakeLoadMessages();
    EXPECT_EQ(Load(CommonEventFileBytes({FullEvent()}, FileForm(), 5, 0x91), list), 0);
    EXPECT_EQ(Load(CommonEventFileBytes({FullEvent()}, FileForm(), 5, 0x90, 0x91), list), 0);
    EXPECT_EQ(TakeLoadMessages(), "");

    // A record without commands is unreadable: F2, and the file keeps its name.
    ByteWriter out;
    out.U8(0x90);
    out.I32(1);
    WriteCommonEventRecord(out, CommonEvent(), 1);
    std::vector<uint8_t> body = out.bytes;
    // The terms are version and event count (5), lead byte (1), index (4), trigger (1), condition
    // variable and value (8), extra bytes (2) and the empty name's count and zero (5). They add up
    // to 26, the low byte of the command count. FinishDataFile runs after the change, so the check
    // sum fits and the count alone gets the file refused.
    body[5 + 1 + 4 + 1 + 8 + 2 + 5] = 0;  // the command count (after the empty name)
    TakeLoadMessages();
    EXPECT_EQ(Load(FinishDataFile(kCommonEventFileKind, ScrambledEventFile(), body), list), 0);
    std::string shown = TakeLoadMessages();
    EXPECT_NE(shown.find("が破損しています"), std::string::npos) << shown;
    EXPECT_TRUE(std::filesystem::exists(folder.file("BasicData/CommonEvent.dat")));
}

// The plain form has zero seeds, so no sum check stops the damaged bytes before the records are
// parsed.
TEST_F(CommonEventTest, DamagedFilesFailCleanly) {
    const std::vector<uint8_t> good = CommonEventFileBytes({FullEvent(), FullEvent()}, FileForm());
    std::vector<CommonEvent> list;
    TakeLoadMessages();
    for (size_t length = 0; length < good.size(); length += 7) {
        list = MakeCommonEventList();
        EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + length), list), 0) << length;
    }
    // Starts at 10, behind the header. A flip may hit a text character and still load, so the
    // result is left open and only the return from Load counts.
    for (size_t at = 10; at < good.size(); at += 3) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x6C;
        list = MakeCommonEventList();
        Load(flipped, list);
    }
    std::vector<uint8_t> huge = good;
    // Byte 10 is the version and 11 to 14 are the count, low byte first, which becomes 0x7FFFFFFF,
    // or 2147483647 events.
    huge[11] = 0xFF, huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0x7F;  // event count
    EXPECT_EQ(Load(huge, list), 0);
    TakeLoadMessages();
    std::vector<uint8_t> longer = good;
    longer.insert(longer.end(), 50, 0x33);
    EXPECT_EQ(Load(longer, list), 1);
}

// The body stays whole and only the stored sum changes, so the mismatch alone decides. A file
// refused with 0 keeps its name, but this one ends up under a .broken name.
TEST_F(CommonEventTest, BrokenSumIsFatal) {
    GameFolderScope gameFolder(folder.path());
    std::vector<uint8_t> bytes = CommonEventFileBytes({FullEvent()}, ScrambledEventFile());
    bytes[2] ^= 0x10;  // the stored check byte
    ASSERT_TRUE(WriteBytesToFile(folder.file("BasicData/CommonEvent.dat"), bytes));
    std::vector<CommonEvent> list;
    TakeLoadMessages();
    EXPECT_EQ(LoadCommonEventFile(list, "BasicData/CommonEvent.dat"), kLoadFatal);
    EXPECT_NE(TakeLoadMessages().find("CommonEvent.dat"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.file("BasicData/CommonEvent.dat.broken")));
}

// The list shrinks from 4 entries to the 2 stored, which are read over what they held. With one
// section stored, nothing touches section4Text; a caller that wants defaults has to start from a
// fresh list.
TEST_F(CommonEventTest, ReloadReadsOverTheListInPlace) {
    std::vector<CommonEvent> list(4);
    list[1].section4Text = "from before";
    ASSERT_EQ(Load(CommonEventFileBytes({FullEvent(), FullEvent()}, FileForm(), 1), list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].section4Text, "from before");
}

// Positions 2 and 5 share a name and the index keeps 5. Events without a name get no entry.
TEST_F(CommonEventTest, NameIndexTakesTheLaterOfTwoNames) {
    g_DataState.commonEvents = std::vector<CommonEvent>(6);
    g_DataState.commonEvents[2].name = "A";
    g_DataState.commonEvents[5].name = "A";
    g_DataState.commonEvents[3].name = "B";
    RebuildCommonEventNameIndex();
    EXPECT_EQ(g_DataState.commonEventNameIndex.at("A"), 5);
    EXPECT_EQ(g_DataState.commonEventNameIndex.at("B"), 3);
    EXPECT_EQ(g_DataState.commonEventNameIndex.count(""), 0u);
}

// The second argument is the position of the first appended event: two events from 3 on give 5
// entries, all numbered by position. The result is the count of events read, or -1 for a missing
// file or a wrong first byte. The path is a full one, not relative to the data folder.
TEST_F(CommonEventTest, AppendedFiles) {
    CommonEvent event = FullEvent();
    event.name = "追加";
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8);
        g_DataState.commonEvents = MakeCommonEventList();
        ASSERT_TRUE(WriteBytesToFile(folder.file("extra.common"), AppendedCommonEventBytes({event, event}, utf8)));
        EXPECT_EQ(LoadAppendedCommonEvents(folder.file("extra.common"), 3), 2);
        ASSERT_EQ(g_DataState.commonEvents.size(), 5u);
        EXPECT_EQ(g_DataState.commonEvents[4].name, "追加");
        EXPECT_EQ(g_DataState.commonEvents[4].index, 4);
        EXPECT_EQ(g_DataState.commonEvents[2].index, 2);
    }
    EXPECT_EQ(LoadAppendedCommonEvents(folder.file("missing.common"), 1), -1);
    std::vector<uint8_t> wrong = AppendedCommonEventBytes({event}, true);
    wrong[0] ^= 2;
    ASSERT_TRUE(WriteBytesToFile(folder.file("wrong.common"), wrong));
    EXPECT_EQ(LoadAppendedCommonEvents(folder.file("wrong.common"), 1), -1);
    std::vector<uint8_t> cut = AppendedCommonEventBytes({event}, true);
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(WriteBytesToFile(folder.file("cut.common"), cut));
    EXPECT_EQ(LoadAppendedCommonEvents(folder.file("cut.common"), 1), 1);  // partly read, no crash
}

// The rows vary the high digit of the trigger, which picks the comparison. For 0x62 all bits of
// the second value must be set in the first: 14 (1110) contains 6 (0110), but 12 (1100) shares
// only one bit with it and fails. The digits 7 and 15 do not hold even for equal values.
TEST(CommonCondition, OperatorTable) {
    struct Case {
        uint8_t trigger;
        int32_t v, c;
        bool holds;
    };
    for (const Case& k :
         {Case{0x02, 5, 4, true}, Case{0x12, 4, 4, true}, Case{0x22, 4, 5, false}, Case{0x32, 4, 4, true},
          Case{0x42, 4, 4, false}, Case{0x52, 1, 2, true}, Case{0x62, 14, 6, true}, Case{0x62, 12, 6, false},
          Case{0x72, 1, 1, false}, Case{0xF2, 1, 1, false}}) {
        SCOPED_TRACE(k.trigger);
        EXPECT_EQ(CommonConditionHolds(k.trigger, k.v, k.c), k.holds);
    }
}
