// One row per system value and per system string. A value's row says where it is kept and how
// it reads and writes; the reads and writes longer than a line are named in
// commands/system_value_access.h.
#include "commands/system_value_table.h"

#include <algorithm>
#include <iterator>

#include "platform/clock.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_random.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_key_config.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/call_chain.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "interpreter/system_values.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "sound/playing_music.h"
#include "net/download.h"
#include "commands/system_value_access.h"

namespace {

using S = Game_SystemState;

// The bounds are template parameters so that each pair makes a plain function, whose address fits
// the `clamp` pointer of a constexpr row. Between<0, 3> turns 5 into 3 and -2 into 0. Low must not
// exceed High, since std::clamp is undefined for reversed bounds.
template <int32_t Low, int32_t High>
int32_t Between(int32_t value) {
    return std::clamp(value, Low, High);
}
// Sets only a lower bound: AtLeast<1> turns 0 and negative numbers into 1, as the two key-repeat
// rows need, and lets larger values through unchanged.
template <int32_t Low>
int32_t AtLeast(int32_t value) {
    return std::max(value, Low);
}

// Used as a divisor by ChoiceYOrDefault and by rows 116 and 117, so a scale of zero or less counts
// as 1 to avoid a division by zero. Row 119 reports g_ScreenScale itself, without this correction.
int Scale() { return g_ScreenScale > 0 ? g_ScreenScale : 1; }

// Window positions 1-4: -1 places the window where the game starts it.
int32_t MessageXOrDefault(int32_t value) { return value == -1 ? g_TileSize / 2 : value; }
// These four functions sit in the `clamp` slot of their rows, so -1 is replaced when the value is
// stored and a later read gives the computed position, not -1. With 32-pixel tiles this one stores
// 304. Only -1 is special: -2 is kept as a position.
int32_t MessageYOrDefault(int32_t value) { return value == -1 ? static_cast<int32_t>(g_TileSize * 9.5) : value; }
// Ten tiles from the left, so 320 with 32-pixel tiles.
int32_t ChoiceXOrDefault(int32_t value) { return value == -1 ? g_TileSize * 10 : value; }
// The start height is given in unscaled pixels and divided as integers: scale 2 gives 85, scale 3
// gives 56.
int32_t ChoiceYOrDefault(int32_t value) { return value == -1 ? 170 / Scale() : value; }

// Serves the rows that must read as a steady 0. A row with neither `read` nor `field` would read
// as -1 instead, so the two kinds are not interchangeable.
int32_t ReadZero(S&, int) { return 0; }

// Values 26 and 27 are kept from game data 2.30 on.
void WriteFromVersion230(S& state, int n, int32_t value) {
    // With older data the write is dropped silently, while reads still return whatever the field
    // holds. The store goes through StoreSystemValue because WriteSystemValue would find this same
    // function in the row and call it again without end.
    if (g_GameInfo.DataVersion() >= kDataVersion2_30) StoreSystemValue(state, n, value);
}

// Only row 52 uses this, which makes the key index 0; rows 53 and 54 go to WriteKeyboardKey. The
// `true` selects the keyboard side of the key configuration, as it does for system strings 1 to 3.
void SetKeyboardKey(S& state, int n, int32_t value) { SetKeyConfig(value, n - 52, true, &state); }
// Rows 55 and 56 become button indices 0 and 1. Row 57 has its own reader, ReadSubPad, which
// converts the stored pad mask to a button code.
int32_t ReadPadButton(S& state, int n) { return GetKeyConfig(n - 55, false, &state); }
// Covers rows 55 to 57 as button indices 0 to 2. The value goes to SetKeyConfig together with the
// state, so the row's `field` plays no part in an ordinary write; it would be used only by a
// direct StoreSystemValue.
void SetPadButton(S& state, int n, int32_t value) { SetKeyConfig(value, n - 55, false, &state); }

// clang-format off
constexpr SystemValueRow kValueRows[] = {
    {.n = 0, .field = FieldOf<&S::systemValue0>},
    {.n = 1, .field = FieldOf<&S::messageWindowX>, .clamp = MessageXOrDefault},
    {.n = 2, .field = FieldOf<&S::messageWindowY>, .clamp = MessageYOrDefault},
    {.n = 3, .field = FieldOf<&S::choiceWindowX>, .clamp = ChoiceXOrDefault},
    {.n = 4, .field = FieldOf<&S::choiceWindowY>, .clamp = ChoiceYOrDefault},
    {.n = 5, .field = FieldOf<&S::messagePlacementX>},
    {.n = 6, .field = FieldOf<&S::messagePlacementY>},
    {.n = 7, .field = FieldOf<&S::choiceValue>},
    {.n = 8, .field = FieldOf<&S::defaultFontSize>},
    {.n = 9, .field = FieldOf<&S::messageSpeed>},
    {.n = 10, .field = FieldOf<&S::messageValue>},
    {.n = 11, .field = FieldOf<&S::stringPictureSpeed>},
    // The run-time record keeps the message-shown flag in the first of its two system-value ints.
    {.n = 12, .read = [](S&, int) { return g_CoreState.runtime.systemValueInts[0]; }, .readOnly = true},
    {.n = 13, .read = [](S&, int) { return g_InterpreterState.mainInterpreter.list != nullptr ? 1 : 0; }, .readOnly = true},
    {.n = 14, .field = FieldOf<&S::choiceOption>},
    {.n = 15, .field = FieldOf<&S::keyRepeatDelay>, .clamp = AtLeast<1>},
    {.n = 16, .field = FieldOf<&S::keyRepeatInterval>, .clamp = AtLeast<1>},
    {.n = 17, .field = ElementOf<&S::choiceSounds, 0>},
    {.n = 18, .field = ElementOf<&S::choiceSounds, 1>},
    {.n = 19, .field = ElementOf<&S::choiceSounds, 2>},
    {.n = 20, .read = [](S&, int) { return g_CoreState.runtime.choice.result; }, .readOnly = true},
    {.n = 21, .field = FieldOf<&S::textEngineValue>},
    {.n = 22, .field = FieldOf<&S::choiceLayout>, .clamp = Between<0, 3>},
    {.n = 23, .field = FieldOf<&S::textObjectValue>, .clamp = AtLeast<0>},
    {.n = 24, .field = FieldOf<&S::savedDataFlag>, .readOnly = true},
    {.n = 25, .field = FieldOf<&S::lastSaveSlot>},
    {.n = 26, .field = FieldOf<&S::choiceLayoutX>, .write = WriteFromVersion230},
    {.n = 27, .field = FieldOf<&S::choiceLayoutY>, .write = WriteFromVersion230},
    {.n = 28, .field = FieldOf<&S::elapsedFrames>},
    {.n = 29, .field = FieldOf<&S::playSeconds>},
    {.n = 30, .read = [](S&, int) { return std::min(GetMilliseconds() - g_CoreState.runtime.timing.secondStart, 1999); },
              .write = [](S& state, int, int32_t value) { state.secondFraction = value; }},
    {.n = 31, .field = FieldOf<&S::measuredFrameRate>, .readOnly = true},
    {.n = 32, .field = FieldOf<&S::drawnFrameRate>, .readOnly = true},
    {.n = 33, .field = FieldOf<&S::frameSkipSetting>, .write = WriteFrameSkip},
    {.n = 34},
    {.n = 35, .read = [](S&, int) { return g_WorldState.player.UpdateOffGridFlag() ? 1 : 0; }, .readOnly = true},
    {.n = 36, .field = FieldOf<&S::heroShadowIndex>},
    {.n = 37, .field = FieldOf<&S::followerSpacing>},
    {.n = 38},
    {.n = 39, .field = FieldOf<&S::stringInputActive>, .readOnly = true},
    {.n = 40, .field = FieldOf<&S::stringInputBoxX>},
    {.n = 41, .field = FieldOf<&S::stringInputBoxY>},
    {.n = 42, .field = FieldOf<&S::stringInputFontStyle>, .clamp = Between<0, 3>},
    {.n = 43, .read = ReadDownloadProgress, .readOnly = true},
    {.n = 44, .read = ReadDownloadProgress, .readOnly = true},
    {.n = 45, .read = ReadDownloadProgress, .readOnly = true},
    {.n = 46, .read = ReadDownloadProgress, .readOnly = true},
    {.n = 47, .read = ReadDownloadProgress, .readOnly = true},
    {.n = 48, .read = ReadDownloadProgress, .write = [](S&, int, int32_t value) { if (value == -1) AbortDownload(); }},
    {.n = 49, .field = FieldOf<&S::characterYShift>, .readOnly = true},
    {.n = 50, .field = FieldOf<&S::routeNoWait>, .readOnly = true},
    {.n = 51, .read = [](S&, int) { return g_DownloadRequest.statusCode; }, .readOnly = true},
    {.n = 52, .field = FieldOf<&S::decideKey>, .write = SetKeyboardKey},
    {.n = 53, .field = FieldOf<&S::cancelKey>, .write = WriteKeyboardKey},
    {.n = 54, .field = FieldOf<&S::subKey>, .write = WriteKeyboardKey},
    {.n = 55, .field = FieldOf<&S::decidePad>, .read = ReadPadButton, .write = SetPadButton},
    {.n = 56, .field = FieldOf<&S::cancelPad>, .read = ReadPadButton, .write = SetPadButton},
    {.n = 57, .field = FieldOf<&S::subPad>, .read = ReadSubPad, .write = SetPadButton},
    {.n = 58},
    {.n = 59, .field = FieldOf<&S::keyInputOption1>},
    {.n = 60, .field = FieldOf<&S::keyInputOption2>},
    {.n = 61, .field = FieldOf<&S::fogNumber>, .write = WriteBackdropNumber},
    {.n = 62, .field = FieldOf<&S::fogSpeedX>},
    {.n = 63, .field = FieldOf<&S::fogSpeedY>},
    {.n = 64, .field = FieldOf<&S::fogBlend>},
    {.n = 65, .field = FieldOf<&S::fogOpacity>},
    {.n = 66, .field = FieldOf<&S::panoramaNumber>, .write = WriteBackdropNumber},
    {.n = 67, .field = FieldOf<&S::panoramaSpeedX>},
    {.n = 68, .field = FieldOf<&S::panoramaSpeedY>},
    {.n = 69, .read = ReadZero, .readOnly = true},
    {.n = 70, .read = ReadZero, .readOnly = true},
    {.n = 71, .read = [](S&, int) { return g_CoreState.inputState.mouseX; }, .write = WriteMouseX},
    {.n = 72, .read = [](S&, int) { return g_CoreState.inputState.mouseY; }, .write = WriteMouseY},
    {.n = 73, .field = FieldOf<&S::windowKeyMode>},
    {.n = 74, .field = FieldOf<&S::mouseCursorShown>,
              .read = [](S& state, int) { return state.mouseCursorShown != 0 ? 1 : 0; },
              .write = WriteMouseCursorShown},
    {.n = 75, .read = [](S&, int) { return g_SystemClockBasis; },
              .write = [](S&, int, int32_t value) { g_SystemClockBasis = value; }},
    {.n = 76, .read = ReadDaylightSaving, .readOnly = true},
    {.n = 77, .read = [](S&, int) { return ReadClockPart(&std::tm::tm_year, 1900); }, .readOnly = true},
    {.n = 78, .read = [](S&, int) { return ReadClockPart(&std::tm::tm_mon, 1); }, .readOnly = true},
    {.n = 79, .read = [](S&, int) { return ReadClockPart(&std::tm::tm_mday, 0); }, .readOnly = true},
    {.n = 80, .read = [](S&, int) { return ReadClockPart(&std::tm::tm_hour, 0); }, .readOnly = true},
    {.n = 81, .read = [](S&, int) { return ReadClockPart(&std::tm::tm_min, 0); }, .readOnly = true},
    {.n = 82, .read = [](S&, int) { return ReadClockPart(&std::tm::tm_sec, 0); }, .readOnly = true},
    {.n = 83, .read = [](S&, int) { return g_SystemClockOffset; },
              .write = [](S&, int, int32_t value) { g_SystemClockOffset = value; }},
    {.n = 84, .read = ReadScreenSizeCode, .readOnly = true},
    {.n = 85, .read = [](S&, int) { return g_SoftMode == 1 ? 1 : 0; }, .readOnly = true},
    {.n = 86},
    {.n = 87, .read = ReadFollowerShadow, .write = WriteFollowerShadow},
    {.n = 88, .read = ReadFollowerShadow, .write = WriteFollowerShadow},
    {.n = 89, .read = ReadFollowerShadow, .write = WriteFollowerShadow},
    {.n = 90, .read = ReadFollowerShadow, .write = WriteFollowerShadow},
    {.n = 91, .read = ReadFollowerShadow, .write = WriteFollowerShadow},
    {.n = 92},
    {.n = 93},
    {.n = 94},
    {.n = 95, .field = ElementOf<&S::bgmPlayValues, 0>, .write = WriteMusicVolume},
    {.n = 96, .read = [](S&, int) { return ReadSoundTempo(0); },
              .write = [](S&, int, int32_t value) { ApplySoundTempo(0, value); }},
    {.n = 97, .field = ElementOf<&S::bgsPlayValues, 0>, .write = WriteMusicVolume},
    {.n = 98, .read = [](S&, int) { return ReadSoundTempo(1); },
              .write = [](S&, int, int32_t value) { ApplySoundTempo(1, value); }},
    {.n = 99},
    {.n = 100, .field = FieldOf<&S::bgmVolume>, .write = WriteVolumeCorrection, .clamp = AtLeast<0>},
    {.n = 101, .field = FieldOf<&S::bgsVolume>, .write = WriteVolumeCorrection, .clamp = AtLeast<0>},
    {.n = 102, .field = FieldOf<&S::seVolume>, .clamp = AtLeast<0>},
    {.n = 103},
    {.n = 104, .read = ReadViewX, .write = WriteScroll},
    {.n = 105, .read = ReadViewY, .write = WriteScroll},
    {.n = 106},
    {.n = 107},
    {.n = 108, .read = [](S&, int) { return g_CoreState.runtime.commandCounter; }, .readOnly = true},
    {.n = 109},
    {.n = 110, .read = [](S&, int) { return GameRandom(kGameRandomGet); },
               .write = [](S&, int, int32_t value) { GameRandom(kGameRandomSet, value); }},
    {.n = 111, .read = [](S&, int) { return IsPlatformStarted() && IsWindowActive() ? 1 : 0; }, .readOnly = true},
    {.n = 112, .read = [](S&, int) { return g_IsTestPlay; }, .readOnly = true},
    {.n = 113, .read = ReadZero, .readOnly = true},
    {.n = 114, .read = ReadZero, .readOnly = true},
    {.n = 115, .read = [](S&, int) { return g_ProgramVersion; }, .readOnly = true},
    {.n = 116, .read = [](S&, int) { return g_ScreenWidth / Scale(); }, .readOnly = true},
    {.n = 117, .read = [](S&, int) { return g_ScreenHeight / Scale(); }, .readOnly = true},
    {.n = 118, .read = [](S&, int) { return g_TileSize; }, .readOnly = true},
    {.n = 119, .read = [](S&, int) { return g_ScreenScale; }, .readOnly = true},
    {.n = 120, .read = [](S&, int) { return g_ResetHistory; },
               .write = [](S&, int n, int32_t value) { g_ResetHistory = ClampSystemValueWrite(n, value); },
               .clamp = Between<0, 2>},
    {.n = 121, .field = FieldOf<&S::ImageChipMode>, .readOnly = true},
    {.n = 122, .field = FieldOf<&S::SubPixelDrawing>, .clamp = Between<0, 1>},
    {.n = 123, .field = FieldOf<&S::pictureOption>, .clamp = Between<0, 1>},
    {.n = 124},
    {.n = 125, .field = FieldOf<&S::fontThickness>, .write = WriteFontThickness, .clamp = Between<1, 10>},
    {.n = 126},
    {.n = 127, .field = FieldOf<&S::layersLeftOut>, .clamp = Between<0, 1>},
    {.n = 128},
    {.n = 129, .field = FieldOf<&S::diagonalSpeedPercentX>, .clamp = Between<0, 10000>},
    {.n = 130, .field = FieldOf<&S::diagonalSpeedPercentY>, .clamp = Between<0, 10000>},
    {.n = 131, .field = FieldOf<&S::cameraOffsetX>, .clamp = Between<-99999, 99999>},
    {.n = 132, .field = FieldOf<&S::cameraOffsetY>, .clamp = Between<-99999, 99999>},
    {.n = 133},
    {.n = 134, .field = FieldOf<&S::hatSwitchOn>, .clamp = Between<0, 1>},
    {.n = 135, .field = FieldOf<&S::stickSwitchOn>, .clamp = Between<0, 1>},
    {.n = 136},
    {.n = 137, .read = ReadWindowScale, .write = WriteWindowScale},
    // The game switches the window once the frame's interpreters have run.
    {.n = 138, .read = ReadScreenMode,
               .write = [](S&, int, int32_t value) {
                   // Values outside 0 to 2 leave the request as it was. That also keeps out -1,
                   // which ReadScreenMode takes to mean that no change is waiting.
                   if (value >= 0 && value <= 2) g_CoreState.runtime.request.ChangeScreenMode(value);
               }},
    {.n = 139},
    {.n = 140},
    {.n = 141},
    {.n = 142},
    {.n = 143, .read = ReadZero, .readOnly = true},
    {.n = 144},
    {.n = 145},
    {.n = 146, .field = FieldOf<&S::padSelection>, .clamp = Between<0, 1>},
};
// clang-format on

// Row n is value n, up to the last: a missing, doubled or misplaced row fails the build.
consteval bool EveryValueHasItsRow() {
    // The loop below checks only the rows that are present, so a table cut short at the end would
    // pass it; comparing the length with kLastSystemValue + 1, here 147 rows for values 0 to 146,
    // catches that case.
    if (std::size(kValueRows) != static_cast<size_t>(kLastSystemValue) + 1) return false;
    for (size_t i = 0; i < std::size(kValueRows); ++i) {
        // This match of position and number is what lets the functions below take kValueRows[n]
        // directly instead of searching. A value with nothing to offer therefore still needs its
        // bare row, such as 34 or 58, to keep later rows in place.
        if (kValueRows[i].n != static_cast<int>(i)) return false;
        // WriteSystemValue returns before it looks at `write` or `clamp` of a read-only row, so
        // either of them there would mislead the reader; the build refuses the combination.
        if (kValueRows[i].readOnly && (kValueRows[i].write != nullptr || kValueRows[i].clamp != nullptr)) return false;
    }
    return true;
}
static_assert(EveryValueHasItsRow());

// Stores the text in the state field that the row's `text` accessor points to. The lookup result
// is dereferenced without a test, so n must belong to a row with a `text`; rows 26, 27, 30 and 31
// are the ones that call it. Rows 30 and 31 also set a pending flag after the store, so that flag
// is raised only once the new text is in place.
void StoreText(int n, std::string value) { *FindSystemStringRow(n)->text(g_CoreState.systemState) = std::move(value); }

// Strings 40 to 49 map to texts 0 to 9, so string 43 is the fourth choice. The index is not
// checked, which means the choice record must keep room for ten texts and no row outside 40 to 49
// may use this reader. The text is returned as a copy, so a later change to the choices does not
// alter it.
std::string ReadChoiceText(int n) { return g_CoreState.runtime.choice.texts[n - 40]; }

// clang-format off
constexpr SystemStringRow kStringRows[] = {
    {.n = 1, .read = [](int n) { return GetKeyConfigName(n - 1, true); }},
    {.n = 2, .read = [](int n) { return GetKeyConfigName(n - 1, true); }},
    {.n = 3, .read = [](int n) { return GetKeyConfigName(n - 1, true); }},
    {.n = 4, .read = [](int n) { return GetKeyConfigName(n - 4, false); }},
    {.n = 5, .read = [](int n) { return GetKeyConfigName(n - 4, false); }},
    {.n = 6, .read = [](int n) { return GetKeyConfigName(n - 4, false); }},
    {.n = 10, .read = ReadCharacterGraphicName, .write = WriteCharacterGraphicName},
    {.n = 11, .read = ReadCharacterGraphicName, .write = WriteCharacterGraphicName},
    {.n = 12, .read = ReadCharacterGraphicName, .write = WriteCharacterGraphicName},
    {.n = 13, .read = ReadCharacterGraphicName, .write = WriteCharacterGraphicName},
    {.n = 14, .read = ReadCharacterGraphicName, .write = WriteCharacterGraphicName},
    {.n = 15, .read = ReadCharacterGraphicName, .write = WriteCharacterGraphicName},
    {.n = 20, .read = [](int) { return g_ProxyHost; },
              .write = [](int, std::string value) { g_ProxyHost = std::move(value); }},
    {.n = 21, .read = [](int) { return g_ProxyPort; },
              .write = [](int, std::string value) { g_ProxyPort = std::move(value); }},
    {.n = 25, .read = [](int) { return g_CoreState.runtime.message.lastText; }},
    {.n = 26, .text = TextOf<&S::messageText1>, .write = StoreText},
    {.n = 27, .text = TextOf<&S::messageText2>, .write = StoreText},
    {.n = 30, .text = TextOf<&S::panoramaSetting>,
              .write = [](int n, std::string value) { StoreText(n, std::move(value)); g_CoreState.runtime.layers.panoramaPending = 1; }},
    {.n = 31, .text = TextOf<&S::fogSetting>,
              .write = [](int n, std::string value) { StoreText(n, std::move(value)); g_CoreState.runtime.layers.fogPending = 1; }},
    {.n = 33, .text = TextOf<&S::bgmFileName>},
    {.n = 34, .text = TextOf<&S::bgsFileName>},
    {.n = 40, .read = ReadChoiceText},
    {.n = 41, .read = ReadChoiceText},
    {.n = 42, .read = ReadChoiceText},
    {.n = 43, .read = ReadChoiceText},
    {.n = 44, .read = ReadChoiceText},
    {.n = 45, .read = ReadChoiceText},
    {.n = 46, .read = ReadChoiceText},
    {.n = 47, .read = ReadChoiceText},
    {.n = 48, .read = ReadChoiceText},
    {.n = 49, .read = ReadChoiceText},
    {.n = 52, .read = [](int) { return g_DataFolderName; }},
    {.n = 54, .read = [](int) { return g_CoreState.runtime.lastErrorText; }},
    {.n = 55, .read = [](int) { return DescribeCallChain(g_CoreState.runningInterpreter, 0); }},
    {.n = 70, .read = ReadFirstPadName},
    {.n = 71, .read = ReadFirstPadTypeName},
};
// clang-format on

// Sorted, one row per number: a duplicate or a row out of place fails the build.
static_assert(std::ranges::adjacent_find(kStringRows, std::ranges::greater_equal{}, &SystemStringRow::n) ==
              std::ranges::end(kStringRows));

}  // namespace

// Both spans view the constexpr tables without copying, and they stay valid for the whole run. In
// this one the index equals the value's number.
std::span<const SystemValueRow> SystemValueRows() { return kValueRows; }
// Here the numbers have gaps, so an index is not a string number: the row at index 6 is string 10.
// Use FindSystemStringRow to go from a number to its row.
std::span<const SystemStringRow> SystemStringRows() { return kStringRows; }

// Gives the row of string n, or nullptr when the number has none, which callers have to expect for
// an id that comes from game data. The pointer leads into the constant table and needs no release.
const SystemStringRow* FindSystemStringRow(int n) {
    // The binary search relies on the ascending order asserted above. It stops at the first row
    // whose number is not below n: for 7 that is row 10, and for 72 it is the end of the table.
    const auto* row = std::ranges::lower_bound(kStringRows, n, {}, &SystemStringRow::n);
    // The end test must come before row->n, because the end position holds no row. The comparison
    // of numbers then turns a near miss, such as row 10 found for 7, into nullptr.
    return row != std::ranges::end(kStringRows) && row->n == n ? row : nullptr;
}

// The number must lie in 0 to kLastSystemValue, since the row is indexed without a check;
// ReadOutsideNumber makes that check before it calls.
int32_t ReadSystemValue(Game_SystemState& state, int n) {
    const SystemValueRow& row = kValueRows[n];
    // A `read` function takes precedence over the field, so row 74 can report its stored flag as
    // exactly 0 or 1 although it also names a field.
    if (row.read != nullptr) return row.read(state, n);
    // A bare row, such as 34, has no source and gives -1, the same answer ReadOutsideNumber gives
    // for a number past the last value.
    return row.field != nullptr ? ReadSystemStateField(row.field(state)) : -1;
}

// Tries the row's properties in a fixed order: read-only first, then its own write function, then
// the plain store into the field. As with the read, n must be in range, because nothing here
// checks it.
void WriteSystemValue(Game_SystemState& state, int n, int32_t value) {
    const SystemValueRow& row = kValueRows[n];
    // A write to a read-only value is ignored without any report, so the event that asked for it
    // carries on as if it had worked.
    if (row.readOnly) return;
    // A write function receives the value as it was given, before any clamping. It has to apply
    // the row's limit itself, either through ClampSystemValueWrite, as row 120 does to turn 5 into
    // 2, or by passing the value on to StoreSystemValue.
    if (row.write != nullptr) row.write(state, n, value);
    else StoreSystemValue(state, n, value);
}

// Applies the row's `clamp` and changes nothing in the state, so a write function can ask for the
// final value before it acts on it. For value 15 a 0 becomes 1; for value 1 a -1 becomes half a
// tile, 16 with 32-pixel tiles.
int32_t ClampSystemValueWrite(int n, int32_t value) {
    // Unlike the read and write functions, this one accepts any number; one outside the table has
    // no limit and the value comes back unchanged.
    if (n < 0 || n > kLastSystemValue) return value;
    const SystemValueRow& row = kValueRows[n];
    return row.clamp != nullptr ? row.clamp(value) : value;
}

// Puts a value into the row's field, past both the read-only mark and the `write` function. That
// makes it the step a write function can finish with, without being called again itself. The
// number must be in range here too.
void StoreSystemValue(Game_SystemState& state, int n, int32_t value) {
    const SystemValueRow& row = kValueRows[n];
    // Clamping happens at the store, so direct callers get the row's limits as well. A row without
    // a field, such as 71, has nowhere to keep the value, and the call does nothing.
    if (row.field != nullptr) WriteSystemStateField(row.field(state), ClampSystemValueWrite(n, value));
}
