/*
 * Pins the byte layout of saved characters and of the party. Records are laid by hand from sample
 * values, compared with what WriteSave gives, and read back through ReadSave at current and older
 * save versions, with old text encodings and with damage. Reading and writing go through the
 * global g_SaveBuffer, so BeginReading must come before each ReadSave, and the fixture resets the
 * version, text flag and charset afterwards. A new saved field needs a value in SampleCharacter, a
 * place in SampleRecord and, when tied to a version, a row in the version test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/save_buffer.h"
#include "core/text_conversion.h"
#include "world/game_character.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "tests/save/save_bytes.h"
#include "tests/world/world_fixture.h"

namespace {

// Every saved field holds a value no default has.
Game_Character SampleCharacter() {
    Game_Character c;
    c.id = 7, c.x = 11, c.y = 13, c.height = 17, c.erased = 0, c.tileGraphic = -1;
    c.SetGraphic("CharaChip/heroT.png");
    c.opacity = 200, c.blendMode = 1, c.direction = 6, c.pattern = 3;
    c.routeActive = 1, c.through = 1;
    // Six different values, so that settings stored in the wrong order show up in the bytes.
    c.route.settings = {1, 2, 3, 4, 5, 6};
    MoveCommand step;
    step.code = 4;
    c.route.moves = {step};
    c.moveType = 2, c.speed = 5, c.moveFrequency = 4, c.animSpeed = 1;
    // 40000 does not fit a signed 16-bit number: a reader that takes the stored two bytes as
    // signed would give -25536.
    c.routeIndex = 40000, c.savedRouteIndex = 2;
    c.directionFixed = 1, c.drawOnTop = 1, c.facedPlayer = 1;
    c.extraInts = {-5, 9};
    c.walkAnimation = 0, c.stepAnimation = 1;
    c.blinkColor = 0x646464, c.blinkPeriod = 30, c.blinkPhase = 4, c.blinkMode = 1;
    c.stepSize = 2;
    c.opacityTarget = -100, c.opacityFrames = 60, c.opacityRemaining = 20;
    c.overlayGraphics = {"", "Hat.png"};
    c.forcedCell = 3, c.useMask = 1, c.pixelOffsetX = 5, c.pixelOffsetY = 2;
    c.animMode = 1, c.basePattern = 2, c.pageDirection = 8;
    return c;
}

// The record of SampleCharacter laid by hand, field by field, up to `version`.
SaveBytes SampleRecord(int version = kCurrentSaveVersion, const std::string& name = "CharaChip/heroT.png",
                       const std::string& overlay = "Hat.png") {
    // Some offsets are used by the tests below: id, x, y and height fill bytes 0 to 15, the erased
    // flag is byte 16, the tile graphic bytes 17 to 20, and the length of the graphic name starts
    // at byte 21.
    SaveBytes b;
    b.I32s({7, 11, 13, 17}).U8(0).I32(-1).Text16(name);
    b.I16s({200, 1, 6, 3}).U8(1).U8(1);
    b.U8(2).U8(3).U8(4).U8(1).U8(5).U8(6).I32(1).U8(4).U8(0).Text8("");  // route, settings in stored order
    b.U8(3).U8(3).U8(3).U8(0).U8(3).U8(2).I32(0);                        // saved route, default
    b.I16s({2, 5, 4, 1}).I16(40000).I16(2).U8(1).U8(1).U8(1);
    b.I32(2).I32s({-5, 9});
    // From here each group is appended only from its version on, so a record of an older version
    // is a prefix of a newer one. The damage test relies on this to find offsets.
    if (version >= 112) b.U8(0).U8(1);
    if (version >= 115) b.I32s({0x646464, 30, 4, 1});
    if (version >= 120) b.I32(2);
    if (version >= 133) b.I32s({-100, 60, 20});
    if (version >= 138) b.I16(2).Text16("").Text16(overlay).I32(3).U8(1).I32(5).I32(2);
    if (version >= 139) b.I32(1);
    if (version >= 140) b.I16(2).I16(8);
    return b;
}

class CharacterSaveTest : public WorldTest {
protected:
    // The buffer and charset are globals shared by the whole test program, so an old version or
    // encoding set by one test would otherwise reach the next.
    void TearDown() override {
        g_SaveBuffer.utf8Text = 1;
        g_SaveBuffer.version = kCurrentSaveVersion;
        SetGameCharset(0);
        WorldTest::TearDown();
    }
};

TEST_F(CharacterSaveTest, CharacterRecordIsLaidOutFieldByFieldAndReadsBack) {
    Game_Character source = SampleCharacter();
    const std::vector<uint8_t> image = WriteTwoPasses([&] { EXPECT_TRUE(source.WriteSave()); });
    EXPECT_EQ(image, SampleRecord().bytes);

    BeginReading(image);
    Game_Character read;
    ASSERT_TRUE(read.ReadSave());
    // Nothing may be left over: a field skipped at the end would not fail the read itself.
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
    const std::vector<uint8_t> again = WriteTwoPasses([&] { read.WriteSave(); });
    EXPECT_EQ(again, image);
    // chipKind has no place in the record; it is expected to follow from the graphic name.
    EXPECT_EQ(read.chipKind, 1);
    EXPECT_EQ(read.routeIndex, 40000);
    // At rest on its cell, shifted by its pixel offset (5 px = 20 quarter pixels).
    EXPECT_EQ(read.realX, 11 * 32 * 2 + 20);
    EXPECT_EQ(read.realY, 13 * 32 * 2 + 8);
    EXPECT_EQ(read.overlayGraphics, (std::vector<std::string>{"", "Hat.png"}));
    EXPECT_EQ(read.overlaysChanged, 1);
}

TEST_F(CharacterSaveTest, OlderVersionsFillExactlyTheirFields) {
    // Each case: a version, and a probe that tells whether the read character has a field
    // group of SampleCharacter or still the sentinel value it had before reading.
    struct Group {
        // The first version whose records hold the group; it must match the condition in
        // SampleRecord.
        int since;
        std::function<bool(const Game_Character&)> fromSave;
    };
    const std::vector<Group> groups = {
        {112, [](const Game_Character& c) { return c.walkAnimation == 0 && c.stepAnimation == 1; }},
        {115, [](const Game_Character& c) { return c.blinkPeriod == 30 && c.blinkMode == 1; }},
        {120, [](const Game_Character& c) { return c.stepSize == 2; }},
        {133, [](const Game_Character& c) { return c.opacityTarget == -100 && c.opacityRemaining == 20; }},
        {138, [](const Game_Character& c) { return c.overlayGraphics.size() == 2 && c.pixelOffsetX == 5; }},
        {139, [](const Game_Character& c) { return c.animMode == 1; }},
        {140, [](const Game_Character& c) { return c.basePattern == 2 && c.pageDirection == 8; }},
    };
    // Each version that adds a group is tried together with the one just before it, such as 132
    // and 133, so a limit that is off by one fails.
    for (int version : {99, 111, 112, 114, 115, 119, 120, 132, 133, 137, 138, 139, 140, 142}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> bytes = SampleRecord(version).bytes;
        // The record does not hold its own version, so the reader is told it here.
        BeginReading(bytes, static_cast<int16_t>(version));
        Game_Character c;
        // Sentinels that differ from the sample's values. pixelOffsetX is 0 because it also shifts
        // realX, which is checked below for saves without an offset.
        c.walkAnimation = 7, c.stepAnimation = 7, c.blinkPeriod = 77, c.stepSize = 1;
        c.opacityTarget = 77, c.pixelOffsetX = 0, c.animMode = 7, c.basePattern = 7, c.pageDirection = 7;
        ASSERT_TRUE(c.ReadSave());
        EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
        EXPECT_EQ(c.x, 11);
        EXPECT_EQ(c.extraInts, (std::vector<int32_t>{-5, 9}));
        // Checked both ways: at version 114 the group of 112 must be filled, while those from 115
        // on must keep their sentinels.
        for (const Group& g : groups) EXPECT_EQ(g.fromSave(c), version >= g.since) << "group of " << g.since;
        if (version < 138) {
            EXPECT_EQ(c.realX, 11 * 64);
        }
    }
}

TEST_F(CharacterSaveTest, GraphicAndOverlayNamesOfOldSavesAreConvertedAndErasedEventsKeepTheirs) {
    SetGameCharset(0);
    // The bytes 82 A0 are あ in Shift-JIS. The hex escape ends at the T, which is not a hex digit;
    // a name going on with a letter from A to F would be swallowed by it.
    const std::vector<uint8_t> bytes = SampleRecord(137, "\x82\xA0T.png").bytes;
    BeginReading(bytes, 137, 0);
    Game_Character c;
    ASSERT_TRUE(c.ReadSave());
    EXPECT_EQ(c.graphicName, "あT.png");
    EXPECT_EQ(c.chipKind, 1);
    // Overlay names too, which saves hold from version 138 on.
    const std::vector<uint8_t> withOverlay = SampleRecord(141, "\x82\xA0T.png", "\x82\xA2Hat.png").bytes;
    BeginReading(withOverlay, 141, 0);
    Game_Character o;
    ASSERT_TRUE(o.ReadSave());
    EXPECT_EQ(o.overlayGraphics, (std::vector<std::string>{"", "いHat.png"}));

    // A map event saved as erased keeps the graphic it has; the hero never does.
    SaveBytes erased = SampleRecord();
    erased.bytes[16] = 1;
    for (bool hero : {false, true}) {
        SCOPED_TRACE(hero);
        Game_Character e;
        e.isPlayer = hero ? 1 : 0;
        e.SetGraphic("Before.png");
        BeginReading(erased.bytes);
        ASSERT_TRUE(e.ReadSave());
        EXPECT_EQ(e.erased, 1);
        EXPECT_EQ(e.graphicName, hero ? "CharaChip/heroT.png" : "Before.png");
        // The saved overlays go the same way as the graphic: the erased event does not take them,
        // the hero does.
        EXPECT_EQ(e.overlayGraphics.empty(), !hero);
    }
}

// The party record: the hero, a count of five, five followers, the formation byte, the step
// flag, the move history and the pixel history pairs.
SaveBytes PartyRecord(int32_t followerCount, int version = kCurrentSaveVersion) {
    SaveBytes b = SampleRecord(version);
    b.I32(followerCount);
    for (int32_t i = 0; i < followerCount; ++i) b.Append(SampleRecord(version));
    b.U8(1).U8(1).I32(3).I32s({2, 4, 6});
    // The two histories are stored as x, y pairs: {1, 2} and {-1, -2} become 1, -1, 2, -2.
    if (version >= 138) b.I32(2).I32s({1, -1, 2, -2});
    return b;
}

TEST_F(CharacterSaveTest, PartyRecordHoldsHeroAndFiveFollowers) {
    Game_Player& p = g_WorldState.player;
    // Assigns only the character part, so the followers stay. It also overwrites isPlayer, which
    // is therefore set again; the loop below keeps isFollower for the same reason.
    static_cast<Game_Character&>(p) = SampleCharacter();
    p.isPlayer = 1;
    for (Game_Character& f : p.followers) {
        const uint8_t follower = f.isFollower;
        f = SampleCharacter();
        f.isFollower = follower;
    }
    p.formationMove = 1, p.stepped = 1;
    p.moveHistory = {2, 4, 6};
    p.pixelHistoryX = {1, 2}, p.pixelHistoryY = {-1, -2};
    const std::vector<uint8_t> image = WriteTwoPasses([&] { EXPECT_TRUE(p.WriteSave()); });
    EXPECT_EQ(image, PartyRecord(5).bytes);

    Game_Player read;
    // Taken before the read: a pointer held to a follower must still be good after loading.
    const Game_Character* first = &read.followers[0];
    BeginReading(image);
    ASSERT_TRUE(read.ReadSave());
    EXPECT_EQ(&read.followers[0], first) << "followers are read in place";
    EXPECT_EQ(read.isPlayer, 1);
    EXPECT_EQ(read.followers[4].isFollower, 1);
    EXPECT_EQ(read.moveHistory, p.moveHistory);
    EXPECT_EQ(read.pixelHistoryY, p.pixelHistoryY);
    EXPECT_EQ(WriteTwoPasses([&] { read.WriteSave(); }), image);

    // A save before 138 stops after the move history: the pixel history stays.
    BeginReading(PartyRecord(5, 137).bytes, 137);
    Game_Player old;
    old.pixelHistoryX = {9};
    ASSERT_TRUE(old.ReadSave());
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
    EXPECT_EQ(old.pixelHistoryX, std::vector<int32_t>{9});
}

TEST_F(CharacterSaveTest, DamagedRecordsFailAndLeaveTheParty) {
    const std::vector<uint8_t> image = PartyRecord(5).bytes;
    // A copy of the good record with four bytes replaced, lowest byte first, and its length
    // unchanged.
    auto withInt = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = image;
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return bytes;
    };
    // The follower count comes right after the hero's record, so that record's size is its offset.
    const size_t hero = SampleRecord().bytes.size();
    const size_t extraCount = SampleRecord(111).bytes.size() - 12;  // the count before the two extra ints
    // A record of version 137 ends where the overlay count begins. That count has only 16 bits, so
    // withInt also zeroes the two bytes after it, the length of the first overlay name.
    const size_t overlayCount = SampleRecord(137).bytes.size();
    // Counted from the end, the pixel pair count is at 20 (4 + 2 x 8 bytes) and the move count at
    // 36 (4 + 3 x 4 more). The huge counts also test size arithmetic: 0x10000000 pairs of 8 bytes
    // are 2^31, too much for a signed 32-bit size.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"four followers", PartyRecord(4).bytes},
        {"six followers", PartyRecord(6).bytes},
        {"negative follower count", withInt(hero, -1)},
        {"cell past the drawn range", withInt(4, 1 << 30)},
        {"cell before the drawn range", withInt(8, -(1 << 30))},
        {"negative extra count", withInt(extraCount, -3)},
        {"extra count past the bytes", withInt(extraCount, 0x7FFFFFFF)},
        {"overlay count past the bytes", withInt(overlayCount, 0xFFFF)},
        {"move history count past the bytes", withInt(image.size() - 36, 1 << 28)},
        {"pixel pair count past the bytes", withInt(image.size() - 20, 0x10000000)},
        {"empty graphic text length",
         [&] {
             std::vector<uint8_t> bytes = image;
             bytes[21] = 0, bytes[22] = 0;
             return bytes;
         }()},
    };
    // Starts with an empty save. A step of 7 is no multiple of a field's four bytes, so cuts also
    // fall inside fields.
    for (size_t cut = 0; cut < image.size(); cut += 7)
        cases.push_back({"cut at " + std::to_string(cut), {image.begin(), image.begin() + static_cast<long>(cut)}});
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Values unlike the record's, so that anything stored before the damage was found would
        // show. The read must leave the party whole even when the cut lies after the last
        // follower.
        Game_Player p;
        p.SetGraphic("Kept.png");
        p.x = 3;
        p.moveHistory = {8};
        p.followers[2].x = 5;
        BeginReading(bytes);
        EXPECT_FALSE(p.ReadSave());
        // Set for wrong counts and cells as well, not only when the bytes run out.
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_EQ(p.graphicName, "Kept.png");
        EXPECT_EQ(p.x, 3);
        EXPECT_EQ(p.moveHistory, std::vector<int32_t>{8});
        EXPECT_EQ(p.followers.size(), 5u);
        EXPECT_EQ(p.followers[2].x, 5);
    }
}

}  // namespace
