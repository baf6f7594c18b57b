/*
 * Builds map files in memory, loads them through MapData::Load and checks the resulting settings,
 * layers, events and pages, as well as the refusals of unusable files. MapFileTest turns the
 * global paths to a temporary folder, and its Load helper stores the bytes there as Map.mps before
 * loading them by that name. One test pins the writer to bytes laid out by hand, which gives the
 * round trips a fixed base. The damage tests cut, flip and overwrite bytes of a plain file, while
 * a scrambled one is used where the sum matters.
 */
#include "data/map_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/load_messages.h"
#include "tests/support/temp_folder.h"

namespace {

// The paths and the language are globals shared by the whole test program, so SetUp saves them and
// TearDown puts them back, which also happens after a failed ASSERT. Each test gets a new fixture
// object and with it its own TempFolder.
class MapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDataPath = g_DataPath;
        savedGameFolder = g_ExeFolder;
        // The folder is the game's own, so a damaged map may be renamed there.
        g_ExeFolder = g_DataPath = folder.path().string() + "/";
        savedLanguage = g_UiLanguage;
        g_UiLanguage = 0;
    }
    void TearDown() override {
        g_DataPath = savedDataPath;
        g_ExeFolder = savedGameFolder;
        g_UiLanguage = savedLanguage;
    }
    // Replaces Map.mps on each call, so loops can try many versions. A failed write is reported
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    bool Load(const std::vector<uint8_t>& bytes, MapData& map) {
        EXPECT_TRUE(WriteBytesToFile(folder.file("Map.mps"), bytes));
        return map.Load("Map.mps");
    }
    TempFolder folder;
    std::string savedDataPath, savedGameFolder;
    int savedLanguage = 1;
};

// Differs from the default form in text encoding as well as scrambling, so one round trip covers
// both.
FileForm ScrambledMapFile() {
    FileForm form;
    form.utf8 = false;
    form.scrambled = true;
    form.seeds = {3, 0, 250};
    return form;
}

MapData SampleMap() {
    MapData map;
    map.settings.name = "はじまりの村";
    map.settings.settingValue = 4;
    map.settings.width = 3;
    map.settings.height = 2;
    for (int l = 0; l < 3; ++l) {
        map.layers[l] = MapLayer(3, 2);
        // Each cell tells its own place: layer 1, x 2, y 1 gives 100 + 20 + 1 = 121, so swapped
        // axes or layers show up.
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y) map.layers[l][x][y] = 100 * l + 10 * x + y;
    }
    MapEventDef five;
    five.eventId = 5;
    five.name = "村人";
    five.x = 2;
    five.y = 1;
    five.extraBytes = {9, 8};
    EventPage page;
    page.graphicFile = "CharaChip/villager.png";
    page.direction = 8;
    page.startTrigger = 1;
    page.conditionOperators = {0x21, 0x20, 0x20, 0x20};
    page.conditionLeft = {1000003, 0, 0, 0};
    page.conditionRight = {1, 0, 0, 0};
    page.route.settings = {1, 2, 3, 4, 5, 6};
    MoveCommand step;
    step.code = 2;
    step.args = {1};
    page.route.moves = {step};
    page.commands = {MakeCommand({101}, {"こんにちは"}), MakeCommand({150, 1, 2}, {}, 1)};
    page.extraBytes = {1, 2, 3, 4};
    five.pages = {page, EventPage()};
    MapEventDef three;
    three.eventId = 3;
    three.name = "box";
    // Event 5 is stored before event 3 so that loading has to reorder them.
    map.events = {five, three};
    return map;
}

}  // namespace

TEST_F(MapFileTest, HandWrittenMapMatchesTheWriterAndLoads) {
    // Numbers take four bytes, lowest first, and a text is its byte count including the closing
    // zero, then the bytes. The part up to and including the format 'e' is 25 bytes long whatever
    // the map holds, which the damage test relies on for its offsets.
    const std::vector<uint8_t> hand = {
        0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 'Z', 'A', 'N', 'T', 'M', 0, 'U', 0, 0, 0,  // plain, UTF-8
        0, 0, 0, 0, 'e',                                                           // unread int, format
        2, 0, 0, 0, 'M', 0,                                                        // name "M"
        7, 0, 0, 0, 1,   0, 0, 0, 1, 0, 0,   0,   0,   0,   0,   0,                // value 7, 1 x 1, no events
        1, 0, 0, 0, 2,   0, 0, 0, 3, 0, 0,   0,                                    // one tile per layer
        0};                                                                        // final byte
    MapData map;
    map.settings.name = "M";
    map.settings.settingValue = 7;
    map.settings.width = 1;
    map.settings.height = 1;
    map.layers = {MapLayer(1, 1, 1), MapLayer(1, 1, 2), MapLayer(1, 1, 3)};
    EXPECT_EQ(MapFileBytes(map, FileForm()), hand);

    MapData read;
    ASSERT_TRUE(Load(hand, read));
    EXPECT_EQ(read.settings.name, "M");
    EXPECT_EQ(read.settings.settingValue, 7);
    EXPECT_EQ(read.layers[2], MapLayer(1, 1, 3));
    EXPECT_TRUE(read.events.empty());
}

TEST_F(MapFileTest, RoundTripOfEventsPagesAndRoutes) {
    for (const FileForm& form : {FileForm(), ScrambledMapFile()}) {
        SCOPED_TRACE(form.scrambled ? "scrambled" : "plain");
        MapData map;
        ASSERT_TRUE(Load(MapFileBytes(SampleMap(), form), map));
        EXPECT_EQ(map.settings.name, "はじまりの村");
        EXPECT_EQ(map.settings.eventCount, 2);
        EXPECT_EQ(map.layers[1][2][1], 121);
        EXPECT_EQ(map.layers, SampleMap().layers);  // every cell in its place
        ASSERT_EQ(map.events.size(), 2u);
        // Held in ascending event ID order.
        EXPECT_EQ(map.events[0].eventId, 3);
        EXPECT_EQ(map.FindEventIndex(5), 1);
        EXPECT_EQ(map.FindEventIndex(4), -1);
        const MapEventDef& five = map.events[1];
        EXPECT_EQ(five.name, "村人");
        EXPECT_EQ(five.x, 2);
        EXPECT_EQ(five.extraBytes, (std::vector<uint8_t>{9, 8}));
        ASSERT_EQ(five.pages.size(), 2u);
        const EventPage& page = five.pages[0];
        EXPECT_EQ(page.graphicFile, "CharaChip/villager.png");
        EXPECT_EQ(page.direction, 8);
        EXPECT_EQ(page.startTrigger, 1);
        EXPECT_EQ(page.conditionLeft[0], 1000003);
        EXPECT_EQ(page.route.settings, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
        ASSERT_EQ(page.route.moves.size(), 1u);
        // Has to come before the commands are indexed below, since the first access reads the
        // list.
        EXPECT_TRUE(page.commands.Unread()) << "read when first used";
        ASSERT_EQ(page.commands.size(), 3u);  // the stored closing command included
        EXPECT_EQ(page.commands[0].texts[0], "こんにちは");
        EXPECT_EQ(page.commands[1].indent, 1);
        EXPECT_EQ(page.commands[2].args[0], -1);
        EXPECT_EQ(page.extraBytes, (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(five.pages[1].graphicNumber, -1);
    }
}

TEST_F(MapFileTest, EventsAreOrderedByIdAndEqualIdsKeepFileOrder) {
    MapData sample;
    // The letters mark the position in the file, so a before c under ID 4 and b before e under ID
    // 2 show that equal IDs are not swapped.
    const std::pair<int32_t, const char*> stored[] = {{4, "a"}, {2, "b"}, {4, "c"}, {1, "d"}, {2, "e"}, {9, "f"}};
    for (const auto& [id, name] : stored) {
        MapEventDef event;
        event.eventId = id;
        event.name = name;
        sample.events.push_back(event);
    }
    MapData map;
    ASSERT_TRUE(Load(MapFileBytes(sample, FileForm()), map));
    std::string order;
    for (const MapEventDef& event : map.events) order += std::to_string(event.eventId) + event.name + " ";
    EXPECT_EQ(order, "1d 2b 2e 4a 4c 9f ");
}

TEST_F(MapFileTest, NoTileDataKeepsLayersZero) {
    MapFileOptions options;
    // The sample's layers hold nonzero cells, so zeros after loading mean that none were stored;
    // the events must still be found right where the tiles would have been.
    options.tileData = false;
    MapData map;
    ASSERT_TRUE(Load(MapFileBytes(SampleMap(), FileForm(), options), map));
    EXPECT_EQ(map.layers[0], MapLayer(3, 2));
    EXPECT_EQ(map.events.size(), 2u);
}

// A definition stored with page count 0 keeps the one default page of a new definition, and the
// next event is read right after its header.
TEST_F(MapFileTest, StoredPageCountZeroKeepsOneDefaultPageAndReadsNone) {
    MapData sample;
    MapEventDef pageless;
    pageless.eventId = 0;
    pageless.pages.clear();
    MapEventDef next;
    next.eventId = 1;
    next.name = "next";
    next.pages[0].graphicFile = "npc.png";
    next.pages[0].startTrigger = 2;
    sample.events = {pageless, next};
    MapData map;
    ASSERT_TRUE(Load(MapFileBytes(sample, FileForm()), map));
    ASSERT_EQ(map.events.size(), 2u);
    // pageCount keeps the stored 0 while pages holds one entry, so the two need not agree after
    // loading.
    EXPECT_EQ(map.events[0].pageCount, 0);
    ASSERT_EQ(map.events[0].pages.size(), 1u);
    EXPECT_EQ(map.events[0].pages[0], EventPage());
    EXPECT_EQ(map.events[1].name, "next");
    ASSERT_EQ(map.events[1].pages.size(), 1u);
    EXPECT_EQ(map.events[1].pages[0].graphicFile, "npc.png");
    EXPECT_EQ(map.events[1].pages[0].startTrigger, 2);
}

TEST_F(MapFileTest, RefusalsAndTheirMessages) {
    MapData map = SampleMap();
    TakeLoadMessages();
    EXPECT_FALSE(map.Load(""));
    EXPECT_FALSE(map.Load("nowhere.mps"));
    std::string shown = TakeLoadMessages();
    EXPECT_NE(shown.find("マップファイル名が設定されていないマップに移動しようとしました。"), std::string::npos);
    EXPECT_NE(shown.find(folder.file("nowhere.mps")), std::string::npos);
    EXPECT_EQ(map.events.size(), 2u);  // unchanged

    MapFileOptions options;
    options.format = 'g';
    TakeLoadMessages();
    EXPECT_FALSE(Load(MapFileBytes(SampleMap(), FileForm(), options), map));
    shown = TakeLoadMessages();
    EXPECT_NE(shown.find("マップ移動エラー"), std::string::npos);
    EXPECT_TRUE(map.events.empty());  // emptied before the format was judged
    options.format = 'f';
    EXPECT_TRUE(Load(MapFileBytes(SampleMap(), FileForm(), options), map));
}

TEST_F(MapFileTest, TrailingBytesStayOutOfTheSum) {
    // A scrambled file is needed here, because a plain one has no sum that the extra bytes could
    // upset.
    std::vector<uint8_t> bytes = MapFileBytes(SampleMap(), ScrambledMapFile());
    bytes.insert(bytes.end(), {1, 2, 3});
    MapData map;
    EXPECT_TRUE(Load(bytes, map));
}

TEST_F(MapFileTest, DamagedFilesAreRefusedWithoutCrashing) {
    const std::vector<uint8_t> good = MapFileBytes(SampleMap(), FileForm());  // no sum to trip over
    MapData map;
    TakeLoadMessages();
    for (size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(Load(std::vector<uint8_t>(good.begin(), good.begin() + length), map)) << length;
    }
    // Starts after the 20-byte header. A flip may land in a tile value and leave a valid map, so
    // loading is allowed to succeed; then the page lists are checked instead.
    for (size_t at = 20; at < good.size(); ++at) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0xC3;
        if (!Load(flipped, map)) continue;
        // The pages of a map that loads read from what was checked.
        for (const MapEventDef& event : map.events) {
            // size() is known without reading, while List() reads the stored commands now; equal
            // sizes mean that the deferred read got through the list accepted at load.
            for (const EventPage& page : event.pages) EXPECT_EQ(page.commands.List().size(), page.commands.size());
        }
    }
    // Sizes and counts no file could hold.
    const size_t widthAt = 25 + 4 + SampleMap().settings.name.size() + 1 + 4;
    for (size_t field : {widthAt, widthAt + 4, widthAt + 8}) {  // width, height, event count
        std::vector<uint8_t> huge = good;
        // Lowest byte first this is 0x3FFFFFF0, over a thousand million; with 0xFF on top it
        // becomes -16.
        huge[field] = 0xF0, huge[field + 1] = 0xFF, huge[field + 2] = 0xFF, huge[field + 3] = 0x3F;
        EXPECT_FALSE(Load(huge, map)) << field;
        huge[field + 3] = 0xFF;  // negative
        EXPECT_FALSE(Load(huge, map)) << field;
    }
    for (size_t field : {widthAt, widthAt + 4}) {  // a map without cells
        std::vector<uint8_t> empty = good;
        std::fill(empty.begin() + static_cast<long>(field), empty.begin() + static_cast<long>(field) + 4, 0);
        EXPECT_FALSE(Load(empty, map)) << field;
    }
    TakeLoadMessages();
    // Refusing a plain file must not rename it; the next test shows a rename when the sum does not
    // match.
    EXPECT_FALSE(std::filesystem::exists(folder.file("Map.mps.broken")));
}

TEST_F(MapFileTest, DifferentFinalByteMakesAScrambledMapBroken) {
    std::vector<uint8_t> bytes = MapFileBytes(SampleMap(), ScrambledMapFile());
    // The final byte is part of the sum, so one changed bit there is enough to have the file
    // refused and renamed.
    bytes.back() ^= 0x01;
    ASSERT_TRUE(WriteBytesToFile(folder.file("Map.mps"), bytes));
    MapData map;
    TakeLoadMessages();
    EXPECT_FALSE(map.Load("Map.mps"));
    EXPECT_NE(TakeLoadMessages().find("Map.mps"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.file("Map.mps.broken")));
}
