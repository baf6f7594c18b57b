// Playing, stopping and fading BGM, BGS and SE, and sounds given by file name.
#include <algorithm>
#include <climits>
#include <cmath>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "sound/midi_synth.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"

namespace {

// Table 0 of the system database is skipped, so BGM, BGS and SE rows are in tables 1, 2 and 3. The
// string and count calls further down use those shifted numbers directly.
int Item(int kind, int index, int item) { return g_DataState.systemDatabase.ReadNumber(kind + 1, index, item); }
// A stored 0 counts as not set, so a row cannot ask for silence or zero pitch through this helper.
int ItemOr100(int kind, int index, int item) {
    const int value = Item(kind, index, item);
    return value == 0 ? 100 : value;
}

// Uses find rather than operator[], so asking about a row does not add it to the map. An absent
// row and a row holding 0 look the same to callers.
int HandleOf(const SoundManager& manager, int kind, int index) {
    auto it = manager.handleByIndex[kind].find(index);
    return it == manager.handleByIndex[kind].end() ? 0 : it->second;
}

// Volume, pitch and loop position that play the music again after a save is loaded.
void KeepSettings(int32_t (&values)[3], int volume, int pitch, int loop) {
    values[0] = volume;
    values[1] = pitch;
    values[2] = loop;
}

// A level in whole steps, held to the int range: one scaled up from near the bound passes it.
int KitVolume(double value) { return static_cast<int>(std::clamp<double>(value, INT_MIN, INT_MAX)); }

// Levels of a fade at counter c of length L.
int FadeOutVolume(int c, int length, int from, double scale) {
    // The level is cut to a whole number before it is scaled. With c 3, length 10, from 55 and
    // scale 2.5, 16.5 becomes 16 and the result is 40. At c = length it gives `from`, at c = 0
    // silence.
    return KitVolume(KitVolume(static_cast<double>(c) / length * from) * scale);
}
int FadeInVolume(int c, int length, int target, int from, double scale) {
    // The counter runs down, so the target's share grows as `from` shrinks. Halfway from 40 to 80
    // (c 5 of 10) gives 40 + 20 = 60, or 150 at scale 2.5.
    const double targetPart = KitVolume(static_cast<double>(length - c) / length * target);  // whole levels
    return KitVolume((targetPart + ScaledWithin(from, c, length)) * scale);
}

// Softens the bottom of the range by halving. Up to data version 2.10 every negative level is
// halved (-100 gives -50); later only the part below -110 is, so -130 gives -120.
int AdjustMidiLevel(int v) {
    if (g_GameInfo.DataVersion() <= kDataVersion2_10) return v <= 0 ? v / 2 : v;
    return v < -110 ? v - (v + 110) / 2 : v;
}
// Level 110 maps to 0 and each step is worth 1.27, less up to 127 as the fade runs out. From level
// 100 it starts at -12 and reaches -139 at c = 0, which the newer adjustment lifts to -125.
int MidiFadeOutLevel(int c, int length, int from) {
    return AdjustMidiLevel(KitVolume((from - 110.0) * 1.27 - static_cast<double>(length - c) * 127 / length));
}
// The same mapping as the fade-out, but the two levels are mixed first and converted afterwards,
// so the end of a fade-in depends on the target alone.
int MidiFadeInLevel(int c, int length, int target, int from) {
    const int fromPart = ScaledWithin(from, c, length);  // whole levels
    const double level = static_cast<double>(length - c) / length * target + fromPart;
    return AdjustMidiLevel(KitVolume((level - 110) * 1.27));
}

// A loop start given by the row wins over the file's LOOPSTART. With neither, 0 is set explicitly,
// because a handle can be reused and may still have the start of an earlier play.
void ApplyLoop(const SoundManager& manager, int handle, int loopMs, bool withEnd) {
    if (loopMs != 0) {
        SetSoundLoopStartMs(handle, loopMs);
    } else {
        auto start = manager.loopStartSample.find(handle);
        if (start != manager.loopStartSample.end() && start->second != 0) {
            SetSoundLoopStartSamples(handle, start->second);
        } else {
            SetSoundLoopStartMs(handle, 0);
        }
    }
    // The tagged loop end is set even when the start came from the row. Only BGM asks for it; BGS
    // passes false.
    if (!withEnd) return;
    auto end = manager.loopEndSample.find(handle);
    if (end != manager.loopEndSample.end() && end->second != 0) SetSoundLoopEndSamples(handle, end->second);
}

// Reads a decimal integer with an optional sign; 0 without digits.
int ReadNumberText(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    long long value = 0;
    // The cap is applied at every digit, so value * 10 cannot overflow however long the text is.
    // Reading stops at the first other character: "-5x" gives -5, and a leading space gives 0.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(value * 10 + (text[at] - '0'), 2147483647LL);
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

// For SE, `fade` is the delay in frames and `start` is ignored; `tag` matters to SE only. Music is
// started here muted, or at its old level, and UpdateFade then moves the volume.
void SoundManager::Play(int kind, int index, int fade, int start, int tag) {
    if (kind == 0 || kind == 1) {
        // With music switched off by the mode, the row is still recorded as current, so the game
        // state follows the request although nothing sounds.
        if (g_SoundMode != 2 && g_SoundMode != 3) {
            if (index >= -1)
                (kind == 0 ? g_CoreState.systemState.currentBgm : g_CoreState.systemState.currentBgs) = index;
            return;
        }
    } else if (kind == 2) {
        if (g_SoundMode != 1 && g_SoundMode != 3) return;
    } else {
        return;
    }
    // Must come before the dispatch, since the three methods below recognise a stop by -1.
    if (index == 65535) index = -1;
    if (!initialised) Initialize();
    if (kind == 0) {
        PlayBgm(index, fade, start);
    } else if (kind == 1) {
        PlayBgs(index, fade, start);
    } else {
        PlaySe(index, fade, tag);
    }
}

// Moves the current music to prevHandle, sets up the new row, and leaves the crossfade to
// UpdateBgmFade. The steps before the first return for a stop are shared by stops, MIDI and
// ordinary files, so their order matters to all of them.
void SoundManager::PlayBgm(int index, int fade, int start) {
    // Asking for the row already current does not start a fade. It seeks only when a start
    // position is given, and otherwise just refreshes the row's volume item.
    if (index == g_CoreState.systemState.currentBgm) {
        if (index < 0) return;
        if (start != 0) {
            if (bgmIsMidi) {
                MidiStop(0);
                MidiPlay(1, midiMusicId, start, 0, 0);
            } else {
                StopSound(bgm.handle);
                SetSoundPositionMs(bgm.handle, start);
                PlaySound(bgm.handle, true, false);
            }
        }
        bgm.volumeItem = ItemOr100(0, index, 1);
        return;
    }
    // This only looks the handle up, without loading. If the wanted row is the one still fading
    // out, its handle must survive, as it is about to be played again.
    const int loaded = index >= 0 ? HandleOf(*this, 0, index) : 0;
    if (bgm.prevHandle != 0 && bgm.prevHandle != loaded) {
        SetSoundVolume(bgm.prevHandle, 0);
        ReleaseHandle(0, bgm.prevHandle);
        DeleteIfUnheld(bgm.prevHandle);
    }
    // A MIDI piece still fading out is cut when an ordinary file is current, because the next line
    // overwrites the flag that remembers it. If the current music is MIDI too, the synthesiser is
    // already playing that and must not be stopped.
    if (bgmPrevIsMidi && !bgmIsMidi) MidiStop(0);
    bgmPrevIsMidi = bgmIsMidi;
    // Has to happen before StopBgm or PlayBgmMidi, which both set bgm.handle to 0; otherwise the
    // old music could no longer be faded.
    bgm.prevHandle = bgm.handle;
    if (index == -1) return StopBgm(fade);
    g_CoreState.systemState.currentBgm = index;
    if (index < 0) return;
    // The flag table may be shorter than the database, for instance for rows added later; rows
    // past its end count as ordinary files.
    const int flag = index < static_cast<int>(midiFlag.size()) ? midiFlag[index] : 0;
    if (flag == 1) return PlayBgmMidi(index, fade, start);
    if (flag == -1) return;

    bgmIsMidi = false;
    if (bgm.prevHandle != 0) ReleaseHandle(1, bgm.prevHandle);
    if (!LoadSound(0, index)) {
        bgm.fadeCounter = bgm.fadeLength = fade + 1;
        bgm.volume = Item(0, index, 1);
        KeepSettings(g_CoreState.systemState.bgmPlayValues, Item(0, index, 1), bgm.pitch, Item(0, index, 3));
        return;
    }
    const int handle = HandleOf(*this, 0, index);
    if (handle == 0) {
        // Nothing to play: the old music fades out as for a stop, so it does not go on
        // sounding while the state says none.
        g_CoreState.systemState.currentBgm = -1;
        bgm.fadeOutFrom = bgm.volume;
        bgm.volume = 0;
        bgm.handle = 0;
        bgm.fadeInFrom = 0;
        bgm.volumeItem = 0;
        bgm.fadeCounter = bgm.fadeLength = fade + 1;
        g_CoreState.systemState.bgmFileName.clear();
        return;
    }
    bgm.handle = handle;
    bgm.fadeOutFrom = bgm.volume;
    const int volume = ItemOr100(0, index, 1);
    // A row at 80 under a master volume of 50 plays at 40, while volumeItem keeps the 80.
    bgm.volume = ScaledWithin(volume, g_CoreState.systemState.bgmVolume, 100);
    bgm.volumeItem = volume;
    bgm.fadeInFrom = 0;
    // The extra one means that even fade 0 goes through UpdateBgmFade, whose step at 0 sets the
    // final volume and releases the old handle.
    bgm.fadeCounter = bgm.fadeLength = fade + 1;
    ApplyLoop(*this, handle, Item(0, index, 3), true);
    const int pitch = Item(0, index, 2);
    bgm.pitch = pitch > 0 ? pitch : 100;
    SetSoundFrequency(handle, pitch > 0 ? PitchedFrequency(handle, pitch) : -1);
    // A new handle is muted before it starts, so it is not heard at full volume ahead of the first
    // fade step. If it is the handle already playing, muting would cause a gap, and without a
    // start position it is not restarted either.
    if (handle != bgm.prevHandle) SetSoundVolume(handle, 0);
    if (start >= 1) {
        SetSoundPositionMs(handle, start);
        PlaySound(handle, true, false);
    } else if (handle != bgm.prevHandle) {
        PlaySound(handle, true, true);
    }
    g_CoreState.systemState.bgmFileName = g_DataState.systemDatabase.ReadString(1, index, 0);
    KeepSettings(g_CoreState.systemState.bgmPlayValues, volume, bgm.pitch, Item(0, index, 3));
}

// Expects PlayBgm to have moved the handle to prevHandle already, so clearing bgm.handle here
// leaves the old music to fade out there.
void SoundManager::StopBgm(int fade) {
    // The old volume must be saved before it is zeroed below, or the fade-out would start from
    // silence.
    bgm.fadeOutFrom = bgm.volume;
    bgmIsMidi = false;
    bgm.volume = 0;
    const int number = g_CoreState.systemState.currentBgm;
    if (fade == 0 && number >= 0) {
        // Rows from spareSound.start[0] up are given handles from the file-name tables by
        // PlayByFileName, so only the handles of the rows below it are deleted here.
        if (number < g_CoreState.runtime.spareSound.start[0]) {
            DeleteSound(bgm.handle);
        }
        const int held = HandleOf(*this, 0, number);
        baseFrequency[held] = 0;
        handleByIndex[0][number] = 0;
    }
    g_CoreState.systemState.currentBgm = -1;
    bgm.handle = 0;
    bgm.fadeCounter = bgm.fadeLength = fade + 1;
    bgm.fadeInFrom = 0;
    g_CoreState.systemState.bgmFileName.clear();
}

// The synthesiser plays without a sound handle, so bgm.handle stays 0 and bgmIsMidi is what tells
// the fade and restart code where the music is.
void SoundManager::PlayBgmMidi(int index, int fade, int start) {
    if (g_MidiEnabled != 1) return;
    bgmIsMidi = true;
    bgm.fadeOutFrom = bgm.volume;
    bgm.handle = 0;
    // Starts at the bottom level; the fade-in steps raise it from there.
    MidiSetMasterVolume(-127);
    bgm.pitch = ItemOr100(0, index, 2);
    // Pitch acts as tempo for MIDI: 120 becomes 1.2.
    MidiSetMasterTempo(static_cast<float>(bgm.pitch * 0.01));
    const int volume = ItemOr100(0, index, 1);
    bgm.volume = ScaledWithin(volume, g_CoreState.systemState.bgmVolume, 100);
    bgm.volumeItem = volume;
    bgm.fadeInFrom = 0;
    bgm.fadeCounter = bgm.fadeLength = fade + 1;
    midiMusicId = index + 1;
    // The item that ordinary files use as a loop position is passed here as a value limited to
    // -24..24. That is why a loop of 0 is kept in the play values below.
    MidiPlay(1, index + 1, start, 0, std::clamp(Item(0, index, 3), -24, 24));
    // Music that would be silent is paused at once. UpdateBgmFade starts it again when the channel
    // volume is no longer 0.
    midiPaused = bgm.volume == 0;
    if (midiPaused) MidiPause();
    g_CoreState.systemState.bgmFileName = g_DataState.systemDatabase.ReadString(1, index, 0);
    KeepSettings(g_CoreState.systemState.bgmPlayValues, volume, bgm.pitch, 0);
    midiMusicNumber = index + 1;
}

// Works like PlayBgm without the MIDI paths, except that a request for the current row is ignored
// entirely, even with a start position.
void SoundManager::PlayBgs(int index, int fade, int start) {
    if (index == g_CoreState.systemState.currentBgs) return;
    if (bgs.prevHandle != 0) {
        const bool other = index >= 0 ? HandleOf(*this, 1, index) != bgs.prevHandle : index == -1;
        if (other) {
            SetSoundVolume(bgs.prevHandle, 0);
            ReleaseHandle(1, bgs.prevHandle);
            DeleteIfUnheld(bgs.prevHandle);
        }
    }
    bgs.prevHandle = bgs.handle;
    // Shared ending for every case that leaves no BGS playing. It takes fadeOutFrom before zeroing
    // the volume, and it relies on prevHandle having been set above.
    auto silence = [&] {
        g_CoreState.systemState.currentBgs = -1;
        bgs.fadeOutFrom = bgs.volume;
        bgs.fadeCounter = bgs.fadeLength = fade + 1;
        bgs.volume = 0;
        bgs.handle = 0;
        bgs.fadeInFrom = 0;
        g_CoreState.systemState.bgsFileName.clear();
    };
    if (index == -1) {
        // Read before silence() runs, since that sets currentBgs to -1.
        const int number = g_CoreState.systemState.currentBgs;
        if (fade == 0 && number >= 0) {
            if (number < g_CoreState.runtime.spareSound.start[1]) DeleteSound(bgs.handle);
            handleByIndex[1][number] = 0;
        }
        return silence();
    }
    if (index < 0) {
        silence();
        bgs.volumeItem = g_CoreState.systemState.bgsPlayValues[0];
        return;
    }
    if (!LoadSound(1, index)) {
        bgs.fadeCounter = bgs.fadeLength = fade + 1;
        bgs.volume = Item(1, index, 1);
        KeepSettings(g_CoreState.systemState.bgsPlayValues, Item(1, index, 1), bgs.pitch, Item(1, index, 3));
        return;
    }
    const int handle = HandleOf(*this, 1, index);
    if (handle == 0) {
        silence();
        bgs.volumeItem = g_CoreState.systemState.bgsPlayValues[0];
        return;
    }
    g_CoreState.systemState.currentBgs = index;
    bgs.handle = handle;
    bgs.fadeOutFrom = bgs.volume;
    const int volume = ItemOr100(1, index, 1);
    bgs.fadeInFrom = 0;
    // Held to at least 1, so a row at 80 under a master volume of 0 still gets 1; BGM has no such
    // floor.
    bgs.volume = std::max(1, ScaledWithin(volume, g_CoreState.systemState.bgsVolume, 100));
    bgs.fadeCounter = bgs.fadeLength = fade + 1;
    bgs.volumeItem = volume;
    ApplyLoop(*this, handle, Item(1, index, 3), false);
    const int pitch = Item(1, index, 2);
    bgs.pitch = pitch != 0 ? pitch : 100;
    SetSoundFrequency(handle, pitch != 0 ? PitchedFrequency(handle, pitch) : -1);
    if (start >= 1) SetSoundPositionMs(handle, start);
    PlaySound(handle, true, start < 1);
    SetSoundVolume(handle, 0);
    g_CoreState.systemState.bgsFileName = g_DataState.systemDatabase.ReadString(2, index, 0);
    KeepSettings(g_CoreState.systemState.bgsPlayValues, Item(1, index, 1), bgs.pitch, Item(1, index, 3));
}

// Queues the sound instead of starting it; UpdateSeQueue plays it, even when the delay is 0. Index
// -1 is a stop, done at once without a delay and queued with one.
void SoundManager::PlaySe(int index, int delay, int tag) {
    if (g_CoreState.systemState.seVolume <= 0) return;
    // The result is not tested here because the handle looked up below decides whether there is
    // something to play.
    if (index >= 0) LoadSound(2, index);
    if (index == -1) {
        if (delay == 0) return StopSE(tag);
        seQueue.push_back({-1, delay, tag});
        return;
    }
    const int loaded = index >= 0 ? HandleOf(*this, 2, index) : 0;
    // A sound that did not load is not queued: a handle of -1 would read as a delayed stop.
    if (loaded == 0) return;
    MarkSeUsed(loaded);
    // Tag 0 shares one handle, so a repeat uses the same voice. Other tags get a duplicate each,
    // which lets the same sound overlap itself; this entry then owns the duplicate and must see it
    // deleted.
    const int handle = tag != 0 ? DuplicateSound(loaded) : loaded;
    if (handle <= 0) return;
    seQueue.push_back({handle, delay, tag});
    const int item = Item(2, index, 1);
    // A row volume of 0 means the master volume unchanged, and a row with a volume set never drops
    // below 1.
    const int volume = item != 0 ? std::max(1, ScaledWithin(item, g_CoreState.systemState.seVolume, 100))
                                 : g_CoreState.systemState.seVolume;
    SetSoundVolume(handle, KitVolume(volume * volumeScale));
    const int pitch = Item(2, index, 2);
    // The rate is looked up by the loaded handle, as baseFrequency is recorded at loading and a
    // duplicate has no entry of its own there.
    SetSoundFrequency(handle, pitch != 0 ? PitchedFrequency(loaded, pitch) : -1);
}

// Tag -1 matches every entry. Sounds not yet started are dropped as well, and a delayed stop
// (handle -1) simply vanishes. Only duplicates are deleted, because tag 0 entries use handles the
// row table holds.
void SoundManager::StopSE(int tag) {
    std::erase_if(seQueue, [tag](const SeQueueEntry& entry) {
        if (tag != -1 && entry.tag != tag) return false;
        if (entry.handle > 0) {
            StopSound(entry.handle);
            if (entry.tag != 0) DeleteSound(entry.handle);
        }
        return true;
    });
    // Tag 0 sounds play the loaded handles, so for 0 and -1 those are stopped directly too,
    // together with handles whose spare row has since been given to another file.
    if (tag != 0 && tag != -1) return;
    const int rows = g_DataState.systemDatabase.CountRows(3);
    for (const auto& [index, handle] : handleByIndex[2]) {
        if (index < rows && handle != 0) StopSound(handle);
    }
    for (int handle : replacedSeHandles) {
        if (SoundPlayingState(handle) != 0) StopSound(handle);
    }
    replacedSeHandles.clear();
}

// Advances everything by one update. The scale is set first because both fades use it: a level of
// 100 becomes 250 in newer data and stays 100 up to version 2.10.
void SoundManager::UpdateFade() {
    volumeScale = g_GameInfo.DataVersion() > kDataVersion2_10 ? 2.5 : 1.0;
    if (bgm.fadeCounter != -1) UpdateBgmFade();
    if (bgs.fadeCounter != -1) UpdateBgsFade();
    UpdateSeQueue();
    // The sound thread cannot show a report itself.
    for (const std::string& report : TakeSoundThreadReports()) {
        ShowErrorBox(true, TranslateMessageUtf8(L"音声ファイル読み込みエラー"), report, "");
    }
}

void SoundManager::UpdateBgmFade() {
    const int c = bgm.fadeCounter;
    // A fade of -1 gives a length of 0, which the level formulas would divide by.
    const int length = std::max(bgm.fadeLength, 1);
    auto fadeOutPrevious = [&] {
        if (bgmPrevIsMidi) {
            MidiSetMasterVolume(MidiFadeOutLevel(c, length, bgm.fadeOutFrom));
            if (c == 0) MidiStop(0);
        } else if (bgm.prevHandle != 0) {
            SetSoundVolume(bgm.prevHandle, FadeOutVolume(c, length, bgm.fadeOutFrom, volumeScale));
            if (c == 0) StopSound(bgm.prevHandle);
        }
    };
    if (g_CoreState.systemState.currentBgm == -1) {
        fadeOutPrevious();
    } else {
        // The old MIDI fades while an ordinary file rises. When both are MIDI there is one master
        // volume, and the fade-in below sets it for the new piece.
        if (bgmPrevIsMidi && !bgmIsMidi) {
            MidiSetMasterVolume(MidiFadeOutLevel(c, length, bgm.fadeOutFrom));
            if (c == 0) MidiStop(0);
        }
        if (!bgmPrevIsMidi) {
            // The music was asked for again while fading out. Without this, the end of the fade
            // would release the handle that is playing.
            if (bgm.prevHandle == bgm.handle) bgm.prevHandle = 0;
            if (bgm.prevHandle != 0)
                SetSoundVolume(bgm.prevHandle, FadeOutVolume(c, length, bgm.fadeOutFrom, volumeScale));
        }
        if (bgmIsMidi) {
            // Once the fade has ended at zero volume the piece is paused rather than left running
            // unheard. midiPaused keeps it from being paused twice.
            if ((bgm.volume == 0 || g_CoreState.systemState.bgmVolume == 0) && c == 0) {
                if (!midiPaused) MidiPause();
                midiPaused = true;
            } else {
                if (midiPaused && bgm.volume != 0) {
                    midiPaused = false;
                    MidiRestart();
                }
                MidiSetMasterVolume(MidiFadeInLevel(c, length, bgm.volume, bgm.fadeInFrom));
            }
        } else if (bgm.handle != 0) {
            SetSoundVolume(bgm.handle, FadeInVolume(c, length, bgm.volume, bgm.fadeInFrom, volumeScale));
        }
    }
    if (c == 0 && bgm.prevHandle != 0) {
        const int previous = bgm.prevHandle;
        ReleaseHandle(0, previous);
        DeleteIfUnheld(previous);
        bgm.prevHandle = 0;
    }
    // The step at 0 does the final volume and the clean-up, so the counter is held there once
    // instead of jumping past it. With a divider of 2, a counter of 5 goes 3, 1, 0, then -1, which
    // ends the fade.
    bgm.fadeCounter = c <= 0 ? -1 : std::max(0, c - g_UpdateDivider);
}

// The BGS counterpart has no MIDI case and stops the old handle itself before releasing it.
// Clearing prevHandle first when it equals the current handle protects a sound that was asked for
// again.
void SoundManager::UpdateBgsFade() {
    const int c = bgs.fadeCounter;
    const int length = std::max(bgs.fadeLength, 1);
    if (bgs.prevHandle == bgs.handle) bgs.prevHandle = 0;
    if (bgs.prevHandle != 0) SetSoundVolume(bgs.prevHandle, FadeOutVolume(c, length, bgs.fadeOutFrom, volumeScale));
    if (bgs.handle != 0) SetSoundVolume(bgs.handle, FadeInVolume(c, length, bgs.volume, bgs.fadeInFrom, volumeScale));
    if (c == 0 && bgs.prevHandle != 0) {
        const int previous = bgs.prevHandle;
        StopSound(previous);
        ReleaseHandle(1, previous);
        DeleteIfUnheld(previous);
        bgs.prevHandle = 0;
    }
    bgs.fadeCounter = c <= 0 ? -1 : std::max(0, c - g_UpdateDivider);
}

// The first pass starts what is due, the second counts delays down and removes what has finished.
// An entry just started still has delay 0 in the second pass, so it is not tested for having ended
// until the next call.
void SoundManager::UpdateSeQueue() {
    for (size_t i = 0; i < seQueue.size(); ++i) {
        if (seQueue[i].delay != 0) continue;
        if (seQueue[i].handle == -1) {
            // StopSE erases entries from the queue being walked, this one included, so the loop
            // ends here.
            StopSE(seQueue[i].tag);
            break;
        }
        PlaySound(seQueue[i].handle, false, true);
    }
    for (size_t i = 0; i < seQueue.size();) {
        SeQueueEntry& entry = seQueue[i];
        if (entry.delay == -1 && SoundPlayingState(entry.handle) != 1) {
            // Copied because `entry` refers into the vector and the erase below shifts its
            // contents, while the tag and handle are needed afterwards.
            const SeQueueEntry finished = entry;
            // Every duplicate is deleted when done, whatever its tag.
            if (finished.tag != 0) {
                StopSound(finished.handle);
                DeleteSound(finished.handle);
            }
            seQueue.erase(seQueue.begin() + static_cast<long>(i));
            if (finished.tag == 0) ReleaseHandle(2, finished.handle);
            continue;
        }
        // With a divider of 2, a delay of 3 goes to 1 and then 0; the next call plays the sound
        // and marks it -1.
        entry.delay = entry.delay <= 0 ? -1 : std::max(0, entry.delay - g_UpdateDivider);
        ++i;
    }
}

// A handle that no table holds any more is gone for good once its fade has ended.
void SoundManager::DeleteIfUnheld(int handle) {
    // prevHandle does not count as a holder, because callers pass that very handle while it is
    // still stored there. A current channel or an entry in a row or file table keeps the sound
    // alive.
    if (handle <= 0 || handle == bgm.handle || handle == bgs.handle) return;
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto& entry : handleByIndex[kind]) {
            if (entry.second == handle) return;
        }
    }
    for (const auto* table : {&g_SoundState.musicFileHandles, &g_SoundState.seFileHandles}) {
        for (const auto& entry : *table) {
            if (entry.second == handle) return;
        }
    }
    DeleteSound(handle);
}

// Prepares a file in a spare row and returns that row without starting it. Returns -10 when the
// request is already dealt with (a reset, or a retune of what is playing) and -1 when it is
// refused. Lines after the name override volume, pitch and loop: "a.ogg\n80\n120" gives volume 80
// and pitch 120 and leaves `loop` as passed.
int SoundManager::PlayByFileName(int kind, int fade, int loop, int volume, int pitch, int start, std::string text) {
    if (text == "INITIALIZE") {
        Play(0, -1, 0, 0, -1);
        Play(1, -1, 0, 0, -1);
        Reset();
        return -10;
    }
    if (kind < 0 || kind > 2) return -1;
    lastNamedVolume = volume;
    // Each kind has ten spare rows used in turn, starting at spareSound.start.
    const int slot = g_CoreState.runtime.spareSound.start[kind] + g_CoreState.runtime.spareSound.ringPosition[kind];
    if (g_DataState.systemDatabase.CountRows(kind + 1) <= slot)
        g_DataState.systemDatabase.EnsureRows(kind + 1, slot + 1);
    // Carriage returns go first, so texts with Windows line ends split and compare like the
    // others.
    std::erase(text, '\r');
    if (text.empty()) return -1;
    std::string fileName = text;
    const size_t firstBreak = text.find('\n');
    if (firstBreak != std::string::npos) {
        if (firstBreak < 2) return -1;
        fileName = text.substr(0, firstBreak);
        std::vector<std::string> lines;
        size_t at = firstBreak + 1;
        // The `<=` lets a text ending in a line break yield an empty last line, which reads as 0:
        // "a.ogg\n" sets the volume to 0. The third line takes all the remaining text, of which
        // only the leading number counts.
        for (int line = 0; line < 3 && at <= text.size(); ++line) {
            const size_t next = line == 2 ? std::string::npos : text.find('\n', at);
            lines.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos) break;
            at = next + 1;
        }
        if (lines.size() > 0) lastNamedVolume = volume = ReadNumberText(lines[0]);
        if (lines.size() > 1) pitch = ReadNumberText(lines[1]);
        if (lines.size() > 2) loop = ReadNumberText(lines[2]);
    }
    const std::string path = g_DataFolderName + fileName;
    // With a start position, an existing handle for the path is deleted and taken out of both
    // tables, so neither holds a dead handle when the file is loaded below.
    if (start != 0) {
        for (auto* table : {&g_SoundState.musicFileHandles, &g_SoundState.seFileHandles}) {
            auto entry = table->find(path);
            if (entry == table->end()) continue;
            DeleteSound(entry->second);
            table->erase(entry);
        }
    }
    LoadSoundFile(kind, slot, fileName);
    // Kinds 0 and 1 share the music table; only SE has its own.
    std::map<std::string, int>& table = kind / 2 == 0 ? g_SoundState.musicFileHandles : g_SoundState.seFileHandles;
    auto found = table.find(path);
    const int handle = found == table.end() ? 0 : found->second;
    // Checked before a row is written, so retuning the current music uses up no spare row and
    // leaves the ring where it is.
    if (RetuneIfPlaying(kind, handle, fileName, fade, volume, pitch, start)) return -10;

    if (kind == 2) {
        // The slot is about to lose its old SE. If that is still sounding no row will lead to it,
        // so it is noted once in replacedSeHandles, where StopSE can find it.
        const int old = HandleOf(*this, 2, slot);
        if (old != 0 && SoundPlayingState(old) == 1 &&
            std::find(replacedSeHandles.begin(), replacedSeHandles.end(), old) == replacedSeHandles.end()) {
            replacedSeHandles.push_back(old);
        }
    }
    handleByIndex[kind][slot] = handle;
    g_DataState.systemDatabase.WriteString(kind + 1, slot, 0, fileName);
    g_DataState.systemDatabase.WriteNumber(kind + 1, slot, 1, volume);
    g_DataState.systemDatabase.WriteNumber(kind + 1, slot, 2, pitch);
    if (kind != 2) g_DataState.systemDatabase.WriteNumber(kind + 1, slot, 3, loop);
    // Adding 9 modulo 10 steps one back in the ring, so position 0 gives 9. Only the name of that
    // row is blanked; its handle stays in handleByIndex.
    const int previous =
        g_CoreState.runtime.spareSound.start[kind] + (g_CoreState.runtime.spareSound.ringPosition[kind] + 9) % 10;
    g_DataState.systemDatabase.WriteString(kind + 1, previous, 0, "");
    g_CoreState.runtime.spareSound.ringPosition[kind] = (g_CoreState.runtime.spareSound.ringPosition[kind] + 1) % 10;
    return slot;
}

// Glides the playing music to new settings and returns true if it is already the requested file.
// SE always returns false, so each request gets its own row.
bool SoundManager::RetuneIfPlaying(int kind, int handle, const std::string& fileName, int fade, int volume, int pitch,
                                   int start) {
    if (kind != 0 && kind != 1) return false;
    const bool midi = kind == 0 && bgmIsMidi;
    SoundChannel& channel = Channel(kind);
    // MIDI has no sound handle to compare, so it is recognised by file name.
    const bool same = midi ? g_CoreState.systemState.bgmFileName == fileName : handle != 0 && handle == channel.handle;
    if (!same) return false;
    Game_SystemState& state = g_CoreState.systemState;
    channel.fadeCounter = channel.fadeLength = std::max(1, fade + 1);
    // Taken before the volume changes, so the fade moves from the old level to the new one instead
    // of from silence: from 80 to 40 it passes 60 halfway.
    channel.fadeInFrom = channel.fadeOutFrom = channel.volume;
    channel.volume = ScaledWithin(volume, kind == 0 ? state.bgmVolume : state.bgsVolume, 100);
    channel.pitch = pitch;
    if (midi) {
        MidiSetMasterTempo(static_cast<float>(pitch * 0.01));
        if (start != 0) {
            MidiStop(0);
            MidiPlay(1, midiMusicId, start, 0, 0);
        }
    } else {
        SetSoundFrequency(channel.handle, PitchedFrequency(channel.handle, pitch));
    }
    int32_t* kept = kind == 0 ? state.bgmPlayValues : state.bgsPlayValues;
    kept[0] = channel.volume;
    kept[1] = channel.pitch;
    return true;
}

// Tag -1 is not 0, so each call plays its own duplicate and quick repeats overlap instead of
// cutting each other off.
void PlaySEByIndex(int, int index, int, int) {
    if (index >= 0 && !g_DataState.systemDatabase.ReadString(3, index, 0).empty())
        g_SoundState.soundManager.Play(2, index, 0, 0, -1);
}
