#pragma once
// The function keys and PrintScreen, once per frame: window size, frame skip, title form,
// cursor lock, full screen, reset, clipboard copy, screenshots, and in test play the debug
// window, the picture list, the variable viewer and the reload of edited data.
#include <ctime>
#include <string>

// What the keys reach above them, installed by the game at start-up; empty ones are skipped.
struct FunctionKeyPorts {
    void (*reloadScreenResources)() = nullptr;  // after a change of screen mode
    void (*abortDownload)() = nullptr;          // F12 ends a running download first
};
extern FunctionKeyPorts g_FunctionKeyPorts;

// Set by a Windows key, acted on once the full-screen game is active again.
extern int g_RestorePending;

void HandleFunctionKeys();

// The window-size role of F4 and of the game's window size: framed, the rate set through the
// whole rate plus 0.001 first, then kept on the screen.
void SetFramedWindowRate(double rate);
// F4: rate 1, 2, 3 ... while the next one fits the usable screen, then maximised, then 1 again.
void StepWindowSize();
// F11: a frameless maximised window and a framed one at rate 1 by turns; from full screen the
// framed window.
void ToggleFullScreen();

// "ScreenShot_2024_0102_03_04_05.png" for that local time.
std::string ScreenshotFileName(const std::tm& local);
// The last drawn frame as a PNG in the game folder, a notice over it, and the wait for the
// player. False (and no notice) when the file could not be written.
bool TakeScreenshot();
