/*
 * Works on the shared sound manager's channel for the kind, and turns to the synthesiser instead
 * of the mixer for tempo and time while the BGM is MIDI.
 */
#include "sound/playing_music.h"

#include <algorithm>

#include "platform/sound.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "sound/midi_synth.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"

int ReadSoundTempo(int kind) { return g_SoundState.soundManager.Channel(kind).pitch; }

void ApplySoundVolume(int kind, int volumePercent, int correctionPercent) {
    SoundChannel& channel = g_SoundState.soundManager.Channel(kind);
    if (channel.fadeCounter == -1) {
        // The old volume must be saved before the assignment below replaces it; a fade already
        // running keeps its own start.
        channel.fadeInFrom = channel.volume;
        channel.fadeCounter = channel.fadeLength = 3;
    }
    channel.volume = ScaledWithin(volumePercent, correctionPercent, 100);
}

void ApplySoundTempo(int kind, int percent) {
    SoundManager& m = g_SoundState.soundManager;
    m.Channel(kind).pitch = percent;
    if (kind == 0 && m.bgmIsMidi) {
        MidiSetMasterTempo(static_cast<float>(percent * 0.01));
        return;
    }
    const int handle = m.Channel(kind).handle;
    // Calculated from the stored base frequency, not the current one, so repeated tempo changes do
    // not add up.
    if (handle != 0 && m.baseFrequency.contains(handle)) SetSoundFrequency(handle, m.PitchedFrequency(handle, percent));
}

int ReadSoundTime(int kind, bool length) {
    const int current = kind == 0 ? g_CoreState.systemState.currentBgm : g_CoreState.systemState.currentBgs;
    if (current == -1) return 0;
    if (kind == 0 && g_SoundState.soundManager.bgmIsMidi) {
        return length ? MidiGetSongLength(g_SoundState.soundManager.midiMusicId) : MidiGetPosition();
    }
    auto held = g_SoundState.soundManager.handleByIndex[kind].find(current);
    // A row never loaded has no entry and an unloaded one holds 0; both read as time 0.
    if (held == g_SoundState.soundManager.handleByIndex[kind].end() || held->second == 0) return 0;
    return std::max(0, length ? GetSoundLengthMs(held->second) : GetSoundPositionMs(held->second));
}
