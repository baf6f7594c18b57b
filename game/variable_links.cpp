#include "interpreter/variable_links.h"

#include <algorithm>

#include "core/game_ini.h"
#include "core/input_key_config.h"
#include "core/input_state.h"
#include "game/screen_resource_reload.h"
#include "core/window_hooks.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "data/game_info.h"
#include "net/download.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screen/picture_file_name.h"
#include "world/current_map.h"
#include "world/game_player.h"

namespace {

namespace {

// Stands in for the core's game random generator until the core offers it: the same
// minimal-standard step, seeded from the millisecond clock.
uint32_t RandomState = 0;

uint32_t SeedFromClock() {
    uint32_t seed = static_cast<uint32_t>(GetMilliseconds());
    return seed == 0 ? 1 : seed;
}

}  // namespace

int CurrentMapIdForVariables() { return g_CurrentMap.mapId; }

int GameDataVersionForVariables() {
    return g_GameInfo.Values.size() > 15 ? g_GameInfo.Values[15] : 0;
}

int32_t NextGameRandomForVariables() {
    if (RandomState == 0) RandomState = SeedFromClock();
    uint64_t x = RandomState;
    do {
        x = x * 16807u % 2147483647u;
    } while (x > 2000000000u);
    RandomState = static_cast<uint32_t>(x);
    if (RandomState == 0) RandomState = SeedFromClock();
    return static_cast<int32_t>(RandomState);
}

int32_t GetGameRandomState() {
    if (RandomState == 0) RandomState = SeedFromClock();
    return static_cast<int32_t>(RandomState);
}

void SetGameRandomState(int32_t state) {
    RandomState = state == 0 ? SeedFromClock() : static_cast<uint32_t>(state);
}

namespace {

// The characters carry no positions, directions or graphics of their own yet: the hero's
// graphic is the player's, and map events are not looked up until they hold their fields.
bool PartyMemberExists(PropertyTarget target) {
    if (target.mapEvent) return false;
    return target.number >= 0 && static_cast<size_t>(target.number) <= g_Player.followers.size();
}

}  // namespace

bool ReadCharacterProperty(PropertyTarget target, int, int32_t& value) {
    if (!PartyMemberExists(target)) return false;
    value = 0;
    return true;
}

bool WriteCharacterProperty(PropertyTarget target, int, int32_t) { return PartyMemberExists(target); }

bool ReadCharacterGraphic(PropertyTarget target, std::string& fileName) {
    if (!PartyMemberExists(target)) return false;
    fileName = target.number == 0 ? g_Player.graphic : std::string();
    return true;
}

bool WriteCharacterGraphic(PropertyTarget target, const std::string& fileName) {
    if (!PartyMemberExists(target)) return false;
    if (target.number == 0) g_Player.SetGraphic(fileName);
    return true;
}

int NormalisePropertyDirection(int value, bool mapEvent, bool hasEightDirectionChip) {
    int direction = std::clamp(value, 1, 9);
    if (direction % 2 == 0) return direction;
    if (hasEightDirectionChip) return direction == 5 ? 2 : direction;
    if (mapEvent) return 2;
    return direction < 7 ? 2 : 8;
}

// The run-time record keeps the message-shown flag in the first of its two system-value ints.
int RuntimeMessageShown() { return g_Runtime.systemValueInts[0]; }
int RuntimeChoiceCursor() { return g_Runtime.choiceResult; }
std::string RuntimeMessageText() { return g_Runtime.lastMessageText; }
std::string RuntimeChoiceText(int index) {
    return index >= 0 && index < 10 ? g_Runtime.choiceTexts[index] : std::string();
}
void MarkPanoramaChanged() { g_Runtime.panoramaChange = 1; }
void MarkFogChanged() { g_Runtime.fogChange = 1; }
void MarkCharacterGraphicsChanged() { g_Runtime.eventGraphicsReload = 1; }
int MainInterpreterRunning() { return g_SystemState.mainInterpreter.list != nullptr ? 1 : 0; }
int MillisecondsIntoSecond() { return std::min(GetMilliseconds() - g_Runtime.secondStart, 1999); }

int HeroBetweenTiles() { return 0; }

bool ReadMapView(int& x, int& y, int& widthTiles, int& heightTiles, bool& loopX, bool& loopY) {
    x = g_CurrentMap.viewX;
    y = g_CurrentMap.viewY;
    widthTiles = g_CurrentMap.widthTiles;
    heightTiles = g_CurrentMap.heightTiles;
    loopX = g_CurrentMap.loopHorizontal;
    loopY = g_CurrentMap.loopVertical;
    return true;
}
void WriteMapViewX(int quarterPixels) { g_CurrentMap.viewX = quarterPixels; }
void WriteMapViewY(int quarterPixels) { g_CurrentMap.viewY = quarterPixels; }
void ReloadFogByNumber() {}
void ReloadPanoramaByNumber() {}

int DownloadProgress(int index) {
    return index >= 0 && index < static_cast<int>(g_DownloadProgress.size()) ? g_DownloadProgress[static_cast<size_t>(index)] : 0;
}
int DownloadStatusCode() { return g_DownloadStatusCode; }
void StopDownloadForVariables() { AbortDownload(); }
std::string& ProxyAddressText() { return ProxyHost; }
std::string& ProxyPortText() { return ProxyPort; }

int GetKeyConfigForVariables(int button, bool pad, const Game_SystemState& state) {
    return GetKeyConfig(button, !pad, &state);
}
void SetKeyConfigForVariables(int value, int button, bool pad, Game_SystemState& state) {
    SetKeyConfig(value, button, !pad, &state);
}
std::string GetKeyConfigNameForVariables(int button, bool pad) { return GetKeyConfigName(button, !pad); }

int ReadSoundTempo(int) { return 0; }
void ApplySoundVolume(int, int, int) {}
void ApplySoundTempo(int, int) {}

int WindowActiveForVariables() { return IsPlatformStarted() && IsWindowActive() ? 1 : 0; }
int WindowScalePercent() {
    return IsPlatformStarted() ? static_cast<int>((GetWindowSizeRate() + 0.001) * 100) : 100;
}
void ApplyWindowScale(int) {}
int ScreenModeForVariables() {
    if (WindowMode == 0) return 2;
    return WindowMaximized == 1 ? 1 : 0;
}
// 2 full screen; 1 a maximised window (the virtual full screen); 0 a plain window. The window
// scale of mode 0 is the platform's own: the window keeps the size it had.
void ApplyMouseCursorShown(bool shown) {
    if (IsPlatformStarted()) SetMouseCursorVisible(IsWindowActive() ? shown : true);
}

void ApplyScreenMode(int mode) {
    if (mode < 0 || mode > 2) return;
    const bool wasFullScreen = WindowMode == 0;
    WindowMode = mode == 2 ? 0 : 1;
    if (IsPlatformStarted()) {
        SetWindowed(mode != 2);
        SetDrawTarget(GetBackScreen());
        if (mode == 1) SendWindowCommand(WindowCommand::Maximize);
        if (mode == 0) SendWindowCommand(WindowCommand::Restore);
    }
    ApplyMouseCursorShown(g_SystemState.mouseCursorShown != 0);
    if (mode == 2 || wasFullScreen) ReloadScreenResourcesAlt();
}
int MouseXForVariables() { return InputState.mouseX; }
int MouseYForVariables() { return InputState.mouseY; }
// The platform cannot place the cursor yet; the game's copies take the position.
void MoveMouseForVariables(int x, int y) {
    InputState.mouseX = x;
    InputState.mouseY = y;
}
void ClearFontCacheForVariables() {}
int DrawsInSoftware() { return SoftMode == 1 ? 1 : 0; }

std::string FirstPadName() { return GetPadCount() > 0 ? GetPadName(0) : std::string(); }

std::string FirstPadTypeName() {
    if (GetPadCount() <= 0) return std::string();
    static const char* const kTypeNames[] = {"UNKNOWN",          "XBOX_360",         "XBOX_ONE",
                                             "PS_DUAL_SHOCK_3",  "PS_DUAL_SHOCK_4",  "PS_DUAL_SENSE",
                                             "SWITCH_JOY_CON_L", "SWITCH_JOY_CON_R", "SWITCH_PRO_CON",
                                             "SWITCH_HORI_PAD"};
    int type = GetPadType(0);
    return type >= 0 && type <= 9 ? kTypeNames[type] : "?????";
}
std::string RunningCallChainOutermostFirst() { return std::string(); }

}  // namespace

void InstallVariableLinks() {
    g_VariableLinks.CurrentMapIdForVariables = CurrentMapIdForVariables;
    g_VariableLinks.GameDataVersionForVariables = GameDataVersionForVariables;
    g_VariableLinks.NextGameRandomForVariables = NextGameRandomForVariables;
    g_VariableLinks.GetGameRandomState = GetGameRandomState;
    g_VariableLinks.SetGameRandomState = SetGameRandomState;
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
    g_VariableLinks.WindowActiveForVariables = WindowActiveForVariables;
    g_VariableLinks.WindowScalePercent = WindowScalePercent;
    g_VariableLinks.ApplyWindowScale = ApplyWindowScale;
    g_VariableLinks.ScreenModeForVariables = ScreenModeForVariables;
    g_VariableLinks.ApplyScreenMode = ApplyScreenMode;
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
