/*
 * Checks the built-in values that a variable store offers as numbers at 9000000 + n and as strings
 * at 9900000 + n. An access goes through Game_Variables to the state record its systemState points
 * to, or to shared state such as the run-time record, the map view, the input copies and process
 * globals. Depending on n, a write is stored, clamped, ignored or has a side effect such as a
 * graphics reload. Several tests build a second store with its own record, as a save slot has, and
 * check what its writes change in the live game. The last tests start the platform, because pads
 * and screen mode need a window.
 */
#include <ctime>

#include "i18n/message_dictionary.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/string_utils.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/system_values.h"
#include "world/world_state.h"
#include "commands/system_value_table.h"
#include "game/screen_mode.h"
#include "variables_fixture.h"

namespace {

// Puts back the clock and frame-skip settings, which are globals outside the variable store,
// before the base class cleans up.
class SystemValuesTest : public VariableStoreTest {
protected:
    void TearDown() override {
        g_SystemClockBasis = 0;
        g_SystemClockOffset = 0;
        ApplyFrameSkip(0);
        VariableStoreTest::TearDown();
    }
};

// The first three numbers lie outside the list, which ends at 146; the others are inside it but
// have no value. All read -1, before and after a write, so writing to them is harmless but has no
// effect.
TEST_F(SystemValuesTest, NumbersOutsideTheListAndDashesReadMinusOne) {
    for (int n : {-1, 147, 99999, 34, 38, 58, 86, 92, 99, 103, 106, 109, 124, 136, 139, 142, 144, 145}) {
        EXPECT_EQ(g_InterpreterState.variables.GetSystemValue(n), -1) << n;
        g_InterpreterState.variables.SetSystemValue(n, 5);
        EXPECT_EQ(g_InterpreterState.variables.GetSystemValue(n), -1) << n;
    }
    // The general number access takes the same path: 9000034 is system value 34 and 9099999 is
    // system value 99999.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000034), -1);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9099999), -1);
    // These numbers differ from the empty ones above: they read 0, and a write does not change
    // that.
    for (int n : {69, 70, 113, 114, 143}) {
        g_InterpreterState.variables.SetSystemValue(n, 5);
        EXPECT_EQ(g_InterpreterState.variables.GetSystemValue(n), 0) << n;
    }
}

// The missing record is noticed before the number is looked at: 500 is outside the list and would
// read -1 in a store that has a record, but here it reads 0.
TEST_F(SystemValuesTest, AStoreWithoutAStateRecordReadsZero) {
    Game_Variables store;
    store.systemState = nullptr;
    EXPECT_EQ(store.GetSystemValue(8), 0);
    EXPECT_EQ(store.GetSystemValue(500), 0);
    store.SetSystemValue(8, 40);  // nothing to write into
    EXPECT_EQ(store.GetNumber(9000008), 0);
}

TEST_F(SystemValuesTest, FieldsOfTheStateRecordReadAndWriteThroughTheStore) {
    g_InterpreterState.variables.SetNumber(9000008, 31);
    EXPECT_EQ(g_CoreState.systemState.defaultFontSize, 31);
    g_CoreState.systemState.playSeconds = 3600;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000029), 3600);
    g_InterpreterState.variables.SetNumber(9000030, 250);
    EXPECT_EQ(g_CoreState.systemState.secondFraction, 250);

    // The rate is set in the record directly, so the write of 5 through the store can be seen to
    // have no effect.
    g_CoreState.systemState.measuredFrameRate = 60;
    g_InterpreterState.variables.SetNumber(9000031, 5);  // read only
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000031), 60);

    // The cursor flag is reduced to 0 or 1 in both directions: writing 5 stores 1, and a stored
    // 0x80 reads as 1.
    g_InterpreterState.variables.SetNumber(9000074, 5);
    EXPECT_EQ(g_CoreState.systemState.mouseCursorShown, 1);
    g_InterpreterState.variables.SetNumber(9000074, 0);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000074), 0);
    g_CoreState.systemState.mouseCursorShown = 0x80;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000074), 1);
}

// The store follows its systemState pointer, so one number reaches different records in different
// stores. The slot's record must outlive its use by the store, which holds only the pointer.
TEST_F(SystemValuesTest, ASaveSlotStoreUsesItsOwnStateRecord) {
    Game_SystemState slotState;
    Game_Variables slot;
    slot.systemState = &slotState;
    slot.SetNumber(9000008, 17);
    EXPECT_EQ(slotState.defaultFontSize, 17);
    EXPECT_NE(g_CoreState.systemState.defaultFontSize, 17);
    EXPECT_EQ(slot.GetNumber(9000008), 17);
}

TEST_F(SystemValuesTest, FrameSkipKeepsTheWrittenValueAndClampsTheLiveSetting) {
    g_InterpreterState.variables.SetNumber(9000033, 2);
    EXPECT_EQ(g_CoreState.systemState.gameSpeedFactor, 0.25f);
    EXPECT_EQ(g_FrameSkip, 2);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000033), 2);

    Game_SystemState slotState;
    Game_Variables slot;
    slot.systemState = &slotState;
    // The live setting is first moved to 1, so that the change to 2 below can only come from the
    // slot's write.
    g_InterpreterState.variables.SetNumber(9000033, 1);
    // The slot's record keeps the 7 as written, while the live frame skip is limited to 2 and the
    // live speed factor becomes 0.25. The setting in the live record stays 1, so a slot write does
    // reach the running speed but not the live record.
    slot.SetNumber(9000033, 7);
    EXPECT_EQ(slotState.frameSkipSetting, 7);
    EXPECT_EQ(g_FrameSkip, 2);
    EXPECT_EQ(g_CoreState.systemState.gameSpeedFactor, 0.25f);
    EXPECT_EQ(g_CoreState.systemState.frameSkipSetting, 1);
}

// Tests the clamp function alone, without a store. For numbers 1 to 4 a value of -1 is replaced by
// a position, while -2 at number 3 passes unchanged, so -1 is special and not just too low. The
// other rows sit just outside a limit, as with number 125, where 0 becomes 1 and 11 becomes 10, or
// show a value that passes unchanged.
TEST_F(SystemValuesTest, WrittenValuesAreClampedAsTheirFieldsRequire) {
    struct Case {
        int n, value, stored;
    };
    g_TileSize = 32;
    g_ScreenScale = 2;
    for (Case c : {Case{1, -1, 16},
                   Case{2, -1, 304},
                   Case{3, -1, 320},
                   Case{4, -1, 85},
                   Case{3, -2, -2},
                   Case{1, 7, 7},
                   Case{15, 0, 1},
                   Case{16, -5, 1},
                   Case{15, 9, 9},
                   Case{22, 5, 3},
                   Case{22, -1, 0},
                   Case{23, -1, 0},
                   Case{42, 4, 3},
                   Case{102, -20, 0},
                   Case{100, -1, 0},
                   Case{120, 3, 2},
                   Case{122, 2, 1},
                   Case{146, -1, 0},
                   Case{125, 0, 1},
                   Case{125, 11, 10},
                   Case{129, 10001, 10000},
                   Case{130, -1, 0},
                   Case{131, -100000, -99999},
                   Case{132, 100000, 99999},
                   Case{0, -77, -77}}) {
        EXPECT_EQ(ClampSystemValueWrite(c.n, c.value), c.stored) << c.n << " " << c.value;
    }
}

// Writes pass the clamp first and then the width of the field, so a value without a limit can
// still come back different.
TEST_F(SystemValuesTest, WritesThroughTheStoreReadBackClamped) {
    struct Case {
        int n, value, readBack;
    };
    g_TileSize = 32;
    // Number 5 keeps 16 bits: 70000 - 65536 = 4464. In number 37 the low bits 0x8000 read as
    // -32768. Number 14 keeps 8 signed bits, so 300 gives 300 - 256 = 44 and 255 gives -1. Number
    // 28 holds 9999999 in full.
    for (Case c : {Case{3, -1, 320}, Case{1, -1, 16}, Case{15, 0, 1}, Case{22, 5, 3}, Case{125, 11, 10},
                   Case{134, 7, 1}, Case{102, -4, 0}, Case{131, -123456, -99999}, Case{17, -1, -1}, Case{19, 44, 44},
                   Case{5, 70000, 4464},  // int16: low bits, sign-extended
                   Case{37, 0x18000, -32768}, Case{14, 300, 44}, Case{14, 255, -1}, Case{28, 9999999, 9999999}}) {
        g_InterpreterState.variables.SetNumber(9000000 + c.n, c.value);
        EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000000 + c.n), c.readBack) << c.n << " " << c.value;
    }
    // Looks at the record itself, so a clamp done only while reading would not pass.
    EXPECT_EQ(g_CoreState.systemState.choiceWindowX, 320);
    EXPECT_EQ(g_CoreState.systemState.keyRepeatDelay, 1);
}

// The value is kept in the global g_ResetHistory, not in the store or the state record, so
// replacing both leaves it alone. It is clamped like the others: 5 is stored as 2 and -1 as 0.
TEST_F(SystemValuesTest, ResetHistoryOutlivesTheRebuild) {
    g_InterpreterState.variables.SetNumber(9000120, 5);
    g_InterpreterState.variables = Game_Variables();
    g_CoreState.systemState = Game_SystemState();
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000120), 2);
    g_InterpreterState.variables.SetNumber(9000120, -1);
    EXPECT_EQ(g_ResetHistory, 0);
}

TEST_F(SystemValuesTest, ReadOnlyFieldsIgnoreWrites) {
    for (int n : {24, 31, 32, 39, 49, 50, 121}) {
        int32_t before = g_InterpreterState.variables.GetSystemValue(n);
        // Adding 17 makes the written value differ from the current one, so an accepted write
        // could not go unnoticed.
        g_InterpreterState.variables.SetSystemValue(n, before + 17);
        EXPECT_EQ(g_InterpreterState.variables.GetSystemValue(n), before) << n;
    }
    g_CoreState.systemState.ImageChipMode = 1;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000121), 1);
}

// Values[15] is the data version. At 229 a write to the margin is dropped without effect; from 230
// on it is stored, and negative margins are allowed.
TEST_F(SystemValuesTest, ChoiceMarginsAreWritableFromDataVersion230) {
    g_GameInfo.Values[15] = 229;
    int32_t before = g_CoreState.systemState.choiceLayoutX;
    g_InterpreterState.variables.SetNumber(9000026, 30);
    EXPECT_EQ(g_CoreState.systemState.choiceLayoutX, before);
    g_GameInfo.Values[15] = 230;
    g_InterpreterState.variables.SetNumber(9000026, 30);
    g_InterpreterState.variables.SetNumber(9000027, -4);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000026), 30);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000027), -4);
}

// Numbers 53 and 54 are the cancel and sub keys. Giving cancel the code 144, which the decide key
// holds, hands the old cancel code 145 to decide, so two actions never end up on one key here.
// Code 200 is held by no other key, so it is simply stored.
TEST_F(SystemValuesTest, KeyboardKeysSwapWhenAnotherKeyHoldsTheCode) {
    g_InterpreterState.variables.SetNumber(9000053, 144);  // confirm 144, cancel 145
    EXPECT_EQ(g_CoreState.systemState.decideKey, 145);
    EXPECT_EQ(g_CoreState.systemState.cancelKey, 144);
    g_InterpreterState.variables.SetNumber(9000054, 200);
    EXPECT_EQ(g_CoreState.systemState.subKey, 200);
    // 99 and 0 lie outside the accepted codes 100 to 355, so both writes leave all three keys as
    // they were.
    g_InterpreterState.variables.SetNumber(9000054, 99);
    g_InterpreterState.variables.SetNumber(9000053, 0);
    EXPECT_EQ(g_CoreState.systemState.decideKey, 145);
    EXPECT_EQ(g_CoreState.systemState.cancelKey, 144);
    EXPECT_EQ(g_CoreState.systemState.subKey, 200);
}

// The record keeps the pad button as a bit mask, and the store turns it into a button code while
// reading; an empty mask reads 0.
TEST_F(SystemValuesTest, PadSubButtonReadsAsItsButtonCode) {
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000057), 303);  // the default mask 0x40
    g_CoreState.systemState.subPad = 0;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000057), 0);
}

// The swap also works for the decide key, and a code without another holder, 305 for the pad's
// cancel button, leaves its neighbour at 301.
TEST_F(SystemValuesTest, KeyConfigurationGoesThroughTheKeyConfigService) {
    g_InterpreterState.variables.SetNumber(9000052, 146);  // decide takes the sub key's code, sub the old decide
    EXPECT_EQ(g_CoreState.systemState.decideKey, 146);
    EXPECT_EQ(g_CoreState.systemState.subKey, 144);
    g_InterpreterState.variables.SetNumber(9000056, 305);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000056), 305);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000055), 301);
    Game_SystemState slotState;
    Game_Variables slot;
    slot.systemState = &slotState;
    // Here the slot's write stays in the slot's record; the live decide key remains 146.
    slot.SetNumber(9000052, 200);
    EXPECT_EQ(slotState.decideKey, 200);
    EXPECT_EQ(g_CoreState.systemState.decideKey, 146);
}

// These values live in the run-time record, which the test fills directly. The choice result reads
// -1 until a result is there. Choice texts start at string 40, so string 49 is texts[9].
TEST_F(SystemValuesTest, RunTimeStatesReadThroughTheRunTimeRecord) {
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000020), -1);
    g_CoreState.runtime.choice.result = 2;
    g_CoreState.runtime.systemValueInts[0] = 1;
    g_CoreState.runtime.message.lastText = "Hello";
    g_CoreState.runtime.choice.texts[9] = "tenth";
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000020), 2);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000012), 1);
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900025), "Hello");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900049), "tenth");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900040), "");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000013), 0);
    int32_t fraction = g_InterpreterState.variables.GetNumber(9000030);
    EXPECT_LE(fraction, 1999);

    // Storing a panorama name also marks that layer as pending, and only that layer: the fog flag
    // stays 0.
    g_InterpreterState.variables.SetString(9900030, nullptr, "Panorama/sky.png");
    EXPECT_EQ(g_CoreState.systemState.panoramaSetting, "Panorama/sky.png");
    EXPECT_EQ(g_CoreState.runtime.layers.panoramaPending, 1);
    EXPECT_EQ(g_CoreState.runtime.layers.fogPending, 0);
    // An event's graphic name has a number outside the system strings, and writing it asks for a
    // reload of event graphics.
    g_InterpreterState.variables.SetString(9180009, nullptr, "CharaChip/a.png");
    EXPECT_EQ(g_CoreState.runtime.eventGraphicsReload, 1);
}

// Numbers 87 to 91 are the five entries in order, so 91 is index 91 - 87 = 4. An entry that was
// never set reads -1.
TEST_F(SystemValuesTest, FollowerShadowNumbersAreThePartyList) {
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000087), -1);
    g_InterpreterState.variables.SetNumber(9000091, 12);
    EXPECT_EQ(g_CoreState.systemState.followerShadowIndices[4], 12);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000091), 12);
}

// A mask has a code only if exactly one bit from 4 to 18 is set, and the code is then 297 + bit.
// 0x10 is bit 4 and gives 301, 0x40000 is bit 18 and gives 315. Bits 3 and 19, two bits at once
// (0x30) and all bits (-1) give 0.
TEST_F(SystemValuesTest, PadSubButtonMasksReadAsButtonCodes) {
    struct Case {
        int mask, code;
    };
    for (Case c : {Case{0x10, 301}, Case{0x40, 303}, Case{0x40000, 315}, Case{0, 0}, Case{0x8, 0}, Case{0x80000, 0},
                   Case{0x30, 0}, Case{-1, 0}}) {
        EXPECT_EQ(PadMaskToButtonCode(c.mask), c.code) << c.mask;
    }
}

// The same kind of bad code is dropped silently in normal play and logged in test play. 99 and 356
// are the nearest values outside the range on either side.
TEST_F(SystemValuesTest, KeyboardKeysOutsideTheKeyRangeAreReportedInTestPlay) {
    g_InterpreterState.variables.SetNumber(9000053, 99);
    EXPECT_EQ(TakeErrorLog(), "");
    g_IsTestPlay = 1;
    g_InterpreterState.variables.SetNumber(9000054, 356);
    EXPECT_NE(TakeErrorLog().find(
                  TranslateMessageUtf8(L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました")),
              std::string::npos);
    g_InterpreterState.variables.SetNumber(9000054, 0);
    EXPECT_NE(TakeErrorLog(), "");
}

// The expected limits fit a 320 x 240 view on a map of 50 x 16 = 800 pixels. Without looping, x
// ends at 800 - 320 = 480 and y at 800 - 240 + 1 = 561. A looping map lets the view go about half
// a screen beyond each edge: 800 - 160 = 640 for x, and -159 on the other side. A map of 160
// pixels is smaller than the view and stays at 0.
TEST_F(SystemValuesTest, ScrollWritesStayInsideTheMap) {
    struct Case {
        int value, tiles, tile;
        bool loops;
        int x, y;
    };
    for (Case c :
         {Case{10000, 50, 16, false, 480, 561}, Case{-5, 50, 16, false, 0, 0}, Case{10000, 50, 16, true, 640, 681},
          Case{-1000, 50, 16, true, -159, -121}, Case{100, 10, 16, false, 0, 0}}) {
        EXPECT_EQ(ClampScrollX(c.value, c.tiles, c.tile, c.loops), c.x) << c.value << " " << c.loops;
        EXPECT_EQ(ClampScrollY(c.value, c.tiles, c.tile, c.loops), c.y) << c.value << " " << c.loops;
    }
}

// The view is kept in quarter pixels while the scroll values are whole pixels, so a write
// multiplies by 4 and a read divides by 4.
TEST_F(SystemValuesTest, ScrollValuesMoveTheMapView) {
    g_WorldState.currentMap.mapData.settings.width = 50;
    g_WorldState.currentMap.mapData.settings.height = 40;
    g_InterpreterState.variables.SetNumber(9000104, 10000);
    EXPECT_EQ(g_WorldState.currentMap.viewX, 4 * 480);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000104), 480);
    g_InterpreterState.variables.SetNumber(9000104, -5);
    EXPECT_EQ(g_WorldState.currentMap.viewX, 0);
    g_InterpreterState.variables.SetNumber(9000105, 100);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000105), 100);

    // A save slot's store never moves the live view.
    Game_SystemState slotState;
    Game_Variables slot;
    slot.systemState = &slotState;
    slot.SetNumber(9000105, 5);
    EXPECT_EQ(g_WorldState.currentMap.viewY, 400);

    // Reads fold the view into the map: past the right edge it counts from the left.
    g_WorldState.currentMap.loopHorizontal = true;
    // 810 pixels on a map 800 wide reads as 10.
    g_WorldState.currentMap.viewX = 4 * (50 * 16 + 10);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000104), 10);
    // 720 pixels is within half a screen of the right edge, so it reads as a position left of the
    // map: 720 - 800 = -80.
    g_WorldState.currentMap.viewX = 4 * (45 * 16);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000104), 45 * 16 - 50 * 16);
    // The view is at -67 quarter pixels, which is -16.75 pixels; rounding down would give -17
    // instead of -16.
    g_WorldState.currentMap.viewX = -4 * 16 - 3;  // rounds toward zero
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000104), -16);
}

// The offset is added to the running clock, so the test moves the clock to a fixed date instead of
// expecting today's. A leap day also checks the calendar conversion.
TEST_F(SystemValuesTest, TheClockFollowsItsBasisAndOffset) {
    // 2000-02-29 00:00:00 UTC, reached through the offset.
    const std::time_t target = 951782400;
    g_SystemClockBasis = 1;
    g_InterpreterState.variables.SetNumber(9000075, 1);
    const std::time_t set = std::time(nullptr);
    // The offset is a signed 32-bit number of seconds and negative here, since the target lies in
    // the past.
    g_InterpreterState.variables.SetNumber(9000083, static_cast<int32_t>(target - set));
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000075), 1);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000077), 2000);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000078), 2);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000079), 29);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000080), 0);
    // The clock runs on from the set: by no more than the seconds this test saw pass.
    const int32_t minutes = g_InterpreterState.variables.GetNumber(9000081);
    const int32_t seconds = g_InterpreterState.variables.GetNumber(9000082);
    // The target is midnight, so minutes and seconds together are the time passed since the set.
    // Comparing them with zero would fail whenever a second ticks over during the test.
    EXPECT_LE(minutes * 60 + seconds, std::time(nullptr) - set);
    g_InterpreterState.variables.SetNumber(9000077, 1990);  // read only
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000077), 2000);
    // Daylight saving depends on the zone of the machine, so only the form of the value can be
    // checked.
    int dst = g_InterpreterState.variables.GetNumber(9000076);
    EXPECT_TRUE(dst == 0 || dst == 1);
}

// The size values are divided by the screen scale: 640 / 2 = 320 and 480 / 2 = 240.
TEST_F(SystemValuesTest, StartUpSettingsReadAsTheyWereChosen) {
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    g_ScreenScale = 2;
    g_TileSize = 16;
    g_IsTestPlay = 1;
    g_ProgramVersion = 312;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000112), 1);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000115), 312);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000116), 320);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000117), 240);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000118), 16);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000119), 2);
    g_CoreState.runtime.commandCounter = 1234;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000108), 1234);

    struct Case {
        int width, height, code;
    };
    // The code comes from the configured size in g_GameInfo, not from the globals set above. Width
    // and height must both match: 640 x 360 shares its width with code 1 but reads -1.
    for (Case c : {Case{320, 240, 0}, Case{640, 480, 1}, Case{800, 600, 2}, Case{640, 360, -1}, Case{1280, 720, -1}}) {
        g_GameInfo.Values[16] = static_cast<int16_t>(c.width);
        g_GameInfo.Values[17] = static_cast<int16_t>(c.height);
        EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000084), c.code) << c.width << "x" << c.height;
    }
}

TEST_F(SystemValuesTest, TheRandomSeedCanBeSetAndRead) {
    g_InterpreterState.variables.SetNumber(9000110, 12345);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000110), 12345);
    // Reading 8999999 draws a random number, so seeding again with the same value must repeat it.
    int32_t first = g_InterpreterState.variables.GetNumber(8999999);
    g_InterpreterState.variables.SetNumber(9000110, 12345);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(8999999), first);
    // The minimal-standard step from 12345: 12345 x 16807 mod (2^31 - 1).
    g_InterpreterState.variables.SetNumber(9000110, 12345);
    // This read is done for its side effect: one draw moves the generator on by one step.
    g_InterpreterState.variables.GetNumber(8000000);
    // 12345 x 16807 = 207,482,415 is smaller than 2^31 - 1, so the modulo leaves it unchanged.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000110), 207482415);
    g_InterpreterState.variables.SetNumber(9000110, 0);  // 0 seeds from the clock
    EXPECT_NE(g_InterpreterState.variables.GetNumber(9000110), 0);
}

// Covers strings from several owners: process settings, the player, the state record and the last
// error. Numbers without a string read empty, and a negative number gives the marker text instead.
TEST_F(SystemValuesTest, SystemStrings) {
    g_DataFolderName = "Data/";
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900052), "Data/");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900008), "");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900071), "");  // no pad
    EXPECT_EQ(g_InterpreterState.variables.GetString(-9900000), "<<ERROR>>");

    g_InterpreterState.variables.SetString(9900020, nullptr, "proxy.example");
    g_InterpreterState.variables.SetString(9900021, nullptr, "8080");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900020), "proxy.example");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900021), "8080");

    g_CoreState.runtime.lastErrorText = "line1\nline2\n";
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900054), "line1\nline2\n");

    // The internal backslash code between folder names becomes one "/".
    g_InterpreterState.variables.SetString(9900010, nullptr,
                                           "CharaChip" + std::string("\x01\x02\x01\x01\x02\x01", 6) + "hero.png");
    EXPECT_EQ(g_WorldState.player.graphicName, "CharaChip/hero.png");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900010), "CharaChip/hero.png");
    g_InterpreterState.variables.SetString(9900008, nullptr, "ignored");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900008), "");
    // A plain set returns an empty string; the path clean-up is checked separately above and in
    // the GraphicPath test.
    EXPECT_EQ(SetSystemString(10, "a.png"), "");

    g_InterpreterState.variables.SetString(9900026, nullptr, "front");
    g_InterpreterState.variables.SetString(9900027, nullptr, "end");
    g_InterpreterState.variables.SetString(9900031, nullptr, "Fog/f.png");
    g_InterpreterState.variables.SetString(9900033, nullptr, "ignored.ogg");  // read only
    EXPECT_EQ(g_CoreState.systemState.messageText1, "front");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900027), "end");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900031), "Fog/f.png");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900033), "");
    g_CoreState.systemState.bgsFileName = "BGS/rain.ogg";
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900034), "BGS/rain.ogg");
    // None of the ignored writes or odd reads above may leave an entry in the error log.
    EXPECT_EQ(TakeErrorLog(), "");
}

// Every run of slashes and backslash codes, mixed or not, becomes a single slash: "a/", the code
// and "/b" together give "a/b". A control sequence with another middle byte is not a backslash and
// passes unchanged.
TEST(GraphicPath, BackslashCodesAndDoubledSlashesCollapse) {
    struct Case {
        std::string in, out;
    };
    const std::string code("\x01\x02\x01", 3);
    for (const Case& c : {Case{"a" + code + "b", "a/b"}, Case{"a//b", "a/b"}, Case{"a////b", "a/b"},
                          Case{"a/" + code + "/b", "a/b"}, Case{code, "/"}, Case{"plain.png", "plain.png"},
                          Case{std::string("\x01\x03\x01x", 4), std::string("\x01\x03\x01x", 4)}}) {
        EXPECT_EQ(NormaliseGraphicPath(c.in), c.out);
    }
}

}  // namespace

namespace {

// With the real (headless) window: pads, screen mode and the mouse copies.
class SystemValuesWithWindow : public SystemValuesTest {
protected:
    // The screen settings are reset before the platform starts, so a mode left by an earlier test
    // cannot affect the new window.
    void SetUp() override {
        SystemValuesTest::SetUp();
        PlatformScreenSettings() = ScreenModeSettings{};
        ASSERT_EQ(StartPlatform(), 0);
    }
    // The window is shut down first, then the global mode returns to 1, windowed, for the tests
    // that follow.
    void TearDown() override {
        ShutdownPlatform();
        g_WindowMode = 1;
        SystemValuesTest::TearDown();
    }
};

TEST_F(SystemValuesWithWindow, FirstPadNameAndType) {
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900070), "");
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900071), "");
    struct Case {
        int padType;
        const char* name;
    };
    for (Case c : {Case{kPadXbox360, "XBOX_360"}, Case{kPadDualShock4, "PS_DUAL_SHOCK_4"},
                   Case{kPadSwitchPro, "SWITCH_PRO_CON"}, Case{kPadUnknown, "UNKNOWN"}}) {
        int id = AttachVirtualPad(c.padType);
        ASSERT_GE(id, 0);
        // An attached pad becomes visible only after messages are processed, and the same goes for
        // its removal. Detaching at the end of each pass makes the next pad the first one again.
        ProcessMessages();
        EXPECT_EQ(g_InterpreterState.variables.GetString(9900071), c.name);
        EXPECT_EQ(g_InterpreterState.variables.GetString(9900070), GetPadName(0));
        EXPECT_FALSE(g_InterpreterState.variables.GetString(9900070).empty());
        DetachVirtualPad(id);
        ProcessMessages();
    }
    EXPECT_EQ(g_InterpreterState.variables.GetString(9900071), "");
}

// Writing the value only files a request; the window changes when the request is carried out. The
// numbers run opposite ways: value 2 is full screen with g_WindowMode 0, and value 0 is a window
// with g_WindowMode 1.
TEST_F(SystemValuesWithWindow, ScreenModeSwitchesBetweenWindowAndFullScreen) {
    g_InterpreterState.variables.SetNumber(9000138, 2);
    CarryOutScreenModeRequest();
    EXPECT_EQ(g_WindowMode, 0);
    EXPECT_FALSE(IsWindowed());
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000138), 2);
    g_InterpreterState.variables.SetNumber(9000138, 0);
    CarryOutScreenModeRequest();
    EXPECT_EQ(g_WindowMode, 1);
    EXPECT_TRUE(IsWindowed());
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000138), 0);
    // The unknown mode must leave the window as the previous request set it.
    g_InterpreterState.variables.SetNumber(9000138, 3);  // no such mode
    CarryOutScreenModeRequest();
    EXPECT_EQ(g_WindowMode, 1);
}

// Reads and writes use the copies in the input state, so a script can move the game's idea of the
// mouse on one axis without changing the other.
TEST_F(SystemValuesWithWindow, MouseValuesAreTheGameCopies) {
    g_CoreState.inputState.mouseX = 12;
    g_CoreState.inputState.mouseY = 34;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000071), 12);
    g_InterpreterState.variables.SetNumber(9000072, 100);
    EXPECT_EQ(g_CoreState.inputState.mouseY, 100);
    EXPECT_EQ(g_CoreState.inputState.mouseX, 12);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000111), IsWindowActive() ? 1 : 0);
}

}  // namespace
