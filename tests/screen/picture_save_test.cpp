/*
 * Checks the save format of pictures, for single records and for the whole list, against bytes
 * laid out by hand. SamplePicture and SampleRecord describe the same picture, once as an object
 * and once as bytes, so a change to one needs the matching change in the other. Tests write
 * through WriteTwoPasses or build bytes directly, hand them to BeginReading, which sets up the
 * shared g_SaveBuffer, and then call ReadSave. Its argument picks the path: false fills a save
 * slot's copy without loading images, true restores the running game's pictures. Several tests
 * patch bytes at computed offsets, which hold only for this record layout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/save_buffer.h"
#include "core/text_conversion.h"
#include "screen/screen_state.h"
#include "tests/save/save_bytes.h"
#include "tests/screen/picture_fixture.h"

namespace {

// Every saved field of an image picture of "a.png" cut into 2 x 1 cells holds a value no
// constructed record has.
Game_Picture SamplePicture() {
    Game_Picture p;
    p.number = 7, p.anchor = 1, p.fileName = "a.png";
    // The fractions are there on purpose: the record stores whole numbers cut toward zero, so 10.9
    // is saved as 10 and -20.5 as -20.
    p.xTarget = 10.9, p.yTarget = -20.5, p.columns = 2, p.rows = 1;
    p.patternTarget = 2, p.opacityTarget = 200, p.blendKind = 1, p.remaining = 5, p.total = 10;
    p.zoomXTarget = 150, p.zoomYTarget = 50, p.angleTarget = 900;
    p.brightTarget[0] = 1, p.brightTarget[1] = 2, p.brightTarget[2] = 3;
    p.brightStart[0] = 4, p.brightStart[1] = 5, p.brightStart[2] = 6;
    PictureEffects& e = p.effects;
    e.tint = {{0x102030}, {0x405060}, 3, 9};
    e.offset = {{11, 12}, {13, 14}, 3, 9};
    // Each list holds x, y and zoom, targets first and then starts. The record orders them
    // otherwise: 21, 22, 23, 24 pair each target with its start, and the zooms 120 and 80 come
    // after the two counters.
    e.point = {{21, 23, 120}, {22, 24, 80}, 3, 9};
    p.mapFixed = 1, p.tileFlag = 1, p.fourCorner = 1;
    for (int i = 0; i < 4; ++i) p.cornerXTarget[i] = i + 1, p.cornerYTarget[i] = i + 5;
    e.pulse2Color = 31, e.pulse2Period = 32, e.pulse2Counter = 33, e.pulse2Mode = 34;
    e.zoomPulseX = 41, e.zoomPulseY = 42, e.zoomPulseCounter = 43, e.zoomPulsePeriod = 44, e.zoomPulsePause = 45;
    e.cellFirst = 51, e.cellLast = 52, e.cellCountdown = 53, e.cellFrames = 54, e.cellMode = 55, e.cellOverride = 56;
    p.shownByEvent = 61, p.shownByCommon = 62, p.shownByLine = 63, p.movedByEvent = 64, p.movedByCommon = 65,
    p.movedByLine = 66;
    p.shapeParameter = 7, p.shapeFill = 0;
    e.orbit = {{71, 73}, {72, 74}, 76, 75};
    e.zoomFactor = {{81, 83}, {82, 84}, 86, 85};
    e.angleOffset = {{91}, {92}, 94, 93};
    p.nearestFilter = 1;
    // The third value is the remaining count and the fourth the total. The record stores this
    // group's total first, so it reads 95, 96, 97, 98, while the tint's counters are saved as
    // remaining, then total.
    e.opacityOffset = {{95}, {96}, 98, 97};
    p.moviePosition = 100, p.playing = 1, p.loop = 1, p.movieVolume = 80, p.movieSpeed = 150;
    p.filters = {{1, 2, 3, 4, 5}};
    p.maskFlag = 1, p.cutSwitch = 1, p.cutX = 2, p.cutWidth = 10, p.cutY = 3, p.cutHeight = 6;
    return p;
}

// SamplePicture's record laid by hand from the record table, up to `version`.
SaveBytes SampleRecord(int version = kCurrentSaveVersion, int number = 7, const std::string& name = "a.png") {
    SaveBytes b;
    // The fixed head takes 10 bytes: number (4), two single bytes, anchor (2), the string picture
    // flag at offset 8 and one more byte. The text follows as a 16-bit length that counts the
    // closing zero, so "a.png" has length 6 and the integers begin at offset 18.
    b.I32(number).U8(0).U8(0).I16(1).U8(0).U8(0).Text16(name);
    // These 18 integers are in every version's record. The offsets in the test of a total of 0
    // count them from here: the total, 10, is at index 8.
    b.I32s({10, -20, 2, 1, 2, 200, 1, 5, 10, 150, 50, 900, 1, 2, 3, 4, 5, 6});
    // From here on, each group is present only from its version on, and groups are only ever
    // appended. A record of version 104 ends before this line, and one of 106 has the same bytes
    // as one of 105.
    if (version >= 105) b.I32s({0x102030, 0x405060, 3, 9, 11, 12, 13, 14, 3, 9, 21, 22, 23, 24, 3, 9, 120, 80});
    if (version >= 107) b.U8(1);
    if (version >= 114) b.U8(1).U8(1).I32s({1, 2, 3, 4, 5, 6, 7, 8});
    if (version >= 115) b.I32s({31, 32, 33, 34});
    if (version >= 116) b.I32s({41, 42, 43, 44, 45});
    if (version >= 117) b.I32s({51, 52, 53, 54, 55, 56, 61, 62, 63, 64, 65, 66});
    if (version >= 118) b.I32s({-1, 7, 0});
    if (version >= 129) b.I32s({71, 72, 73, 74, 75, 76, 81, 82, 83, 84, 85, 86, 91, 92, 93, 94, 1, 95, 96, 97, 98});
    if (version >= 135) b.I32s({100, 1, 1, 80, 150});
    // One filter is saved as the count 1, its length 5 and its five integers. Seven integers
    // follow, the last four being the cut's x, width, y and height, in that order. The damage test
    // finds the filter count by stepping back over all of these from the record's end.
    if (version >= 137) b.I32(1).I32(5).I32s({1, 2, 3, 4, 5}).I32s({1, 0, 1, 2, 10, 3, 6});
    return b;
}

class PictureSaveTest : public PictureTest {
protected:
    // The save buffer and the charset are global, and tests here change the version, the text
    // encoding and the charset. They are put back even after a failed test, so the next one starts
    // from the current format.
    void TearDown() override {
        g_SaveBuffer.utf8Text = 1;
        g_SaveBuffer.version = kCurrentSaveVersion;
        g_SaveBuffer.Release();
        SetGameCharset(0);
        PictureTest::TearDown();
    }
};

TEST_F(PictureSaveTest, RecordIsLaidOutByHandAndASlotCopyReadsItBackUnshown) {
    Game_Picture source = SamplePicture();
    const std::vector<uint8_t> image = WriteTwoPasses([&] { EXPECT_TRUE(source.WriteSave()); });
    // Comparing whole byte vectors catches a field that is missing, extra, swapped or of the wrong
    // width, which a write and read back through the same code could hide.
    EXPECT_EQ(image, SampleRecord().bytes);

    const int handles = CountImageHandles();
    BeginReading(image);
    Game_Picture read;
    ASSERT_TRUE(read.ReadSave(false));
    // The read has to end exactly at the last byte; in a list, a leftover or extra byte would
    // shift each record after it.
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
    EXPECT_EQ(CountImageHandles(), handles) << "a slot's copy loads nothing";
    EXPECT_EQ(read.hidden, 1);
    EXPECT_EQ(read.xTarget, 10.0);
    EXPECT_EQ(read.yTarget, -20.0);
    EXPECT_EQ(read.moviePending, 1);
    EXPECT_EQ(read.previousAnchor, 1);
    EXPECT_EQ(read.filters, source.filters);
    // Start values are those of a fresh record: a running change goes on from them.
    EXPECT_EQ(read.xStart, 0.0);
    EXPECT_EQ(read.zoomXStart, 100.0);
    // Writing the copy again gives the same bytes, so a slot's copy loses nothing that the record
    // holds, even though its images were never loaded.
    EXPECT_EQ(WriteTwoPasses([&] { read.WriteSave(); }), image);

    // A string picture stores its text: "ABC" is n = 4, the letters and a zero.
    Game_Picture text;
    text.number = 1, text.stringPicture = 1, text.text.text = "ABC";
    const std::vector<uint8_t> textImage = WriteTwoPasses([&] { text.WriteSave(); });
    // The text's length begins at offset 10, right after the fixed head.
    EXPECT_EQ(std::vector<uint8_t>(textImage.begin() + 10, textImage.begin() + 16),
              (std::vector<uint8_t>{4, 0, 'A', 'B', 'C', 0}));
}

TEST_F(PictureSaveTest, OlderVersionsFillExactlyTheirGroups) {
    struct Group {
        int since;
        std::function<bool(const Game_Picture&)> fromSave;
    };
    // Each test looks at values a constructed record does not have, so it is true only if the
    // group was really read. A new group in the format needs an entry here and its boundary
    // versions in the loop below.
    const std::vector<Group> groups = {
        {105,
         [](const Game_Picture& p) { return p.effects.tint.target[0] == 0x102030 && p.effects.point.start[2] == 80; }},
        {107, [](const Game_Picture& p) { return p.mapFixed == 1; }},
        {114, [](const Game_Picture& p) { return p.fourCorner == 1 && p.cornerYTarget[3] == 8.0; }},
        {115, [](const Game_Picture& p) { return p.effects.pulse2Mode == 34; }},
        {116, [](const Game_Picture& p) { return p.effects.zoomPulsePause == 45; }},
        {117, [](const Game_Picture& p) { return p.effects.cellOverride == 56 && p.movedByLine == 66; }},
        {118, [](const Game_Picture& p) { return p.shapeParameter == 7; }},
        {129, [](const Game_Picture& p) { return p.effects.opacityOffset.remaining == 98 && p.nearestFilter == 1; }},
        {135, [](const Game_Picture& p) { return p.movieSpeed == 150 && p.moviePending == 1; }},
        {137, [](const Game_Picture& p) { return p.filters.size() == 1 && p.cutHeight == 6; }},
    };
    // The list takes versions on both sides of boundaries, such as 104 and 105 or 128 and 129, so
    // a group read one version too early or too late shows up.
    for (int version : {104, 105, 106, 107, 114, 115, 116, 117, 118, 128, 129, 135, 136, 137, 142}) {
        SCOPED_TRACE(version);
        BeginReading(SampleRecord(version).bytes, static_cast<int16_t>(version));
        Game_Picture p;
        ASSERT_TRUE(p.ReadSave(false));
        EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
        // The angle belongs to the part all versions share.
        EXPECT_EQ(p.angleTarget, 900);
        for (const Group& g : groups) EXPECT_EQ(g.fromSave(p), version >= g.since) << "group of " << g.since;
        // Without the group of 105 the fields keep the defaults of a fresh record: the neutral
        // colour and a zoom of 100.
        if (version < 105) {
            EXPECT_EQ(p.effects.tint.target[0], kNeutralPictureColor);
            EXPECT_EQ(p.effects.point.target[2], 100);
        }
    }
}

TEST_F(PictureSaveTest, TextsOfOldSavesAreConvertedAndWidened) {
    SetGameCharset(0);
    for (int16_t version : {124, 125}) {
        SCOPED_TRACE(version);
        // 82 A0 is "あ" in Shift_JIS, and the two bytes after it are control codes. Version 124
        // widens them, putting a \x02 in between, while 125 leaves them alone; both convert the
        // letter to UTF-8.
        SaveBytes b = SampleRecord(version, 7, std::string("\x82\xA0\x01\x01", 4));
        // Offset 8 is the string picture flag, so the same text field is read into the picture's
        // text and the file name stays empty.
        b.bytes[8] = 1;  // a string picture
        BeginReading(b.bytes, version, 0);
        Game_Picture p;
        ASSERT_TRUE(p.ReadSave(false));
        EXPECT_EQ(p.text.text, version < 125 ? "あ\x01\x02\x01" : "あ\x01\x01");
        EXPECT_TRUE(p.fileName.empty());
    }
}

TEST_F(PictureSaveTest, ListReadIntoTheRunningGameShowsItsPicturesAgain) {
    // The columns are set after the show, so the two cells checked at the end can only come from
    // reading the record.
    Game_Picture& shown = Show(7, Image("a.png", 10, 20));
    shown.columns = 2;
    Game_Picture& erased = Show(8, Image("b.png"));
    erased.erased = 1;
    Game_Picture& capture = Show(9, Image("b.png"));
    capture.screenshotKind = 2;
    Game_Picture text;
    text.number = 10, text.stringPicture = 1, text.text.text = "AB";
    g_ScreenState.pictureList.pictures.push_back(text);
    const std::vector<uint8_t> image = WriteTwoPasses([] { EXPECT_TRUE(g_ScreenState.pictureList.WriteSave()); });

    // Into a save slot's copy: nothing loaded, the erased record and the capture dropped.
    Game_PictureList slot;
    BeginReading(image);
    ASSERT_TRUE(slot.ReadSave(false));
    // Of the four pictures, 7 and the string picture 10 remain.
    ASSERT_EQ(slot.pictures.size(), 2u);
    EXPECT_EQ(slot.pictures[0].hidden, 1);
    EXPECT_EQ(slot.pictures[0].imageHandle, 0);

    // The list is emptied first, so the pictures found afterwards all come from the save.
    g_ScreenState.pictureList.Clear(true);
    BeginReading(image);
    ASSERT_TRUE(g_ScreenState.pictureList.ReadSave(true));
    ASSERT_EQ(g_ScreenState.pictureList.pictures.size(), 2u);
    // The string picture is shown at its measured size.
    EXPECT_EQ(g_ScreenState.pictureList.pictures[1].hidden, 0);
    EXPECT_GT(g_ScreenState.pictureList.pictures[1].cellWidth, 0);
    EXPECT_EQ(g_ScreenState.pictureList.pictures[1].previousCellHeight,
              g_ScreenState.pictureList.pictures[1].cellHeight);
    const Game_Picture& p = g_ScreenState.pictureList.pictures[0];
    EXPECT_EQ(p.number, 7);
    EXPECT_EQ(p.hidden, 0);
    EXPECT_GT(p.imageHandle, 0);
    EXPECT_EQ(p.subImages.size(), 2u);
    EXPECT_EQ(p.previousCellWidth, 16);
    EXPECT_EQ(p.cellHeight, 32);
    EXPECT_EQ(p.xTarget, 10.0);
}

// A cut picture is saved under its image's name with its rectangle and comes back cut; a save
// that kept the prefix in the name comes back the same, its rectangle from the record or, in a
// record without one, from the prefix.
TEST_F(PictureSaveTest, CutPicturesComeBackCut) {
    // The ranges give start and end: X4-20 is 16 wide and Y2-12 is 10 high, the sizes expected in
    // the first case.
    Show(1, Image("<CUT/X4-20/Y2-12>a.png", 10, 10));
    const std::vector<uint8_t> now = WriteTwoPasses([] { EXPECT_TRUE(g_ScreenState.pictureList.WriteSave()); });
    // X2-12 and Y3-9 make a cut of 10 x 6 at x 2, the same rectangle as SampleRecord's cut fields.
    // Version 136 has no such fields, so there it must come from the prefix. The whole cut is one
    // cell 10 wide although the record says 2 columns.
    const std::string prefixed = "<CUT/X2-12/Y3-9>a.png";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t version;
        int cutX, cellWidth, cellHeight;
    } cases[] = {
        {"written now", now, kCurrentSaveVersion, 4, 16, 10},
        {"prefix in the name", SaveBytes().I16(1).Append(SampleRecord(142, 7, prefixed)).bytes, 142, 2, 10, 6},
        {"prefix in a name before cut fields", SaveBytes().I16(1).Append(SampleRecord(136, 7, prefixed)).bytes, 136, 2,
         10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ScreenState.pictureList.Clear(true);
        BeginReading(c.bytes, c.version);
        ASSERT_TRUE(g_ScreenState.pictureList.ReadSave(true));
        ASSERT_EQ(g_ScreenState.pictureList.pictures.size(), 1u);
        const Game_Picture& p = g_ScreenState.pictureList.pictures[0];
        EXPECT_EQ(p.fileName, "a.png");
        EXPECT_EQ(p.hidden, 0);
        EXPECT_GT(p.imageHandle, 0);
        EXPECT_EQ(p.cutSwitch, 1);
        EXPECT_EQ(p.cutX, c.cutX);
        EXPECT_EQ(p.cellWidth, c.cellWidth);
        EXPECT_EQ(p.cellHeight, c.cellHeight);
    }
}

TEST_F(PictureSaveTest, DamagedListsFailAndLeaveTheShownPictures) {
    SaveBytes two;
    two.I16(2).Append(SampleRecord(142, 3)).Append(SampleRecord(142, 4));
    const std::vector<uint8_t> image = two.bytes;
    const size_t record = SampleRecord().bytes.size();
    // Overwrites bytes in place without changing the length, so each case differs from a good list
    // only in the patched value.
    auto patched = [&](size_t at, SaveBytes value) {
        std::vector<uint8_t> bytes = image;
        std::copy(value.bytes.begin(), value.bytes.end(), bytes.begin() + static_cast<long>(at));
        return bytes;
    };
    const size_t second = 2 + record;
    const size_t columns = 2 + 12 + 6 + 8;  // count, head, "a.png", x and y
    // Back from the end of the second record: seven integers of mask and cut (28 bytes), the
    // filter's five values (20), then its count and length (8). The count is at this offset and
    // the length 4 bytes further.
    const size_t filters = second + record - 4 * 7 - 4 * 5 - 8;
    // Offset 12 is the first record's text length: 2 bytes of list count and 10 of head. In the
    // last case the second record gets number 3, the same as the first, so equal numbers are
    // refused as well.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"negative count", SaveBytes().I16(-1).bytes},
        {"count past the bytes left", patched(0, SaveBytes().I16(300))},
        {"text length 0", patched(12, SaveBytes().I16(0))},
        {"negative text length", patched(12, SaveBytes().I16(-5))},
        {"zero columns", patched(columns, SaveBytes().I32(0))},
        {"cells past the show's limit", patched(columns, SaveBytes().I32s({100, 100}))},
        {"filter of four ints", patched(filters + 4, SaveBytes().I32(4))},
        {"filter count past the bytes left", patched(filters, SaveBytes().I32(0x7FFFFFFF))},
        {"numbers out of order", patched(second, SaveBytes().I32(3))},
    };
    // Cuts every 9 bytes, from an empty buffer on and always short of the full size, end the data
    // inside many different fields.
    for (size_t cut = 0; cut < image.size(); cut += 9)
        cases.push_back({"cut at " + std::to_string(cut), {image.begin(), image.begin() + static_cast<long>(cut)}});
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        g_ScreenState.pictureList.Clear(true);
        Show(1, Image("b.png"));
        BeginReading(bytes);
        EXPECT_FALSE(g_ScreenState.pictureList.ReadSave(true));
        // The overrun flag is set for bad values too, not only when the bytes run out.
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        // Picture 1 is still there with its image: a failed read must not replace the shown list,
        // even when its first record was good.
        ASSERT_EQ(g_ScreenState.pictureList.pictures.size(), 1u);
        EXPECT_EQ(g_ScreenState.pictureList.pictures[0].number, 1);
        EXPECT_GT(g_ScreenState.pictureList.pictures[0].imageHandle, 0);
    }
}

TEST_F(PictureSaveTest, ARunningChangeWithATotalOf0IsDrawnOverOneFrame) {
    SaveBytes b = SampleRecord(142);
    // Remaining 5 of a total 0, and the tint's 3 of 0.
    std::vector<uint8_t> bytes = b.bytes;
    // Offsets in a single record, with no list count in front: 12 bytes of head and text length, 6
    // of name, then the ninth integer. The tint's total is the fourth integer after the 18 common
    // ones.
    const size_t total = 12 + 6 + 4 * 8;
    const size_t tintTotal = 12 + 6 + 4 * 18 + 12;
    for (size_t at : {total, tintTotal})
        std::fill(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4, 0);
    BeginReading(bytes);
    Game_Picture p;
    ASSERT_TRUE(p.ReadSave(false));
    EXPECT_EQ(p.remaining, 5);
    // A total of 0 is read as 1 while the remaining count stays as saved.
    EXPECT_EQ(p.total, 1);
    EXPECT_EQ(p.effects.tint.total, 1);
}

}  // namespace
