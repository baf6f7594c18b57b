#pragma once
// The keys of "Game.ini", one row each with the setting it fills and its one default: the reader,
// the writer and the settings' values before any read all take them from here.
#include <cstddef>
#include <string>

#include "core/process_settings.h"

// The value a key's line gets when the file is written.
enum class GameIniWritten {
    Field,      // the setting as it stands
    Start,      // the start marker the writer is given: no setting keeps it
    FrameSkip,  // the frame skip the writer is given: the running game's, not the one read
};

// A number is read from at most `width` characters after the key (the frame skip is clamped where
// it is applied, nothing else is), a text to its line's end; a missing key gives `missing`, a
// missing text is empty.
struct GameIniKey {
    const char* name;
    int* number = nullptr;
    std::string* text = nullptr;
    size_t width = 1;
    int missing = 0;
    GameIniWritten written = GameIniWritten::Field;
};

// In the file's order.
// clang-format off
inline constexpr GameIniKey kGameIniKeys[] = {
    {.name = "Start",                        .width = std::string::npos, .written = GameIniWritten::Start},
    {.name = "SoftModeFlag",                 .number = &g_SoftMode},
    {.name = "WindowModeFlag",               .number = &g_WindowMode, .width = 2, .missing = 1},
    {.name = "SEandBGM",                     .number = &g_SoundMode, .missing = 3},
    {.name = "FrameSkip",                    .number = &g_FrameSkip, .written = GameIniWritten::FrameSkip},
    {.name = "Proxy",                        .text = &g_ProxyHost},
    {.name = "ProxyPort",                    .text = &g_ProxyPort},
    {.name = "ScreenShotFlag",               .number = &g_ScreenShotEnabled, .missing = 1},
    {.name = "F12_Reset",                    .number = &g_F12ResetEnabled, .missing = 1},
    {.name = "Display_Number",               .number = &g_DisplayNumber},
    {.name = "Old_DirectX_Use",              .number = &g_OldDirectXUse},
    {.name = "ClipBoard_Use",                .number = &g_ClipboardEnabled, .missing = 1},
    {.name = "MainText_to_ClipBoard",        .number = &g_MainTextToClipboard},
    {.name = "SelectedText_to_ClipBoard_F2", .number = &g_SelectedTextToClipboardF2},
};
// clang-format on

// The default of the setting `number` fills, for its definition: a setting without a row does not
// compile.
consteval int GameIniDefault(const int* number) {
    for (const GameIniKey& key : kGameIniKeys) {
        if (key.number == number) return key.missing;
    }
    throw "a Game.ini setting without its row";
}
