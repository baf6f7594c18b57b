// Movies shown as pictures: the effect codes that steer them and the frame update's movie step.
#include "screen/picture_movie.h"

#include <algorithm>

#include "platform/movie.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "screen/game_picture.h"

namespace {
enum MovieCode { kSpeed = 18, kSeek = 19, kVolume = 20 };
}

int MovieVolume(int percent) {
    // Beyond 0..100 the result only leaves the kit's range 0..10000, and the cube would overflow.
    const long long rest = 100 - std::clamp(percent, 0, 100);
    // The loss grows with the cube of the missing percentage: 50 gives 10000 - 125000 / 100 =
    // 8750, while 0 gives 0.
    return static_cast<int>(10000 - rest * rest * rest / 100);
}

int MovieVolumeForPicture(int percent) {
    // The product is widened because an effect's percentage is not limited before it gets here. 50
    // at a BGM volume of 50 becomes 25, which gives 5782.
    return MovieVolume(static_cast<int>(static_cast<long long>(percent) * g_CoreState.systemState.bgmVolume / 100));
}

int StartPictureMovie(Game_Picture& p, int image, const std::string& path) {
    // This first play also tests the handle: on -1 the picture's movie fields stay as they were.
    if (PlayMovie(image) == -1) return 0;
    SeekMovie(image, 0);
    PlayMovie(image);
    // A fresh picture stands at 100 percent, so the BGM volume alone is the scaled value.
    SetMovieVolume(image, MovieVolume(g_CoreState.systemState.bgmVolume));
    p.moviePosition = 0;
    p.playing = 1;
    p.movieVolume = 100;
    p.movieSpeed = 100;
    return path.find("_loop.") != std::string::npos || path.find("_LOOP.") != std::string::npos ? 1 : 0;
}

void Game_Picture::ApplyMovieEffect(int code, int a1) {
    switch (code) {
        case kSpeed:
            if (a1 > 0) {
                // Speed is a percentage: 150 plays at 1.5. Zero or less pauses and is stored as 0.
                SetMovieSpeed(imageHandle, a1 * 0.01);
                PlayMovie(imageHandle);
                movieSpeed = a1;
                playing = 1;
            } else {
                PauseMovie(imageHandle);
                movieSpeed = 0;
                playing = 0;
            }
            break;
        case kSeek:
            SeekMovie(imageHandle, a1);
            moviePosition = a1;
            break;
        case kVolume:
            SetMovieVolume(imageHandle, MovieVolumeForPicture(a1));
            // The unscaled percentage is kept, so a later restore scales it by the BGM volume of
            // that moment.
            movieVolume = a1;
            break;
        default: break;
    }
}

void Game_Picture::AdvanceMovie() {
    if (moviePending) {
        // The movie state read from a save is applied once the image is there.
        moviePending = 0;
        SeekMovie(imageHandle, moviePosition);
        if (movieSpeed > 0) SetMovieSpeed(imageHandle, movieSpeed * 0.01);
        SetMovieVolume(imageHandle, MovieVolumeForPicture(movieVolume));
        if (playing == 1) {
            PlayMovie(imageHandle);
        } else {
            PauseMovie(imageHandle);
        }
    }
    if (!movie) return;
    // A loop restarts only on the change from playing to stopped. A movie paused by the speed
    // effect already has playing at 0 and so stays paused.
    const int wasPlaying = playing;
    moviePosition = TellMoviePosition(imageHandle);
    playing = IsMoviePlaying(imageHandle) == 1 ? 1 : 0;
    if (loop == 1 && wasPlaying == 1 && playing == 0) {
        SeekMovie(imageHandle, 0);
        moviePosition = 0;
        PlayMovie(imageHandle);
        playing = 1;
    }
}
