#pragma once
// Work that may hold the game thread past a frame (a frame of millions of commands, a command
// over huge texts) asks here now and then, so that closing the window or SIGTERM still ends
// the game within a fraction of a second instead of after the work.

// Handles the window's events when a tenth of a second passed since they last were; between
// times it costs a clock read, so a loop may ask at every step. True once the window was asked
// to close: the game then ends (scene -1) and the caller stops its work.
bool LongWorkMustStop();
