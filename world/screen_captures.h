#pragma once
// The captures of the state record that pictures show as images: the map as drawn so far
// ("<MAP_SCREENSHOT>") and the whole screen ("<SCREENSHOT>").
struct Game_SystemState;

// The map as drawn so far, or the whole screen.
enum class CaptureKind { Map = 1, Screen = 2 };
// 1 when a capture was taken.
int CaptureScreenshot(Game_SystemState& state, CaptureKind kind);
// One update: a capture asked to refresh may be taken again.
void UpdateScreenCaptures(Game_SystemState& state);
