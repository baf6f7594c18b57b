#pragma once
// The sound manager: BGM (kind 0), BGS (1) and SE (2) by system-database row or by file name,
// with loop tags, fades, volumes and pitches; MIDI BGM through the synthesiser.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sound.h"

// `value` x `times` / `over` (`over` above 0), taken in 64 bits and held to the int range: the
// volumes, percents and rates a game gives reach the int bounds, and their products pass them.
int ScaledWithin(int value, int times, int over);

struct SeQueueEntry {
    int handle = 0;  // -1: a delayed stop
    int delay = 0;   // frames to the start; -1 once started
    int tag = 0;     // 0 plays the loaded handle itself; any other a duplicate, and names a group
    bool operator==(const SeQueueEntry&) const = default;
};

// One music channel, BGM or BGS: what plays, what fades out behind it, and the fade between them.
struct SoundChannel {
    int prevHandle = 0;    // fading out
    int handle = 0;        // fading in or playing
    int fadeCounter = -1;  // frames left of the fade; -1 none
    int fadeLength = -1;
    int volume = 100;  // after the master volume
    int pitch = 100;
    int fadeOutFrom = 0;
    int fadeInFrom = 0;
    int volumeItem = 100;  // the row's volume before the master volume

    bool operator==(const SoundChannel&) const = default;
};

struct SoundManager {
    std::map<int, int> handleByIndex[3];  // system-database row -> sound handle (0 none)
    std::map<int, int> baseFrequency;     // handle -> rate right after loading
    std::map<int, int> loopStartSample;   // handle -> LOOPSTART
    std::map<int, int> loopEndSample;     // handle -> LOOPSTART + LOOPLENGTH
    SoundChannel bgm, bgs;
    std::vector<SeQueueEntry> seQueue;
    std::vector<int> midiFlag;  // by BGM row: 0 ordinary, 1 MIDI, -1 MIDI file missing
    bool bgmIsMidi = false, bgmPrevIsMidi = false;
    int seLoadCount = 0;  // SE rows loaded now; above 30 the least recently used go
    bool initialised = false;
    int midiMusicId = 0;
    std::vector<int> replacedSeHandles;
    double volumeScale = 2.5;
    // The volume the last sound by file name gave: like the channels' volume items, the run's,
    // so the manager's own Reset keeps it and only the game's reset rebuilds it.
    int lastNamedVolume = 100;
    // Kept with the manager, rebuilt with it at restart.
    int midiMusicNumber = 0;
    bool midiPaused = false;
    std::map<int, int> seLastUse;  // loaded SE handle -> stamp of its last load or play
    int seUseClock = 0;

    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = default;
    SoundManager& operator=(const SoundManager&) = default;

    // Kind 0 the BGM's channel, any other the BGS's.
    SoundChannel& Channel(int kind) { return kind == 0 ? bgm : bgs; }
    const SoundChannel& Channel(int kind) const { return kind == 0 ? bgm : bgs; }

    bool ResizeTables();
    bool Reset();
    void Initialize();
    bool LoadSound(int kind, int index);
    // Returns the handle the file now has in its kind's file-handle table (0 none), so that a
    // restore after loading a save can give it to the spare row it plays from.
    int LoadSoundFile(int kind, int slot, std::string fileName);
    void ReadLoopTags(int handle, const uint8_t* image, size_t size);
    // The rate that plays `handle` at `percent` % of its rate after loading (0 when unknown).
    // Any percent a game gives is safe (ScaledWithin), and the mixer caps what it plays.
    int PitchedFrequency(int handle, int percent) const;
    bool UnloadSound(int kind, int index);
    void ReleaseHandle(int kind, int handle);
    bool FreeUnused(bool all);

    void Play(int kind, int index, int fade, int start, int tag);
    void StopSE(int tag);
    void UpdateFade();
    int PlayByFileName(int kind, int fade, int loop, int volume, int pitch, int start, std::string text);
    bool operator==(const SoundManager&) const = default;

private:
    void PlayBgm(int index, int fade, int start);
    void PlayBgmMidi(int index, int fade, int start);
    void StopBgm(int fade);
    void PlayBgs(int index, int fade, int start);
    void PlaySe(int index, int delay, int tag);
    void UpdateBgmFade();
    void UpdateBgsFade();
    void UpdateSeQueue();
    bool RetuneIfPlaying(int kind, int handle, const std::string& fileName, int fade, int volume, int pitch, int start);
    void DeleteIfUnheld(int handle);
    void MarkSeUsed(int handle);
    void ForgetSeRow(int index, int handle);
    void UnloadLeastUsedSe(int keepIndex);
};

// Plays the SE of a system-database row, when the row names a file.
void PlaySEByIndex(int unused1, int index, int unused3, int unused4);
