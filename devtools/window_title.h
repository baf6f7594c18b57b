#pragma once
// The per-frame window title: frame rates, frame-skip and speed mode, key hints, the window-size
// notice, the replay clock and, in test play while F8 is held, the information overlay.
#include <cstdint>
#include <string>

// Kept from call to call for the life of the process; a reset keeps it too.
struct WindowTitleState {
    bool started = false;
    int32_t drawnFrameCount = 0;
    int32_t drawnRateWindowStart = 0;  // ms
    int32_t drawnRate = 0;
    double lastSizeRate = 1.0;
    int32_t noticeDeadline = 0;  // ms
    int32_t noticeSecondsShown = 0;
    int32_t lastTitleMode = -1;                // -1: the next call builds its title anew
    int32_t lastTitleRates[3] = {60, 60, -1};  // drawn rate, internal rate, FrameSkip
    int32_t commandCountSamples[5] = {0, 0, 0, 0, 0};
    int32_t commandSampleIndex = 0;
};
extern WindowTitleState g_WindowTitle;

// The millisecond clock the title reads (tests put a fake one in).
extern int (*g_WindowTitleClock)();

// Once per drawn frame, as the last drawing of the draw pass.
void UpdateWindowTitle();

// "hh:mm:ss" of played frames at 60 per second.
std::string ReplayClockText(uint32_t frames);
// "16.6ms" and the bar of whole milliseconds ("|", then squares, then stars; 21 at most).
std::string UpdateTimeText(int64_t microseconds);
// The text cut to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutUtf8ToBytes(const std::string& text, size_t maxBytes);
// Titles are held to 255 bytes, as the window's title buffer.
constexpr size_t kTitleBytes = 255;
