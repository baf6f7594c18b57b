#pragma once
// Movies as images: an Ogg Theora file decoded, in the decoder process, into an image handle
// that shows the current frame (its sub-images show parts of it). The movie clock runs only
// through AdvanceMovies, so frames follow game frames rather than wall time and are the same in
// every run. A Vorbis or Opus track in the file plays as a sound that follows the clock (caught
// up when it drifts). A movie the decoder fails on (past a request's budget, a crash, its memory)
// ends at the frame it shows, or is refused at its load.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decode/movie_bounds.h"

// A movie image holding frame 0, or -1 when the bytes are no Theora movie (damaged, truncated or
// of another kind); `error` (when given) says why.
int LoadMovieFromMemory(const void* bytes, size_t size, std::string* error = nullptr);
// True when the bytes begin as an Ogg file does.
bool IsOggData(const void* bytes, size_t size);
// The frame size a refused movie's header claims, when that size was why it was refused.
struct MovieFrameRefusal {
    int width = 0, height = 0;
    // The image or movie declares more pixels than the caller's room: refused before its pixels
    // were decoded.
    bool pastRoom = false;
};
// Reads the file through the file layer: an Ogg file becomes a movie image, anything else is
// loaded as LoadImageFromMemory does. An image or movie of more than `maxPixels` pixels is refused
// on its header's size. -1 on failure; `refused` (when given) says when the movie was refused
// for its frame size or either for the room.
int LoadImageOrMovieFile(const std::string& path, MovieFrameRefusal* refused = nullptr,
                         int64_t maxPixels = int64_t{kMaxMovieSide} * kMaxMovieSide);
bool IsMovieImage(int image);
// Plays from the current position: 1 for a movie, 0 for an image that is no movie, -1 for a
// handle that is not live. The movie roles below return -1 for anything that is no movie.
int PlayMovie(int image);
int PauseMovie(int image);
// Moves the clock to `milliseconds` (clamped to the movie) and shows the frame due there.
int SeekMovie(int image, int milliseconds);
// Clock speed factor: 1 normal, 2 double; 0 or below is refused.
int SetMovieSpeed(int image, double factor);
// Volume 0-10000 of the movie's sound.
int SetMovieVolume(int image, int volume);
int GetMovieVolume(int image);
// Position of the clock in milliseconds.
int TellMoviePosition(int image);
// 1 while playing; 0 when paused or at the end.
int IsMoviePlaying(int image);
// Time of one frame in microseconds, and the number of frames.
int64_t GetMovieFrameTime(int image);
int GetMovieFrameCount(int image);
// Advances the clock of every playing movie by `milliseconds` times its speed and shows the frame
// due; a movie that reaches its end stops there. Movies whose image was released are dropped.
// A movie that shows an earlier frame than its clock's (its decoder behind, after a seek, at too
// high a rate, or opened again in a new decoder) decodes on towards it first, within
// kMaxMovieFramesAtOnce, its clock standing. Seeks, too, decode within that bound, and the rest
// follows here.
void AdvanceMovies(double milliseconds);
// Number of movies held (tests).
int CountMovies();
// The sound handle of a movie's sound track; -1 when it has none (tests).
int GetMovieSound(int image);
