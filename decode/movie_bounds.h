#pragma once
// What a movie may declare, checked on its header before its decoder is made: held by the decoder
// that reads the header and by the player that checks the decoder's word.

// Movies whose coded frame is wider or taller than this are refused before any memory is taken
// for them. A 4K movie fits; a frame of twice the side took the decoder's allocation and first
// frame seconds each.
constexpr int kMaxMovieSide = 4096;
// Frame rates a movie may declare, in frames a second: no movie is made faster than 240, and a
// rate past it (a header claiming a million) would ask for thousands of frames a game frame. The
// slowest, a frame an hour, keeps the clock's sums within 64 bits.
constexpr int kMaxMovieFramesPerSecond = 240;
constexpr int kMinMovieFramesPerHour = 1;
// What one request decodes at most: this many frames of the largest size (more of smaller ones).
// A movie whose clock runs ahead of its decoder waits for it, catching up a few frames a game
// frame.
constexpr int kMaxMovieFramesAtOnce = 4;
