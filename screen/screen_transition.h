#pragma once
// The screen transition of the run-time record: its two screen-sized images, the wipe image
// and the drawing of a running transition.
struct Game_Runtime;
struct TransitionState;

// Makes the screen-sized transition and hidden-map screens again.
void MakeTransitionScreens(Game_Runtime& runtime);
// Once per drawn frame: draws the running transition, or captures the screen and starts it.
void DrawTransition(TransitionState& transition);
// Copies the shown screen into the transition's screen, the picture it starts from.
void CaptureTransitionScreen(TransitionState& transition);
// Starts the prepared transition.
void StartTransition(TransitionState& transition);
// The execute-transition command's work, also done by the scene after it applies a loaded save:
// prepares a transition from the shown screen unless one is prepared or running or a window is
// open, then starts it. False while a transition runs (the command waits).
bool ExecuteTransition(Game_Runtime& runtime);
// Number >= 0: the wipe image of that system-database row; -2 reloads the current one;
// other negatives: a plain cross-fade.
void SetTransitionImage(TransitionState& transition, int number, int frames, int option);
