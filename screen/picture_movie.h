#pragma once
// The movie side of picture loading.
#include <string>

struct Game_Picture;

// The kit volume (0-10000) for a volume percentage: 10000 - trunc(trunc((100 - v)^3) / 100).
int MovieVolume(int percent);
// The same for a picture's own percentage, scaled by the BGM volume.
int MovieVolumeForPicture(int percent);
// Starts a newly loaded picture image from 0 when it is a movie and gives the picture fresh movie
// fields (an image that is no movie takes them too). The loop flag: "_loop." or "_LOOP." in the
// full path; 0 for a handle that is not live.
int StartPictureMovie(Game_Picture& picture, int image, const std::string& path);
