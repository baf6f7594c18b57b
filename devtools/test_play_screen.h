#pragma once
// What the modal test-play screens share: the frozen game frame behind them and their input
// wait.

// The current draw screen's W x H copy, or -1.
int CaptureGameFrame();
// The captured frame with black over it at alpha 190.
void DrawDarkenedFrame(int frame);
// One message step; on a closing window scene -1 and true. The hook, when set, counts the steps
// (tests measure a held key's repeat in steps, which a busy machine cannot stretch).
bool ScreenWindowClosing();
extern void (*g_TestPlayScreenStep)();
// Presents a finished page; the hook, when set, watches each page (tests read the screen there).
void PresentPage();
extern void (*g_TestPlayPageShown)();
