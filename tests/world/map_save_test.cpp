/*
 * Checks how CurrentMap writes its part of a save and reads it back, byte for byte and through the
 * resulting map. Most tests build a map in g_WorldState, write it to an image and hand that to
 * BeginReading before ReadSave; those for older layouts assemble the bytes by hand.
 * ReadSave(false) fills a detached slot copy from the record alone, while ReadSave(true) first
 * loads the game's map file and then lays the save over it. Save buffer, world and paths are
 * globals, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/save_buffer.h"
#include "core/text_conversion.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/load_result.h"
#include "data/tileset.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "tests/save/save_bytes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/world/world_fixture.h"

namespace {

// Points the executable folder at a temporary folder, so that the error log read by Log() holds
// only what the running test caused.
class MapSaveTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        saved_ = {g_DataFolderName, g_DataPath};
        g_ExeFolder = folder_.path().string() + "/";
    }
    // The save buffer is shared between tests, and some read at an older version or with non-UTF-8
    // text. Without the reset here, the next test would start with those settings.
    void TearDown() override {
        g_SaveBuffer.utf8Text = 1;
        g_SaveBuffer.version = kCurrentSaveVersion;
        g_SaveBuffer.Release();
        g_DataFolderName = saved_.first;
        g_DataPath = saved_.second;
        g_ExeFolder.clear();
        g_GameInfo.SetDefaults();
        SetGameCharset(0);
        WorldTest::TearDown();
        ShutdownGraphics();  // a report draws into a back screen it starts on demand
    }

    // A game whose map 0 is `width` x `height` tiles with `eventCount` events (event i on tile
    // (i, 1)); its data is loaded as the start-up loads it, so that a save read loads the map.
    void UseGame(int width, int height, int eventCount) {
        // Layer 0 holds tile 4 in each cell, which GetTile later reports as 36 (32 + 4); the upper
        // layers hold 100000. The reload test relies on these values to tell the file's tiles from
        // the save's.
        MapData map;
        map.settings.width = width;
        map.settings.height = height;
        for (int l = 0; l < 3; ++l) map.layers[static_cast<size_t>(l)] = MapLayer(width, height, l == 0 ? 4 : 100000);
        for (int i = 0; i < eventCount; ++i) {
            MapEventDef event;
            event.eventId = i;
            event.x = i;
            event.y = 1;
            map.events.push_back(event);
        }
        ResultWorld world;
        MapFileDescription file;
        file.fileName = kResultMapFile;
        file.map = map;
        world.maps = {{file, 0}};
        world.tileset.tileFlags.assign(40, 3);
        // The ASSERT macros return from the function they stand in, so this helper has to be void.
        ASSERT_TRUE(WriteGame(folder_.path().string(), ResultGame({}, "", world)));
        // The closing slash matters: paths such as "BasicData/Game.dat" are appended directly.
        g_DataFolderName = folder_.path().string() + "/Data/";
        g_DataPath = g_DataFolderName;
        ASSERT_EQ(LoadGameDat(g_DataPath + "BasicData/Game.dat", false), 1);
        ASSERT_EQ(LoadDatabases(false), kLoadRead);
        LoadTilesets();
    }
    // The map as a fresh start has it: no map yet, the game's tilesets.
    static void FreshMap() {
        // Assigning a default CurrentMap also drops its tilesets, so they have to be loaded again
        // before a live read.
        g_WorldState.currentMap = CurrentMap();
        LoadTilesets();
    }
    static void LoadTilesets() {
        g_WorldState.currentMap.tilesets = MakeTilesetList();
        ASSERT_EQ(LoadTilesetFile(g_WorldState.currentMap.tilesets), kLoadRead);
    }
    std::string Log() const { return ReadFileText(folder_.path() / "Game_ErrorLog.txt"); }

    TempFolder folder_;
    // The data folder name first, the data path second, as TearDown puts them back.
    std::pair<std::string, std::string> saved_;
};

// A 2 x 2 map with every saved part set.
void FillSmallMap() {
    // Needs a map of at least 2 x 2 to be open, since cells are written by index. A cell's value
    // names its place: layer 2, column 1, row 0 holds 210, so swapped rows and columns would show.
    CurrentMap& m = g_WorldState.currentMap;
    m.mapId = 4, m.viewX = 120, m.viewY = -8;
    for (int l = 0; l < 3; ++l)
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                m.mapData.layers[static_cast<size_t>(l)][static_cast<size_t>(x)][y] = 100 * l + 10 * x + y;
    m.tilesetImageName = "MapChip/base.png";
    // Fills 32 names although the record holds 31; "auto31" must therefore not turn up in the
    // image.
    for (size_t i = 0; i < 32; ++i) m.autotileImageNames[i] = "auto" + std::to_string(i);
    m.tileFlags = {1, 2, 0x40};
    m.zoomCenterXTarget = 1, m.zoomCenterXStart = 2, m.zoomCenterYTarget = 3, m.zoomCenterYStart = 4;
    m.zoomTarget = 150, m.zoomStart = 100, m.zoomFrames = 30, m.zoomRemaining = 10;
    m.zoomCenterX = 5, m.zoomCenterY = 6, m.zoomPercent = 120;
    m.savedIntList = {-1, 77};
}

TEST_F(MapSaveTest, MapRecordIsLaidOutInItsOrderAndReadsBackIntoASlot) {
    OpenMap(2, 2);
    FillSmallMap();
    Game_Event& event = AddEvent(9, 1, 0);
    event.SetGraphic("npc.png");
    // The event is written on its own first and spliced into the expected bytes, so this test pins
    // where events sit in the map record, not how an event is laid out.
    const std::vector<uint8_t> eventBytes = WriteTwoPasses([&] { event.WriteSave(); });
    const std::vector<uint8_t> image = WriteTwoPasses([] { EXPECT_TRUE(g_WorldState.currentMap.WriteSave()); });

    SaveBytes b;
    // Map id, view x, view y, width, height.
    b.I32s({4, 120, -8, 2, 2});
    b.I32s({0, 1, 10, 11, 100, 101, 110, 111, 200, 201, 210, 211});  // each layer column after column
    b.Text32("MapChip/base.png");
    for (int i = 0; i < 31; ++i) b.Text32("auto" + std::to_string(i));
    b.I32(3).I32s({1, 2, 0x40});
    b.I32(1).Append(SaveBytes{eventBytes});
    // The zoom centre's x target and start, its y target and start, zoom target and start, frames,
    // frames remaining, then the current centre and percent.
    b.I32s({1, 2, 3, 4, 150, 100, 30, 10, 5, 6, 120});
    b.I32(2).I32s({-1, 77});
    EXPECT_EQ(image, b.bytes);

    // A slot's copy: no map file is loaded, no warning although the copy has no events yet.
    g_CoreState.runtime.request.scene = SceneState::Run;
    CurrentMap slot;
    BeginReading(image);
    ASSERT_TRUE(slot.ReadSave(false));
    // The read must end exactly at the end of the record; bytes left over would shift whatever is
    // read next.
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(slot.mapId, 4);
    EXPECT_EQ(slot.viewX, 120);
    EXPECT_EQ(slot.mapData.layers, g_WorldState.currentMap.mapData.layers);
    EXPECT_EQ(slot.autotileImageNames[30], "auto30");
    EXPECT_EQ(slot.autotileImageNames[31], "");
    EXPECT_EQ(slot.tileFlags, g_WorldState.currentMap.tileFlags);
    ASSERT_EQ(slot.events.size(), 1u);
    EXPECT_EQ(slot.events[0].graphicName, "npc.png");
    // Events count in half tiles: the event added on tile 1 has x = 2.
    EXPECT_EQ(slot.events[0].x, 2);
    EXPECT_EQ(slot.zoomPercent, 120);
    EXPECT_EQ(slot.savedIntList, g_WorldState.currentMap.savedIntList);
    // Writing the slot again must give the same bytes, which also covers saved fields without a
    // check of their own.
    EXPECT_EQ(WriteTwoPasses([&] { slot.WriteSave(); }), image);
}

TEST_F(MapSaveTest, OlderVersionsReadTheirLayout) {
    // Version 104: no layers; 7 autotile names; flags of the map's tileset; no zoom.
    // Version 99 stores flags as bytes; 114 reads the zoom; 137 reads 15 names and opens 16
    // zero flags after the first 16; 138 reads 31 names and inserts nothing.
    struct Case {
        int version;
        size_t names;
        bool layers, zoom;
    };
    // Eighteen flags, two more than the first block of 16, so the inserted zeros visibly push 17
    // and 18 to indexes 32 and 33.
    const std::vector<int32_t> flags = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (const Case c :
         {Case{99, 7, false, false}, Case{104, 7, false, false}, Case{105, 7, true, false}, Case{114, 7, true, true},
          Case{115, 15, true, true}, Case{137, 15, true, true}, Case{138, 31, true, true}}) {
        SCOPED_TRACE(c.version);
        SaveBytes b;
        b.I32s({1, 8, 12});
        // A 1 x 1 map: width, height, then one cell for each of the three layers.
        if (c.layers) b.I32s({1, 1, 7, 8, 9});
        b.Text32("base");
        for (size_t i = 0; i < c.names; ++i) b.Text32("n" + std::to_string(i));
        b.I32(static_cast<int64_t>(flags.size()));
        for (int32_t f : flags) c.version <= 99 ? b.U8(f) : b.I32(f);
        b.I32(0);
        if (c.zoom) b.I32s({0, 0, 0, 0, 90, 100, 0, 0, 0, 0, 90});
        b.I32(0);
        CurrentMap slot;
        // Markers for what a read must leave alone or take from elsewhere: 42 can come only from
        // the tileset, and "kept" survives where the version stores no name.
        slot.tilesets.assign(1, Tileset());
        slot.tilesets[0].tileFlags = {42};
        slot.autotileImageNames.assign(32, "kept");
        BeginReading(b.bytes, static_cast<int16_t>(c.version));
        ASSERT_TRUE(slot.ReadSave(false));
        EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
        EXPECT_EQ(slot.autotileImageNames[c.names - 1], "n" + std::to_string(c.names - 1));
        EXPECT_EQ(slot.autotileImageNames[c.names], "kept");
        EXPECT_EQ(slot.GetWidth(), c.layers ? 1 : CurrentMap().GetWidth());
        EXPECT_EQ(slot.zoomPercent, c.zoom ? 90 : 100);
        std::vector<int32_t> expected = flags;
        if (c.version < 138) expected.insert(expected.begin() + 16, 16, 0);
        // Comes after the insertion because it replaces the whole list: below version 115 the
        // flags in the save are read past, and the tileset's are used.
        if (c.version < 115) expected = {42};
        EXPECT_EQ(slot.tileFlags, expected);
    }
}

TEST_F(MapSaveTest, NamesOfOldSavesAreConverted) {
    SetGameCharset(0);
    SaveBytes b;
    // The text is Shift-JIS: the bytes 82 A0 are あ and 82 A2 are い. The size 0 x 0 leaves no
    // cells, and -1 follows in the place of the layers.
    b.I32s({1, 0, 0, 0, 0}).I32(-1).Text32("\x82\xA0.png");
    for (int i = 0; i < 31; ++i) b.Text32(i == 2 ? "\x82\xA2" : "");
    b.I32(0).I32(0).I32s({0, 0, 0, 0, 100, 100, 0, 0, 0, 0, 100}).I32(0);
    CurrentMap slot;
    BeginReading(b.bytes, 140, 0);
    ASSERT_TRUE(slot.ReadSave(false));
    EXPECT_EQ(slot.tilesetImageName, "あ.png");
    EXPECT_EQ(slot.autotileImageNames[2], "い");
}

TEST_F(MapSaveTest, LiveReadLoadsTheMapAndTakesTheEventsFromTheSave) {
    UseGame(20, 15, 3);
    g_CoreState.runtime.request.scene = SceneState::Run;
    ASSERT_TRUE(g_WorldState.currentMap.Load(0));
    // These values differ from the map file's, so finding them after the read proves that the save
    // won over the file.
    g_WorldState.currentMap.mapData.layers[1][3][4] = 555;
    g_WorldState.currentMap.events[1].x = 30;
    g_WorldState.currentMap.events[1].SetGraphic("moved.png");
    const std::vector<uint8_t> image = WriteTwoPasses([] { g_WorldState.currentMap.WriteSave(); });

    // Into the running game: the map file is loaded first, then the save's tiles and events.
    FreshMap();
    BeginReading(image);
    ASSERT_TRUE(g_WorldState.currentMap.ReadSave(true));
    EXPECT_EQ(g_WorldState.currentMap.mapId, 0);
    EXPECT_EQ(g_WorldState.currentMap.events.size(), 3u);
    EXPECT_EQ(g_WorldState.currentMap.events[1].x, 30);
    EXPECT_EQ(g_WorldState.currentMap.events[1].graphicName, "moved.png");
    EXPECT_EQ(g_WorldState.currentMap.events[1].mapId, 0) << "the event was built from the map file";
    EXPECT_EQ(g_WorldState.currentMap.mapData.layers[1][3][4], 555);
    // The save carried its layers, so no reload from the map file is requested.
    EXPECT_EQ(g_CoreState.runtime.reloadTiles, 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(MapSaveTest, SaveWithMoreEventsThanTheMapWarnsOnceAndAddsThem) {
    UseGame(20, 15, 2);
    g_CoreState.runtime.request.scene = SceneState::Run;
    OpenMap(20, 15);
    // OpenMap leaves map id 1, but the game has only map 0; the live read needs an id whose file
    // it can load.
    g_WorldState.currentMap.mapId = 0;
    for (int i = 0; i < 4; ++i) AddEvent(i, i, 2).SetGraphic("e" + std::to_string(i) + ".png");
    const std::vector<uint8_t> image = WriteTwoPasses([] { g_WorldState.currentMap.WriteSave(); });

    CurrentMap slot;
    BeginReading(image);
    ASSERT_TRUE(slot.ReadSave(false));
    EXPECT_EQ(Log(), "") << "a slot read never warns";

    FreshMap();
    BeginReading(image);
    ASSERT_TRUE(g_WorldState.currentMap.ReadSave(true));
    ASSERT_EQ(g_WorldState.currentMap.events.size(), 4u);
    EXPECT_EQ(g_WorldState.currentMap.events[3].graphicName, "e3.png");
    EXPECT_EQ(g_WorldState.currentMap.events[3].x, 6);
    // Two events are beyond the file's two, yet the warning must appear once, not once per event.
    EXPECT_EQ(
        CountOccurrences(
            Log(),
            EnglishMessage(
                L"【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！")),
        1)
        << Log();
}

TEST_F(MapSaveTest, LayersLeftOutComeFromTheMapFileAtTheNextFrameAtItsOwnSize) {
    UseGame(24, 10, 0);
    // Saved on a 20 x 15 map with the layers left out: 4 bytes instead of 3,600.
    OpenMap(20, 15);
    g_WorldState.currentMap.mapId = 0;
    g_CoreState.systemState.layersLeftOut = 1;
    const std::vector<uint8_t> image = WriteTwoPasses([] { g_WorldState.currentMap.WriteSave(); });
    g_CoreState.systemState.layersLeftOut = 0;
    const std::vector<uint8_t> whole = WriteTwoPasses([] { g_WorldState.currentMap.WriteSave(); });
    // 20 x 15 cells x 3 layers x 4 bytes = 3,600, against a single 4-byte value.
    EXPECT_EQ(whole.size() - image.size(), 3600u - 4u);

    g_CoreState.runtime.request.scene = SceneState::Run;
    FreshMap();
    BeginReading(image);
    ASSERT_TRUE(g_WorldState.currentMap.ReadSave(true));
    EXPECT_EQ(g_CoreState.runtime.reloadTiles, 1);
    // Until the reload the size is the saved one, 20, not the file's 24.
    EXPECT_EQ(g_WorldState.currentMap.GetWidth(), 20);
    EXPECT_EQ(g_WorldState.currentMap.GetTile(0, 0, 0), 32);  // empty cells until the reload

    // The start-of-game block of the next frame: the file's layers with the file's size.
    g_WorldState.currentMap.LoadTiles(g_WorldState.currentMap.mapId);
    EXPECT_EQ(g_WorldState.currentMap.GetWidth(), 24);
    EXPECT_EQ(g_WorldState.currentMap.GetHeight(), 10);
    EXPECT_EQ(g_WorldState.currentMap.mapData.layers[0].Width(), 24);
    // GetTile takes half-tile positions, so (47, 19) is the last corner of a 24 x 10 map; 36 is
    // the file's tile 4.
    EXPECT_EQ(g_WorldState.currentMap.GetTile(47, 19, 0), 36);
}

TEST_F(MapSaveTest, DamagedRecordsFailAndLeaveTheMap) {
    OpenMap(2, 2);
    FillSmallMap();
    AddEvent(9, 1, 0);
    const std::vector<uint8_t> image = WriteTwoPasses([] { g_WorldState.currentMap.WriteSave(); });
    // Returns a copy of the good image with little-endian 32-bit values written from offset `at`;
    // the image itself stays intact for the next case.
    auto withInts = [&](size_t at, std::vector<int32_t> values) {
        std::vector<uint8_t> bytes = image;
        for (int32_t value : values) {
            for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        }
        return bytes;
    };
    auto withInt = [&](size_t at, int32_t value) { return withInts(at, {value}); };
    // Five header values (20), 12 cells (48), then the names at their length plus 5 bytes: 21 for
    // the 16 characters of the tileset name, 10 for each of "auto0" to "auto9", 11 for each of the
    // 21 others. That makes 420.
    const size_t flagCount = 20 + 48 + 21 + 10 * 10 + 21 * 11;  // after the names "auto0" .. "auto30"
    // Width is at offset 12 and height at 16. A flag count of 0x40000000 times 4 bytes is 2^32,
    // which wraps to 0 in 32 bits, so a check on the byte size alone could miss it. The event
    // count follows the flag count and three flags, 16 bytes on; the spare list's count and two
    // values are the last 12 bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"negative width", withInt(12, -2)},
        {"width past the largest map", withInt(12, 70000)},
        {"cells past the largest map", withInts(12, {4096, 4096})},
        {"layers past the bytes left", withInt(16, 2000)},
        {"flag count past the bytes left", withInt(flagCount, 0x40000000)},
        {"event count past the bytes left", withInt(flagCount + 16, 1000)},
        {"spare list count past the bytes left", withInt(image.size() - 12, -1)},
    };
    // Steps of 5 against 4-byte values make cuts fall inside values as well as between them; the
    // first case is an empty record.
    for (size_t cut = 0; cut < image.size(); cut += 5)
        cases.push_back({"cut at " + std::to_string(cut), {image.begin(), image.begin() + static_cast<long>(cut)}});
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The live map gets values the record does not have (3 x 3, view 44, list {5}). A read
        // that fails even near the end must leave them as they were, so nothing may be taken over
        // before the whole record has been read.
        OpenMap(3, 3);
        g_WorldState.currentMap.viewX = 44;
        g_WorldState.currentMap.savedIntList = {5};
        BeginReading(bytes);
        EXPECT_FALSE(g_WorldState.currentMap.ReadSave(false));
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_EQ(g_WorldState.currentMap.mapId, 1);
        EXPECT_EQ(g_WorldState.currentMap.viewX, 44);
        EXPECT_EQ(g_WorldState.currentMap.GetWidth(), 3);
        EXPECT_EQ(g_WorldState.currentMap.savedIntList, std::vector<int32_t>{5});
    }
}

}  // namespace
