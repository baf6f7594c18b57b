#pragma once
// What the variable store reads and changes in the other subsystems: the current map, the
// characters, the random generator, the run-time record, the download, sound, window and
// input. Each function is the one place that reaches its owner, so that an owner still
// missing a field or operation answers with its safe value here and nowhere else.
#include <cstdint>
#include <string>

struct Game_SystemState;

// The current map's ID, -1 while none is loaded.
int CurrentMapIdForVariables();

// Who a property ID names: a map event of the current map by its event ID, or the party
// (member 0 the hero, 1-5 the followers).
struct PropertyTarget {
    bool mapEvent = false;
    int number = 0;
};
// Property field 0-8 of the target; false when the target does not exist.
bool ReadCharacterProperty(PropertyTarget target, int field, int32_t& value);
// Applies a number write to field 0-8; false when the target does not exist.
bool WriteCharacterProperty(PropertyTarget target, int field, int32_t value);
bool ReadCharacterGraphic(PropertyTarget target, std::string& fileName);
// Gives the target a graphic (a map event refreshes its page first); false when the target
// does not exist.
bool WriteCharacterGraphic(PropertyTarget target, const std::string& fileName);
// Direction stored by a property write: clamped to 1..9, then diagonals and 5 folded onto
// what a chip without eight directions can show.
int NormalisePropertyDirection(int value, bool mapEvent, bool hasEightDirectionChip);

// Run-time states (Game_Runtime).
int RuntimeMessageShown();
int RuntimeChoiceCursor();
std::string RuntimeMessageText();
std::string RuntimeChoiceText(int index);
void MarkPanoramaChanged();
void MarkFogChanged();
// Makes the character sprites reload their graphics in the next frame.
void MarkCharacterGraphicsChanged();
// Whether the main interpreter has a command list.
int MainInterpreterRunning();
// Milliseconds into the current second, at most 1,999.
int MillisecondsIntoSecond();

// Hero between tiles (also records it in the hero's flag).
int HeroBetweenTiles();
// The view position of the current map in quarter pixels, its size in tiles and its loop
// flags; writes are clamped by the caller. False when there is no map view.
bool ReadMapView(int& x, int& y, int& widthTiles, int& heightTiles, bool& loopX, bool& loopY);
void WriteMapViewX(int quarterPixels);
void WriteMapViewY(int quarterPixels);
void ReloadFogByNumber();
void ReloadPanoramaByNumber();

// Download progress copies: 0 bytes, 1 expected size, 2 speed, 3 connection time,
// 4 remaining time, 5 state; and the status code of the last response.
int DownloadProgress(int index);
int DownloadStatusCode();
void StopDownloadForVariables();
std::string& ProxyAddressText();
std::string& ProxyPortText();

// Key configuration of the state record: button index 0-2, pad = false for the keyboard.
int GetKeyConfigForVariables(int button, bool pad, const Game_SystemState& state);
void SetKeyConfigForVariables(int value, int button, bool pad, Game_SystemState& state);
std::string GetKeyConfigNameForVariables(int button, bool pad);

// Sound: volume percent and tempo of the playing BGM (kind 0) or BGS (kind 1).
int ReadSoundTempo(int kind);
void ApplySoundVolume(int kind, int volumePercent, int correctionPercent);
void ApplySoundTempo(int kind, int percent);
// Play position (or with `length` the total time) in milliseconds of the current BGM (kind 0,
// a MIDI BGM too) or BGS (kind 1); 0 when none plays.
int ReadSoundTime(int kind, bool length);

// Window, mouse and screen.
int WindowActiveForVariables();
int WindowScalePercent();
void ApplyWindowScale(int percent);
int ScreenModeForVariables();
void ApplyScreenMode(int mode);
int MouseXForVariables();
int MouseYForVariables();
void MoveMouseForVariables(int x, int y);
void ApplyMouseCursorShown(bool shown);
void ClearFontCacheForVariables();
int DrawsInSoftware();

// Game-pad name and type of pad 1; empty without a pad.
std::string FirstPadName();
std::string FirstPadTypeName();
// The call chain of the running context, outermost first.
std::string RunningCallChainOutermostFirst();
