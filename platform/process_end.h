#pragma once
// The end of the process. Once std::exit has begun (ours, or a library's, as Xlib's when the
// display goes away mid-frame), the destructors of global objects run in an order across files
// that nobody chose: what a destructor would release or tidy in another global (an image in the
// image table, a window in the run-time record) may be destroyed already, and the display may be
// gone. Such destructors ask IsProcessEnding and leave it; the process frees everything anyway.

// Starts watching for the end (once; called when the platform starts). The watch is a std::atexit
// handler, so it runs before the destructors of every global built before it.
void WatchForProcessEnd();
// True once the process has begun to exit.
bool IsProcessEnding();
