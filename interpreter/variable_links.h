#pragma once
// What the variable store reads and changes in the other subsystems: the current map, the
// characters, the random generator, the run-time record, the download, sound, window and
// input. Each function is the one place that reaches its owner, so that an owner still
// missing a field or operation answers with its safe value here and nowhere else.
#include <cstdint>
#include <string>

struct Game_SystemState;

// Who a property ID names: a map event of the current map by its event ID, or the party
// (member 0 the hero, 1-5 the followers).
struct PropertyTarget {
    bool mapEvent = false;
    int number = 0;
};

// What the variable store reaches above it; the game installs every entry at start-up.
struct VariableLinks {
    // The current map's ID, -1 while none is loaded.
    int (*CurrentMapIdForVariables)() = nullptr;

    // Property field 0-8 of the target; false when the target does not exist.
    bool (*ReadCharacterProperty)(PropertyTarget target, int field, int32_t& value) = nullptr;
    // Applies a number write to field 0-8; false when the target does not exist.
    bool (*WriteCharacterProperty)(PropertyTarget target, int field, int32_t value) = nullptr;
    bool (*ReadCharacterGraphic)(PropertyTarget target, std::string& fileName) = nullptr;
    // Gives the target a graphic (a map event refreshes its page first); false when the target
    // does not exist.
    bool (*WriteCharacterGraphic)(PropertyTarget target, const std::string& fileName) = nullptr;
    // Direction stored by a property write: clamped to 1..9, then diagonals and 5 folded onto
    // what a chip without eight directions can show.
    int (*NormalisePropertyDirection)(int value, bool mapEvent, bool hasEightDirectionChip) = nullptr;

    // Run-time states (Game_Runtime).
    int (*RuntimeMessageShown)() = nullptr;
    int (*RuntimeChoiceCursor)() = nullptr;
    std::string (*RuntimeMessageText)() = nullptr;
    std::string (*RuntimeChoiceText)(int index) = nullptr;
    void (*MarkPanoramaChanged)() = nullptr;
    void (*MarkFogChanged)() = nullptr;
    // Makes the character sprites reload their graphics in the next frame.
    void (*MarkCharacterGraphicsChanged)() = nullptr;
    // Whether the main interpreter has a command list.
    int (*MainInterpreterRunning)() = nullptr;
    // Milliseconds into the current second, at most 1,999.
    int (*MillisecondsIntoSecond)() = nullptr;

    // Hero between tiles (also records it in the hero's flag).
    int (*HeroBetweenTiles)() = nullptr;
    // The view position of the current map in quarter pixels, its size in tiles and its loop
    // flags; writes are clamped by the caller. False when there is no map view.
    bool (*ReadMapView)(int& x, int& y, int& widthTiles, int& heightTiles, bool& loopX, bool& loopY) = nullptr;
    void (*WriteMapViewX)(int quarterPixels) = nullptr;
    void (*WriteMapViewY)(int quarterPixels) = nullptr;
    void (*ReloadFogByNumber)() = nullptr;
    void (*ReloadPanoramaByNumber)() = nullptr;

    // Download progress copies: 0 bytes, 1 expected size, 2 speed, 3 connection time,
    // 4 remaining time, 5 state; and the status code of the last response.
    int (*DownloadProgress)(int index) = nullptr;
    int (*DownloadStatusCode)() = nullptr;
    void (*StopDownloadForVariables)() = nullptr;
    std::string& (*ProxyAddressText)() = nullptr;
    std::string& (*ProxyPortText)() = nullptr;

    // Key configuration of the state record: button index 0-2, pad = false for the keyboard.
    int (*GetKeyConfigForVariables)(int button, bool pad, const Game_SystemState& state) = nullptr;
    void (*SetKeyConfigForVariables)(int value, int button, bool pad, Game_SystemState& state) = nullptr;
    std::string (*GetKeyConfigNameForVariables)(int button, bool pad) = nullptr;

    // Sound: volume percent and tempo of the playing BGM (kind 0) or BGS (kind 1).
    int (*ReadSoundTempo)(int kind) = nullptr;
    void (*ApplySoundVolume)(int kind, int volumePercent, int correctionPercent) = nullptr;
    void (*ApplySoundTempo)(int kind, int percent) = nullptr;
    // Play position (or with `length` the total time) in milliseconds of the current BGM (kind 0,
    // a MIDI BGM too) or BGS (kind 1); 0 when none plays.
    int (*ReadSoundTime)(int kind, bool length) = nullptr;

    // Window, mouse and screen.
    int (*WindowActiveForVariables)() = nullptr;
    int (*WindowScalePercent)() = nullptr;
    void (*ApplyWindowScale)(int percent) = nullptr;
    int (*ScreenModeForVariables)() = nullptr;
    int (*MouseXForVariables)() = nullptr;
    int (*MouseYForVariables)() = nullptr;
    void (*MoveMouseForVariables)(int x, int y) = nullptr;
    void (*ApplyMouseCursorShown)(bool shown) = nullptr;
    void (*ClearFontCacheForVariables)() = nullptr;
    int (*DrawsInSoftware)() = nullptr;

    // Game-pad name and type of pad 1; empty without a pad.
    std::string (*FirstPadName)() = nullptr;
    std::string (*FirstPadTypeName)() = nullptr;
    // The call chain of the running context, outermost first.
    std::string (*RunningCallChainOutermostFirst)() = nullptr;
    // The image file name of the shown picture `number`, its text for a string picture, or
    // "<<NotFound>>".
    std::string (*GetPictureFileName)(int number) = nullptr;
};
extern VariableLinks g_VariableLinks;
