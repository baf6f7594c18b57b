/*
 * Connects the code behind g_VariableLinks to the running game: small functions read or change the
 * map, characters, sound, window, mouse and pads, and InstallVariableLinks stores them in that
 * table. It has to run before anything reaches these functions through the links. The character
 * functions share one path, in which PropertyCharacter turns a target into a character and a null
 * result becomes false. The rest work straight on global state, so a write is seen by the next
 * read.
 */
#include "interpreter/variable_links.h"

#include <algorithm>

#include "devtools/function_keys.h"
#include "core/game_ini.h"
#include "core/input_key_config.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "game/screen_mode.h"
#include "game/screen_resource_reload.h"
#include "core/window_hooks.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/execution_point.h"
#include "data/game_info.h"
#include "interpreter/call_chain.h"
#include "interpreter/main_interpreter.h"
#include "net/download.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "screen/font_cache.h"
#include "sound/midi_synth.h"
#include "sound/sound_manager.h"
#include "screen/picture_file_name.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/map_drawing.h"

namespace {

// Used before their definitions below.
int NormalisePropertyDirection(int value, bool mapEvent, bool hasEightDirectionChip);
void ApplyMouseCursorShown(bool shown);

int CurrentMapIdForVariables() { return g_CurrentMap.mapId; }

namespace {

// For a map event the number goes to FindEvent; otherwise 0 is the player and 1 upwards are the
// followers, one above their index. With three followers, 3 gives index 2 and 4 gives null.
// Callers use the pointer within their own call and do not keep it.
Game_Character* PropertyCharacter(PropertyTarget target) {
    if (target.mapEvent) return g_CurrentMap.FindEvent(target.number);
    if (target.number == 0) return &g_Player;
    if (target.number >= 1 && static_cast<size_t>(target.number) <= g_Player.followers.size()) {
        return &g_Player.followers[static_cast<size_t>(target.number - 1)];
    }
    return nullptr;
}

}  // namespace

// False means that there is no such character, and `value` is then untouched. An unknown field
// still returns true, with 0.
bool ReadCharacterProperty(PropertyTarget target, int field, int32_t& value) {
    Game_Character* c = PropertyCharacter(target);
    if (c == nullptr) return false;
    switch (field) {
    // Fields 0 and 1 are half the stored position, with the remainder dropped: a stored 7 reads as
    // 3. Fields 2 and 3 give the same position undivided.
    case 0: value = c->x / 2; break;
    case 1: value = c->y / 2; break;
    case 2: value = c->x; break;
    case 3: value = c->y; break;
    case 4: value = c->height; break;
    case 5: value = c->shadowIndex.empty() ? 0 : c->shadowIndex[0]; break;
    case 6: value = c->direction; break;
    case 7: value = c->pixelOffsetX; break;
    case 8: value = c->pixelOffsetY; break;
    default: value = 0; break;
    }
    return true;
}

// The result tells only whether the character exists: an unknown field changes nothing and still
// returns true.
bool WriteCharacterProperty(PropertyTarget target, int field, int32_t value) {
    Game_Character* c = PropertyCharacter(target);
    if (c == nullptr) return false;
    // Doubled in 64 bits, because a script value may not fit after it: 1,500,000,000 becomes
    // 2,147,483,647 instead of overflowing.
    const int32_t doubled = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} * 2, INT32_MIN, INT32_MAX));
    // Fields 7 and 8 name a wanted offset, while MoveByPixels is given the way still to go: wanted
    // 10 with 4 now gives 6. The subtraction is widened for the same reason as the doubling.
    auto offsetMove = [](int32_t wanted, int32_t now) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{wanted} - now, INT32_MIN, INT32_MAX));
    };
    switch (field) {
    // The cell changes; the drawn position glides there as after a step.
    case 0: c->SetCell(doubled, c->y); break;
    case 1: c->SetCell(c->x, doubled); break;
    case 2: c->SetCell(value, c->y); break;
    case 3: c->SetCell(c->x, value); break;
    case 4: c->height = value; break;
    case 5:
        // The refresh comes before the write, so the new value lands on whatever the refresh
        // leaves.
        if (target.mapEvent) c->Refresh(1);
        c->shadowIndex.at(0) = static_cast<uint8_t>(value & 0xFF);
        // The system state has its own copy for the player and for the followers, which must be
        // written along with the character's.
        if (!target.mapEvent && target.number == 0) g_SystemState.heroShadowIndex = static_cast<int16_t>(value);
        // A follower beyond the end of this list changes on the character alone.
        if (!target.mapEvent && target.number >= 1 && static_cast<size_t>(target.number) <= g_SystemState.followerShadowIndices.size()) {
            g_SystemState.followerShadowIndices[static_cast<size_t>(target.number - 1)] = value;
        }
        break;
    case 6:
        if (target.mapEvent) c->Refresh(1);
        // eightDirChip is read after the refresh, so the direction is fitted to the event's
        // refreshed state.
        c->direction = static_cast<int16_t>(NormalisePropertyDirection(value, target.mapEvent, c->eightDirChip != 0));
        break;
    case 7: c->MoveByPixels(offsetMove(value, c->pixelOffsetX), 0); break;
    case 8: c->MoveByPixels(0, offsetMove(value, c->pixelOffsetY)); break;
    default: break;
    }
    return true;
}

// When the character is missing, `fileName` keeps its old content.
bool ReadCharacterGraphic(PropertyTarget target, std::string& fileName) {
    Game_Character* c = PropertyCharacter(target);
    if (c == nullptr) return false;
    fileName = c->graphicName;
    return true;
}

bool WriteCharacterGraphic(PropertyTarget target, const std::string& fileName) {
    Game_Character* c = PropertyCharacter(target);
    if (c == nullptr) return false;
    if (target.mapEvent) c->Refresh(1);
    c->SetGraphic(fileName);
    return true;
}

// Turns any number into a direction that the character can show. The value is first held to 1 to
// 9, so 0 counts as 1 and 12 as 9; 2, 4, 6 and 8 then pass unchanged, and the odd ones depend on
// the character.
int NormalisePropertyDirection(int value, bool mapEvent, bool hasEightDirectionChip) {
    int direction = std::clamp(value, 1, 9);
    if (direction % 2 == 0) return direction;
    // Diagonals stay as they are; 5 is no direction and becomes 2.
    if (hasEightDirectionChip) return direction == 5 ? 2 : direction;
    if (mapEvent) return 2;
    // Without diagonals, 1, 3 and 5 become 2, while 7 and 9 become 8. A map event has already been
    // given 2 for all of them.
    return direction < 7 ? 2 : 8;
}

// The run-time record keeps the message-shown flag in the first of its two system-value ints.
int RuntimeMessageShown() { return g_Runtime.systemValueInts[0]; }
int RuntimeChoiceCursor() { return g_Runtime.choiceResult; }
std::string RuntimeMessageText() { return g_Runtime.lastMessageText; }
// An index outside 0 to 9 gives an empty text, so callers need no check of their own.
std::string RuntimeChoiceText(int index) {
    return index >= 0 && index < 10 ? g_Runtime.choiceTexts[index] : std::string();
}
// This and the two functions below only raise a flag in the run-time record; nothing is reloaded
// during the call.
void MarkPanoramaChanged() { g_Runtime.panoramaPending = 1; }
void MarkFogChanged() { g_Runtime.fogPending = 1; }
void MarkCharacterGraphicsChanged() { g_Runtime.eventGraphicsReload = 1; }
int MainInterpreterRunning() { return g_MainInterpreter.list != nullptr ? 1 : 0; }
// Capped, since the time since secondStart can pass a full second when that mark is moved late:
// 2500 reads as 1999.
int MillisecondsIntoSecond() { return std::min(GetMilliseconds() - g_Runtime.secondStart, 1999); }

int HeroBetweenTiles() { return g_Player.UpdateOffGridFlag() ? 1 : 0; }

// The result is true in every case. The view position comes back exactly as stored, in the unit
// that WriteMapViewX and WriteMapViewY take.
bool ReadMapView(int& x, int& y, int& widthTiles, int& heightTiles, bool& loopX, bool& loopY) {
    x = g_CurrentMap.viewX;
    y = g_CurrentMap.viewY;
    widthTiles = g_CurrentMap.GetWidth();
    heightTiles = g_CurrentMap.GetHeight();
    loopX = g_CurrentMap.loopHorizontal;
    loopY = g_CurrentMap.loopVertical;
    return true;
}
// Stored as given, without a check against the map's size or its looping; the range is up to the
// caller.
void WriteMapViewX(int quarterPixels) { g_CurrentMap.viewX = quarterPixels; }
void WriteMapViewY(int quarterPixels) { g_CurrentMap.viewY = quarterPixels; }
// Acts at once, unlike MarkFogChanged, and does nothing while there is no fog layer.
void ReloadFogByNumber() {
    if (g_Runtime.fogLayer) ChangeFogByNumber(*g_Runtime.fogLayer);
}
void ReloadPanoramaByNumber() {
    if (g_Runtime.panoramaLayer) ChangePanoramaByNumber(*g_Runtime.panoramaLayer);
}

// An index outside the six published values gives 0.
int DownloadProgress(int index) {
    const std::array<int32_t, 6>& published = g_DownloadRequest.published;
    return index >= 0 && index < static_cast<int>(published.size()) ? published[static_cast<size_t>(index)] : 0;
}
int DownloadStatusCode() { return g_DownloadRequest.statusCode; }
void StopDownloadForVariables() { AbortDownload(); }
// Returns the global itself, so assigning to the result changes the proxy setting. The port below
// works the same way.
std::string& ProxyAddressText() { return ProxyHost; }
std::string& ProxyPortText() { return ProxyPort; }

// The key-config functions take the opposite flag, true for not a pad, so `pad` is negated here
// and in the two wrappers below.
int GetKeyConfigForVariables(int button, bool pad, const Game_SystemState& state) {
    return GetKeyConfig(button, !pad, &state);
}
void SetKeyConfigForVariables(int value, int button, bool pad, Game_SystemState& state) {
    SetKeyConfig(value, button, !pad, &state);
}
std::string GetKeyConfigNameForVariables(int button, bool pad) { return GetKeyConfigName(button, !pad); }

// Kind 0 is the BGM and any other value the BGS. The pitch field holds the percentage that
// ApplySoundTempo last stored.
int ReadSoundTempo(int kind) { return kind == 0 ? g_SoundManager.bgmPitch : g_SoundManager.bgsPitch; }

// The new level fades in over 3 frames when no fade runs.
void ApplySoundVolume(int kind, int volumePercent, int correctionPercent) {
    SoundManager& m = g_SoundManager;
    // References to one sound's fields let the steps below serve both kinds.
    int& volume = kind == 0 ? m.bgmVolume : m.bgsVolume;
    int& fadeInFrom = kind == 0 ? m.bgmFadeInFrom : m.bgsFadeInFrom;
    int& counter = kind == 0 ? m.bgmFadeCounter : m.bgsFadeCounter;
    int& length = kind == 0 ? m.bgmFadeLength : m.bgsFadeLength;
    // A counter of -1 means that no fade runs. The old volume is saved as the starting point, so
    // this must come before the assignment below. A running fade keeps its counter and length, and
    // only its target changes.
    if (counter == -1) {
        fadeInFrom = volume;
        counter = length = 3;
    }
    // Whole-number percent of percent: 80 with a correction of 50 gives 40, and 33 with 50 gives
    // 16.
    volume = volumePercent * correctionPercent / 100;
}

// Stores the percentage, then applies it in one of two ways: a MIDI BGM gets a tempo factor, 150
// becoming 1.5, and other sounds get a new playback frequency.
void ApplySoundTempo(int kind, int percent) {
    SoundManager& m = g_SoundManager;
    (kind == 0 ? m.bgmPitch : m.bgsPitch) = percent;
    if (kind == 0 && m.bgmIsMidi) {
        MidiSetMasterTempo(static_cast<float>(percent * 0.01));
        return;
    }
    const int handle = kind == 0 ? m.bgmHandle : m.bgsHandle;
    auto base = m.baseFrequency.find(handle);
    // Scaled from the remembered base frequency, not the current one, so repeated changes do not
    // add up: 44100 at 150 is 66150 each time. With no handle or no known base, the percentage is
    // only stored.
    if (handle != 0 && base != m.baseFrequency.end()) SetSoundFrequency(handle, base->second * percent / 100);
}

// The length or position of the current sound, or 0 when none is current or it has no handle.
int ReadSoundTime(int kind, bool length) {
    const int current = kind == 0 ? g_SystemState.currentBgm : g_SystemState.currentBgs;
    if (current == -1) return 0;
    if (kind == 0 && g_SoundManager.bgmIsMidi) {
        return length ? MidiGetSongLength(g_SoundManager.midiMusicId) : MidiGetPosition();
    }
    // Here `kind` is also an array index, so it must be a valid row, whereas the choice above
    // takes any non-zero value as BGS.
    auto held = g_SoundManager.handleByIndex[kind].find(current);
    if (held == g_SoundManager.handleByIndex[kind].end() || held->second == 0) return 0;
    // A negative answer from the sound calls becomes 0.
    return std::max(0, length ? GetSoundLengthMs(held->second) : GetSoundPositionMs(held->second));
}

// The window is asked only after the platform has started.
int WindowActiveForVariables() { return IsPlatformStarted() && IsWindowActive() ? 1 : 0; }
int WindowScalePercent() {
    // The small addition guards against truncation: 1.15 * 100 can come out just below 115 and
    // would read as 114.
    return IsPlatformStarted() ? static_cast<int>((GetWindowSizeRate() + 0.001) * 100) : 100;
}
// At least 25 %, and no larger than the display the window stands on.
void ApplyWindowScale(int percent) {
    // Both sizes are divisors below, so zero must not get through.
    if (!IsPlatformStarted() || ScreenWidth <= 0 || ScreenHeight <= 0) return;
    const ScreenRect window = GetMainWindowRect();
    // The middle of the window decides which display sets the limit.
    const ScreenRect display =
        GetDisplayRectNearest((window.left + window.right) / 2, (window.top + window.bottom) / 2);
    // The floor comes before the display limit, so on a very small display the limit wins. For a
    // 640x480 screen on a 1920x1080 display the limits are 300 and 225, and a request for 400
    // gives 225.
    int p = std::max(percent, 25);
    // An empty display rectangle sets no limit; using it would bring the rate to 0 or below.
    if (display.right > display.left && display.bottom > display.top) {
        p = std::min({p, 100 * (display.right - display.left) / ScreenWidth,
                      100 * (display.bottom - display.top) / ScreenHeight});
    }
    SendWindowCommand(WindowCommand::Restore);
    SetFramedWindowRate(p / 100.0);
}
int MouseXForVariables() { return InputState.mouseX; }
int MouseYForVariables() { return InputState.mouseY; }
// The cursor goes to the game point in screen pixels; the game's copies take the position.
void MoveMouseForVariables(int x, int y) {
    // At a scale of 2 the game point (100, 50) is put at (200, 100). The copies below keep the
    // unscaled point and are written even before the platform starts, so the next read already
    // gives it.
    if (IsPlatformStarted()) SetMousePosition(x * ScreenScale, y * ScreenScale);
    InputState.mouseX = x;
    InputState.mouseY = y;
}
// While the window is inactive the cursor is shown whatever is asked. The request is not
// remembered here, so it has to be made again once the window is active.
void ApplyMouseCursorShown(bool shown) {
    if (IsPlatformStarted()) SetMouseCursorVisible(IsWindowActive() ? shown : true);
}
// The thickness is not part of the cache key: a new thickness needs new fonts.
void ClearFontCacheForVariables() { g_FontCache.Clear(); }
// Only a mode of exactly 1 counts; any other value gives 0.
int DrawsInSoftware() { return SoftMode == 1 ? 1 : 0; }

std::string FirstPadName() { return GetPadCount() > 0 ? GetPadName(0) : std::string(); }

std::string FirstPadTypeName() {
    if (GetPadCount() <= 0) return std::string();
    // The position in this list is the pad type's number, so the order is fixed, and the upper
    // bound in the return below must grow with it.
    static const char* const kTypeNames[] = {"UNKNOWN",          "XBOX_360",         "XBOX_ONE",
                                             "PS_DUAL_SHOCK_3",  "PS_DUAL_SHOCK_4",  "PS_DUAL_SENSE",
                                             "SWITCH_JOY_CON_L", "SWITCH_JOY_CON_R", "SWITCH_PRO_CON",
                                             "SWITCH_HORI_PAD"};
    int type = GetPadType(0);
    return type >= 0 && type <= 9 ? kTypeNames[type] : "?????";
}
// The 0 asks for the order from the root down, which covers the whole chain and not just the
// callers. Without a running interpreter the text is empty.
std::string RunningCallChainOutermostFirst() { return DescribeCallChain(RunningInterpreter, 0); }

}  // namespace

// Each link is set by its own line, so a function added above stays out of reach until it gets one
// here.
void InstallVariableLinks() {
    g_VariableLinks.CurrentMapIdForVariables = CurrentMapIdForVariables;
    g_VariableLinks.ReadCharacterProperty = ReadCharacterProperty;
    g_VariableLinks.WriteCharacterProperty = WriteCharacterProperty;
    g_VariableLinks.ReadCharacterGraphic = ReadCharacterGraphic;
    g_VariableLinks.WriteCharacterGraphic = WriteCharacterGraphic;
    g_VariableLinks.NormalisePropertyDirection = NormalisePropertyDirection;
    g_VariableLinks.RuntimeMessageShown = RuntimeMessageShown;
    g_VariableLinks.RuntimeChoiceCursor = RuntimeChoiceCursor;
    g_VariableLinks.RuntimeMessageText = RuntimeMessageText;
    g_VariableLinks.RuntimeChoiceText = RuntimeChoiceText;
    g_VariableLinks.MarkPanoramaChanged = MarkPanoramaChanged;
    g_VariableLinks.MarkFogChanged = MarkFogChanged;
    g_VariableLinks.MarkCharacterGraphicsChanged = MarkCharacterGraphicsChanged;
    g_VariableLinks.MainInterpreterRunning = MainInterpreterRunning;
    g_VariableLinks.MillisecondsIntoSecond = MillisecondsIntoSecond;
    g_VariableLinks.HeroBetweenTiles = HeroBetweenTiles;
    g_VariableLinks.ReadMapView = ReadMapView;
    g_VariableLinks.WriteMapViewX = WriteMapViewX;
    g_VariableLinks.WriteMapViewY = WriteMapViewY;
    g_VariableLinks.ReloadFogByNumber = ReloadFogByNumber;
    g_VariableLinks.ReloadPanoramaByNumber = ReloadPanoramaByNumber;
    g_VariableLinks.DownloadProgress = DownloadProgress;
    g_VariableLinks.DownloadStatusCode = DownloadStatusCode;
    g_VariableLinks.StopDownloadForVariables = StopDownloadForVariables;
    g_VariableLinks.ProxyAddressText = ProxyAddressText;
    g_VariableLinks.ProxyPortText = ProxyPortText;
    g_VariableLinks.GetKeyConfigForVariables = GetKeyConfigForVariables;
    g_VariableLinks.SetKeyConfigForVariables = SetKeyConfigForVariables;
    g_VariableLinks.GetKeyConfigNameForVariables = GetKeyConfigNameForVariables;
    g_VariableLinks.ReadSoundTempo = ReadSoundTempo;
    g_VariableLinks.ApplySoundVolume = ApplySoundVolume;
    g_VariableLinks.ApplySoundTempo = ApplySoundTempo;
    g_VariableLinks.ReadSoundTime = ReadSoundTime;
    g_VariableLinks.WindowActiveForVariables = WindowActiveForVariables;
    g_VariableLinks.WindowScalePercent = WindowScalePercent;
    g_VariableLinks.ApplyWindowScale = ApplyWindowScale;
    // This function and GetPictureFileName are not defined above; they are linked directly,
    // without a wrapper.
    g_VariableLinks.ScreenModeForVariables = ScreenModeForVariables;
    g_VariableLinks.MouseXForVariables = MouseXForVariables;
    g_VariableLinks.MouseYForVariables = MouseYForVariables;
    g_VariableLinks.MoveMouseForVariables = MoveMouseForVariables;
    g_VariableLinks.ApplyMouseCursorShown = ApplyMouseCursorShown;
    g_VariableLinks.ClearFontCacheForVariables = ClearFontCacheForVariables;
    g_VariableLinks.DrawsInSoftware = DrawsInSoftware;
    g_VariableLinks.FirstPadName = FirstPadName;
    g_VariableLinks.FirstPadTypeName = FirstPadTypeName;
    g_VariableLinks.RunningCallChainOutermostFirst = RunningCallChainOutermostFirst;
    g_VariableLinks.GetPictureFileName = GetPictureFileName;
}
