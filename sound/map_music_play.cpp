// A map's music reaches its full volume at once instead of the five-frame fade of a play: a
// map is entered behind a transition.
#include "sound/map_music_play.h"

#include "core/core_state.h"
#include "core/game_system_state.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"

namespace {

constexpr int kMapMusicFade = 5;
// What playing by file name gives when the same file already played and was only retuned.
constexpr int kRetuned = -10;

}  // namespace

void PlayMapMusic(const MapMusicSetting& music) {
    SoundManager& m = g_SoundState.soundManager;
    const bool bgm = music.kind == 0;
    SoundChannel& channel = m.Channel(music.kind);
    int& volumeItem = channel.volumeItem;
    if (music.byFileText) {
        const int row = m.PlayByFileName(music.kind, kMapMusicFade, 0, 100, 100, 0, music.fileText);
        if (row != kRetuned) m.Play(music.kind, row, kMapMusicFade, 0, -1);
        volumeItem = m.lastNamedVolume;
    } else if (music.setting >= -1) {
        m.Play(music.kind, music.setting, kMapMusicFade, 0, -1);
    }
    channel.fadeLength = 1;
    channel.fadeCounter = 0;
    (bgm ? g_CoreState.systemState.bgmPlayValues : g_CoreState.systemState.bgsPlayValues)[0] = volumeItem;
    const int master = bgm ? g_CoreState.systemState.bgmVolume : g_CoreState.systemState.bgsVolume;
    channel.volume = ScaledWithin(master, volumeItem, 100);
}
