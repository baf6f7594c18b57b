#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/save_buffer.h"
#include "data/data_state.h"
#include "data/database.h"
#include "save/system_state_record.h"
#include "tests/save/save_bytes.h"
#include "tests/save/system_state_members.h"

namespace {

// Gives every saved field a value no default has, so that a field the reader misses or
// misplaces shows in the rewritten bytes.
void FillSavedFields(Game_SystemState& s, int32_t seed) {
    int32_t n = seed;
    auto next = [&] { return ++n; };
    auto small = [&] { return static_cast<int16_t>(next() % 30000); };
    auto byte = [&] { return static_cast<uint8_t>(next() % 200 + 2); };
    s.spareByte1 = byte(), s.spareByte2 = byte();
    s.playSeconds = next(), s.spareNumber = next();
    s.currentBgm = 3, s.currentBgs = 4;
    s.systemValue0 = next(), s.messageWindowX = next(), s.messageWindowY = next();
    s.choiceWindowX = next(), s.choiceWindowY = next();
    for (int32_t& v : s.choiceSounds) v = next();
    s.choiceValue = next();
    for (int16_t* list : {s.screenTone, s.toneTarget, s.toneOrigin, s.flashColor})
        for (int i = 0; i < 3; ++i) list[i] = small();
    s.toneFramesLeft = small(), s.toneFramesTotal = small(), s.flashFramesLeft = small(), s.flashFramesTotal = small();
    for (int32_t* v : {&s.defaultFontSize,
                       &s.panoramaNumber,
                       &s.panoramaSpeedX,
                       &s.panoramaSpeedY,
                       &s.fogNumber,
                       &s.fogSpeedX,
                       &s.fogSpeedY,
                       &s.fogBlend,
                       &s.fogOpacity,
                       &s.keyRepeatDelay,
                       &s.keyRepeatInterval,
                       &s.messageSpeed,
                       &s.stringPictureSpeed,
                       &s.messageValue,
                       &s.scrollLock,
                       &s.textEngineValue,
                       &s.windowKeyMode,
                       &s.transitionImage,
                       &s.transitionValue,
                       &s.choiceLayout,
                       &s.panoramaParallax,
                       &s.fogParallax,
                       &s.keyInputOption1,
                       &s.keyInputOption2,
                       &s.decideKey,
                       &s.decidePad,
                       &s.cancelKey,
                       &s.cancelPad,
                       &s.subKey,
                       &s.subPad,
                       &s.elapsedFrames,
                       &s.bgmVolume,
                       &s.bgsVolume,
                       &s.seVolume,
                       &s.characterYShift,
                       &s.stringInputFontStyle,
                       &s.routeNoWait,
                       &s.textObjectValue,
                       &s.ImageChipMode,
                       &s.pictureOption,
                       &s.fontThickness,
                       &s.SubPixelDrawing,
                       &s.layersLeftOut,
                       &s.diagonalSpeedPercentX,
                       &s.diagonalSpeedPercentY,
                       &s.cameraOffsetX,
                       &s.cameraOffsetY,
                       &s.rowSortFromRange,
                       &s.MapMaskSetting,
                       &s.choiceLayoutX,
                       &s.choiceLayoutY,
                       &s.padSelection})
        *v = next();
    for (int32_t* list : {s.bgmPlayValues, s.bgsPlayValues})
        for (int i = 0; i < 3; ++i) list[i] = next();
    s.moveDuringEvents = byte(), s.choiceOption = byte(), s.transitionFlag = byte();
    s.mouseCursorShown = byte(), s.followersShown = byte(), s.hatSwitchOn = byte(), s.stickSwitchOn = byte();
    s.heroShadowIndex = small(), s.messagePlacementX = small(), s.messagePlacementY = small();
    s.stringInputBoxX = small(), s.stringInputBoxY = small(), s.followerSpacing = small();
    s.partyNames = {"hero " + std::to_string(next()), "", "メイジ"};
    s.followerShadowIndices = {next(), next(), next(), next(), next(), next()};
    s.messageText1 = "m1-" + std::to_string(next());
    s.messageText2 = "m2";
    s.bgmFileName = "BGM/field.ogg", s.bgsFileName = "BGS/rain.ogg";
    s.panoramaSetting = "Picture/sky.png", s.fogSetting = "Fog/fog.png";
    s.spareTexts[0] = "first", s.spareTexts[1] = "second", s.spareTexts[2] = "third";
    for (ScreenFilterPass* pass : {&s.mapFilter, &s.screenFilter}) {
        pass->hueMode = next();
        for (int i = 0; i < 3; ++i) pass->target[i] = next(), pass->origin[i] = next();
        pass->blurTarget = next(), pass->blurOrigin = next(), pass->framesLeft = next();
        pass->framesTotal = next(), pass->blurFramesLeft = next(), pass->blurFramesTotal = next();
    }
    s.filtersOn = 0;
    s.savedUiLanguage = -1;
    s.spareText = "spare " + std::to_string(next());
    s.fontFaceSlots = {"IPAGothic", "", "Face " + std::to_string(next()), "d", "e", "f"};
    for (uint8_t& b : s.savedBasicKeyEnable) b = byte() & 1;
    for (uint8_t& b : s.savedKeyboardKeyEnable) b = byte() & 1;
    for (uint8_t& b : s.savedBasicKeyEnable2) b = byte() & 1;
}

std::vector<uint8_t> WriteState(Game_SystemState& s) {
    return WriteTwoPasses([&] { WriteSystemStateRecord(s); });
}

// The items every version has (1 to 20), laid by hand from the record table.
SaveBytes CommonItems() {
    SaveBytes b;
    b.U8(7).U8(8).I32(3600).I32(-9).I32(2).I32(-1);  // spare bytes, play seconds, spare, BGM, BGS
    b.I32(0x3F000000).I32(2);                        // speed 0.5 and frame skip: skipped
    b.I32s({11, 12, 13, 14, 15, 16, 17, 18, 19});
    b.I16s({-1, -2, -3, 4, 5, 6, 7, 8, 9}).I16s({30, 60}).I16s({255, 128, 0}).I16s({5, 10});
    b.I32s({24, 3, 1, 2, 4, 5, 6, 7, 8});
    b.U8(1).I16(77).I32s({20, 6}).I16s({40, 50}).I16s({60, 70}).I32s({90, 500, 2}).U8(0);
    return b;
}

class SystemStateSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSystemDb_ = g_DataState.systemDatabase.types;
        savedLanguage_ = g_UiLanguage;
        // BGM and BGS lists of 30 rows: indices below 20 are saved as they are.
        g_DataState.systemDatabase.types.assign(3, DatabaseTypeTable());
        g_DataState.systemDatabase.types[1].rows.resize(30);
        g_DataState.systemDatabase.types[2].rows.resize(30);
    }
    void TearDown() override {
        g_DataState.systemDatabase.types = savedSystemDb_;
        g_UiLanguage = savedLanguage_;
        g_SaveBuffer.version = kCurrentSaveVersion;
        g_SaveBuffer.utf8Text = 1;
    }

private:
    std::vector<DatabaseTypeTable> savedSystemDb_;
    int savedLanguage_ = 0;
};

// The whole record comes back from a save, but for what the load keeps of the player's own.
TEST_F(SystemStateSaveTest, EverySavedFieldComesBack) {
    Game_SystemState original;
    FillSavedFields(original, 1000);
    std::vector<uint8_t> image = WriteState(original);

    Game_SystemState loaded;
    loaded.gameSpeedFactor = 0.25f;
    loaded.frameSkipSetting = 2;
    BeginReading(image);
    ASSERT_TRUE(ReadSystemStateRecord(loaded));
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
    EXPECT_EQ(g_SaveBuffer.lastWidth, 4);
    // The player's own speed stays.
    EXPECT_EQ(loaded.gameSpeedFactor, 0.25f);
    EXPECT_EQ(loaded.frameSkipSetting, 2);
    EXPECT_EQ(loaded.partyNames, original.partyNames);
    EXPECT_EQ(loaded.spareTexts[2], "third");
    loaded.gameSpeedFactor = original.gameSpeedFactor;
    loaded.frameSkipSetting = original.frameSkipSetting;
    EXPECT_TRUE(loaded == original) << "a member differs after the round trip";
    EXPECT_EQ(WriteState(loaded), image);
}

// The members of one record that the parts it is shown cover: a part is a member, or an element
// of an array or a field of a record member.
class MemberCover {
public:
    MemberCover(const Game_SystemState& record, std::vector<RecordMember> members)
        : base_(reinterpret_cast<const std::byte*>(&record)),
          members_(std::move(members)),
          covered_(members_.size(), 0) {}
    template <class T>
    void Add(const T& part) {
        const auto* at = reinterpret_cast<const std::byte*>(&part);
        // A list's elements lie outside the record.
        if (at < base_ || at >= base_ + sizeof(Game_SystemState)) return;
        parts_.push_back({static_cast<size_t>(at - base_), sizeof(T)});
    }
    // A part shown twice or lying across members, or the first member no part covers whole;
    // empty when there is none.
    std::string FirstFault() {
        std::sort(parts_.begin(), parts_.end(), [](const Part& a, const Part& b) { return a.offset < b.offset; });
        size_t end = 0;
        for (const Part& part : parts_) {
            if (part.offset < end) return "a part shown twice at byte " + std::to_string(part.offset);
            end = part.offset + part.size;
            const auto member = std::find_if(members_.begin(), members_.end(), [&](const RecordMember& m) {
                return part.offset >= m.offset && part.offset < m.offset + m.size;
            });
            if (member == members_.end() || end > member->offset + member->size)
                return "the part at byte " + std::to_string(part.offset) + " is not within one member";
            covered_[static_cast<size_t>(member - members_.begin())] += part.size;
        }
        for (size_t i = 0; i < members_.size(); ++i) {
            if (covered_[i] != members_[i].size)
                return "member " + members_[i].name + " (" + members_[i].type + ") is neither saved nor named";
        }
        return std::string();
    }

private:
    struct Part {
        size_t offset, size;
    };
    const std::byte* base_;
    std::vector<RecordMember> members_;
    std::vector<size_t> covered_;  // bytes of each member its parts cover
    std::vector<Part> parts_;
};

// The walk's `Io` that notes the members it is handed and stores nothing.
struct MemberCoverIo {
    static constexpr bool kReading = false;
    MemberCover& cover;
    bool codedTexts = false;

    bool Since(int) const { return true; }
    bool UpTo(int) const { return false; }
    bool Ok() const { return true; }
    bool Fits(int64_t, int64_t) { return true; }
    void U8(uint8_t& value) { cover.Add(value); }
    void I16(int16_t& value) { cover.Add(value); }
    void I32(int32_t& value) { cover.Add(value); }
    void Text(std::string& text) { cover.Add(text); }
    void Text16(std::string& text) { cover.Add(text); }
    void WrittenF32(float) {}
    void WrittenI32(int32_t) {}
    void ReadOnlyI32() {}
};

template <class... Members>
void AddMembers(MemberCover& cover, const Game_SystemState& record, Members... members) {
    (cover.Add(record.*members), ...);
}

// Each member of the record is saved, or named here as one no save holds: a member added to the
// record and forgotten by the save walk fails here, whatever values the other tests give it, even
// a single byte placed where the compiler left padding.
TEST_F(SystemStateSaveTest, EveryMemberIsSavedOrNamedAsLeftOut) {
    using S = Game_SystemState;
    std::string fault;
    std::vector<RecordMember> members = SystemStateMembers(fault);
    ASSERT_FALSE(members.empty()) << fault;
    S record;
    MemberCover cover(record, std::move(members));
    MemberCoverIo io{cover};
    system_state_walk::WalkSystemState(io, record);
    // Saved through a copy (the sound rows' rule) or element by element (the lists): the walk is
    // not handed these members themselves; the round trip above shows they come back.
    AddMembers(cover, record, &S::currentBgm, &S::currentBgs, &S::partyNames, &S::followerShadowIndices,
               &S::fontFaceSlots);
    // Written for older readers, never read back: the player's own speed.
    AddMembers(cover, record, &S::gameSpeedFactor, &S::frameSkipSetting);
    // Left out of every save: what the running player measures, draws with and caches, and the
    // flags a slot keeps of its own file.
    AddMembers(cover, record, &S::spareFlag, &S::secondFraction, &S::measuredFrameRate, &S::drawnFrameRate,
               &S::savedDataFlag, &S::lastSaveSlot, &S::mapShown, &S::stringInputActive, &S::chipImageNames,
               &S::chipOffsetX, &S::chipOffsetY, &S::chipPieceSizes, &S::chipFrameCounts, &S::chipFrameWaits,
               &S::filterScreen, &S::mapCaptureSoft, &S::screenCaptureSoft, &S::mapCapture, &S::screenCapture,
               &S::mapCaptureRefresh, &S::screenCaptureRefresh, &S::mapCapturedThisFrame, &S::screenCapturedThisFrame,
               &S::interfaceFace, &S::faceSlotStates);
    EXPECT_EQ(cover.FirstFault(), "");
}

TEST_F(SystemStateSaveTest, Version100SaveLaidByHand) {
    SaveBytes b = CommonItems();
    b.I32(1);                             // scroll lock
    b.I32s({21, 73});                     // item 23
    b.I32(-1).I32(40).U8(1);              // transition
    b.I32(2).Text32("Alice").Text32("");  // party names
    b.I32(3).I32s({5, 6, 7});             // party members
    b.I32s({3, 100, 200, 1, 2});          // item 27
    BeginReading(b.bytes, 100);
    Game_SystemState s;
    s.followerShadowIndices = {-1, -1, -1, -1, -1};
    ASSERT_TRUE(ReadSystemStateRecord(s));
    EXPECT_EQ(g_SaveBuffer.position, b.size());
    EXPECT_EQ(s.spareByte1, 7);
    EXPECT_EQ(s.spareByte2, 8);
    EXPECT_EQ(s.playSeconds, 3600);
    EXPECT_EQ(s.currentBgm, 2);
    EXPECT_EQ(s.currentBgs, -1);
    EXPECT_EQ(s.gameSpeedFactor, 1.0f);
    EXPECT_EQ(s.choiceValue, 19);
    EXPECT_EQ(s.screenTone[0], -1);
    EXPECT_EQ(s.toneOrigin[2], 9);
    EXPECT_EQ(s.toneFramesTotal, 60);
    EXPECT_EQ(s.flashColor[1], 128);
    EXPECT_EQ(s.flashFramesTotal, 10);
    EXPECT_EQ(s.defaultFontSize, 24);
    EXPECT_EQ(s.fogOpacity, 8);
    EXPECT_EQ(s.moveDuringEvents, 1);
    EXPECT_EQ(s.heroShadowIndex, 77);
    EXPECT_EQ(s.keyRepeatInterval, 6);
    EXPECT_EQ(s.stringInputBoxY, 70);
    EXPECT_EQ(s.messageValue, 2);
    EXPECT_EQ(s.choiceOption, 0);
    EXPECT_EQ(s.scrollLock, 1);
    EXPECT_EQ(s.windowKeyMode, 73);
    EXPECT_EQ(s.transitionValue, 40);
    EXPECT_EQ(s.transitionFlag, 1);
    EXPECT_EQ(s.partyNames, (std::vector<std::string>{"Alice", ""}));
    // Three saved members leave entries 3 and 4 of the record as they were.
    EXPECT_EQ(s.followerShadowIndices, (std::vector<int32_t>{5, 6, 7, -1, -1}));
    EXPECT_EQ(s.keyInputOption2, 2);
    // The key configuration came with version 101: the defaults stay.
    EXPECT_EQ(s.decideKey, 144);
    EXPECT_EQ(s.cancelKey, 145);
    EXPECT_EQ(s.subKey, 146);
    EXPECT_EQ(s.decidePad, 16);
    EXPECT_EQ(s.cancelPad, 32);
    EXPECT_EQ(s.subPad, 64);
}

TEST_F(SystemStateSaveTest, VersionsAround97ReadTheOldNumberAndItem23AsTheyHadThem) {
    struct Case {
        int16_t version;
        SaveBytes tail;
        int32_t textEngineValue;
    };
    const std::vector<Case> cases = {
        {96, SaveBytes().I32(555).I32(1), 0},  // old number, then scroll lock
        {97, SaveBytes().I32(1), 0},
        {98, SaveBytes().I32(1).I32s({21, 73}), 21},
        {99, SaveBytes().I32(1).I32s({21, 73}), 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveBytes b = CommonItems();
        b.Append(c.tail);
        BeginReading(b.bytes, c.version);
        Game_SystemState s;
        ASSERT_TRUE(ReadSystemStateRecord(s));
        EXPECT_EQ(g_SaveBuffer.position, b.size());
        EXPECT_EQ(s.scrollLock, 1);
        EXPECT_EQ(s.textEngineValue, c.textEngineValue);
        EXPECT_EQ(s.transitionImage, -1);
    }
}

TEST_F(SystemStateSaveTest, SoundsInTheSpareRowsAreSavedAsPlayedByFileName) {
    struct Case {
        int bgmRows;  // -1: the system database has no BGM list
        int32_t index;
        int32_t saved;
    };
    const std::vector<Case> cases = {
        {30, 19, 19}, {30, 20, -3}, {30, 29, -3},   {11, 0, 0},  {10, -1, -1},
        {9, -1, -3},  {-1, -1, -3}, {-1, -12, -12}, {-1, 5, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bgmRows << " rows, index " << c.index);
        if (c.bgmRows < 0) {
            g_DataState.systemDatabase.types.resize(1);
        } else {
            g_DataState.systemDatabase.types.assign(3, DatabaseTypeTable());
            g_DataState.systemDatabase.types[1].rows.resize(static_cast<size_t>(c.bgmRows));
            g_DataState.systemDatabase.types[2].rows.resize(static_cast<size_t>(c.bgmRows));
        }
        Game_SystemState s;
        s.currentBgm = c.index;
        s.currentBgs = c.index;
        std::vector<uint8_t> image = WriteState(s);
        BeginReading(image);
        Game_SystemState loaded;
        ASSERT_TRUE(ReadSystemStateRecord(loaded));
        EXPECT_EQ(loaded.currentBgm, c.saved);
        EXPECT_EQ(loaded.currentBgs, c.saved);
    }
    // The BGS list is type 2: with only two types there is none.
    g_DataState.systemDatabase.types.assign(2, DatabaseTypeTable());
    g_DataState.systemDatabase.types[1].rows.resize(30);
    Game_SystemState s;
    s.currentBgm = 5, s.currentBgs = 5;
    BeginReading(WriteState(s));
    Game_SystemState loaded;
    ASSERT_TRUE(ReadSystemStateRecord(loaded));
    EXPECT_EQ(loaded.currentBgm, 5);
    EXPECT_EQ(loaded.currentBgs, -3);
}

TEST_F(SystemStateSaveTest, FileNamesOfSavesBefore125AreWidenedButMessageTextsAreNot) {
    Game_SystemState s;
    s.panoramaSetting = "\x01\x01pic";
    s.spareTexts[1] = "\x01\x01";
    s.messageText1 = "\x01\x01msg";
    std::vector<uint8_t> image = WriteState(s);
    for (int16_t version : {124, 125}) {
        SCOPED_TRACE(version);
        // Later groups are left unread by the older reader; the ones compared are in both layouts.
        BeginReading(image, version);
        Game_SystemState loaded;
        ASSERT_TRUE(ReadSystemStateRecord(loaded));
        EXPECT_EQ(loaded.panoramaSetting, version < 125 ? std::string("\x01\x02\x01pic") : s.panoramaSetting);
        EXPECT_EQ(loaded.spareTexts[1], version < 125 ? std::string("\x01\x02\x01") : s.spareTexts[1]);
        EXPECT_EQ(loaded.messageText1, s.messageText1);
    }
}

TEST_F(SystemStateSaveTest, LoadRecreatesTheFilterScreenAndTheInterfaceLanguage) {
    Game_SystemState s;
    s.filtersOn = 1;
    s.savedUiLanguage = 3;
    std::vector<uint8_t> image = WriteState(s);

    g_UiLanguage = 0;
    BeginReading(image);
    Game_SystemState& loaded = g_CoreState.systemState;
    ASSERT_TRUE(ReadSystemStateRecord(loaded));
    EXPECT_NE(loaded.filterScreen, -1);
    EXPECT_EQ(g_UiLanguage, 1);
    // A record that has its screen keeps it.
    const int screen = loaded.filterScreen;
    BeginReading(image);
    ASSERT_TRUE(ReadSystemStateRecord(loaded));
    EXPECT_EQ(loaded.filterScreen, screen);
    DeleteImage(screen);
    g_CoreState.systemState = Game_SystemState();

    // Only the live record draws: a save slot's copy would hold a screen nobody frees.
    BeginReading(image);
    Game_SystemState slotCopy;
    ASSERT_TRUE(ReadSystemStateRecord(slotCopy));
    EXPECT_EQ(slotCopy.filterScreen, -1);

    s.filtersOn = 0;
    s.savedUiLanguage = 0;
    BeginReading(WriteState(s));
    Game_SystemState off;
    ASSERT_TRUE(ReadSystemStateRecord(off));
    EXPECT_EQ(off.filterScreen, -1);
    EXPECT_EQ(g_UiLanguage, 0);
}

TEST_F(SystemStateSaveTest, EveryTruncationFailsAndLeavesTheRecordAsItWas) {
    Game_SystemState source;
    FillSavedFields(source, 5000);
    const std::vector<uint8_t> image = WriteState(source);
    Game_SystemState target;
    FillSavedFields(target, 9000);
    const std::vector<uint8_t> before = WriteState(target);
    for (int32_t cut = 0; cut < static_cast<int32_t>(image.size()); ++cut) {
        g_SaveBuffer.BeginRead(image, cut);
        ASSERT_FALSE(ReadSystemStateRecord(target)) << "cut at " << cut;
        ASSERT_EQ(g_SaveBuffer.overrun, 1) << "cut at " << cut;
    }
    EXPECT_EQ(WriteState(target), before);
}

TEST_F(SystemStateSaveTest, DamagedListCountsAreRefused) {
    // The party-name count of a version-100 record, negative or larger than the bytes left.
    for (int64_t count : {-1LL, 0x7FFFFFFFLL, 3LL}) {
        SCOPED_TRACE(count);
        SaveBytes b = CommonItems();
        b.I32(1).I32s({21, 73}).I32(-1).I32(40).U8(1).I32(count).Text32("a");
        BeginReading(b.bytes, 100);
        Game_SystemState s;
        EXPECT_FALSE(ReadSystemStateRecord(s));
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_TRUE(s.partyNames.empty());
    }
}

}  // namespace
