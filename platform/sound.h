#pragma once
// Sound output: sounds are integer handles, 1 or above and never reused (-1 failure). Calls on
// 0 or a deleted handle do nothing. Output is 48 kHz stereo: through the SDL device, or, when the
// variable ZANT_SOUND_CAPTURE names a WAV file, a capture that mixes one game frame (800
// samples) per AdvanceSoundFrame and appends it to the file; with no device at all the same
// frame mixing runs and its output is dropped, so sound state advances the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kSoundOutputRate = 48000;
constexpr int kSamplesPerGameFrame = kSoundOutputRate / 60;

// ---- Output ------------------------------------------------------------------------------------
// Opens the output once (also done by the first sound made); later calls do nothing.
void OpenSoundOutput();
// Closes the output, finishes the capture file and deletes every sound.
void CloseSoundOutput();
// One game frame of sound in capture and silent mode; nothing when a device plays.
void AdvanceSoundFrame();
// "device", "capture" or "silent" once the output is open; "" before.
std::string SoundOutputMode();

// ---- Sounds ------------------------------------------------------------------------------------
// Ogg Vorbis, Ogg Opus, MP3 or WAV bytes, recognised by their content (the bytes are copied).
// `decodeFully` decodes everything now (sound effects), at most kMaxDecodedEffectBytes.
// Otherwise (music of any length) the bytes stay compressed and each handle decodes a window of
// under a second ahead of where it plays, on the sound thread (or, with frame-driven output,
// before each frame's mixing); music that decodes to at most 1 MB is held decoded instead. -1
// for bytes of no known kind, that do not decode, that decode past the bound or find no
// memory; `error` (when given) then says why.
constexpr int64_t kMaxDecodedEffectBytes = int64_t{32} << 20;  // about three minutes of stereo
int CreateSoundFromMemory(const void* bytes, size_t size, bool decodeFully, std::string* error = nullptr);
// The same, keeping `bytes` themselves (no copy): a file is held in memory once.
int CreateSoundFromBytes(std::vector<uint8_t> bytes, bool decodeFully, std::string* error = nullptr);
// What the sound thread met since the last call (a sound it found no memory to decode, which
// then ends where decoding stopped), one line each.
std::vector<std::string> TakeSoundThreadReports();
// A second handle playing the same decoded data, with its own position, volume and pitch.
int DuplicateSound(int sound);
void DeleteSound(int sound);
void DeleteAllSounds();
int CountSoundHandles();

// Plays once or looping, from the top or from the current position.
void PlaySound(int sound, bool loop, bool fromTop);
void StopSound(int sound);
// 1 playing, 0 stopped, -1 no such handle.
int SoundPlayingState(int sound);
// 0..255 (values outside are clamped); changes glide over a few milliseconds, never click.
void SetSoundVolume(int sound, int volume);
int GetSoundVolume(int sound);
// Playback rate in Hz; pitch by resampling. -1 restores the rate of the data.
void SetSoundFrequency(int sound, int hertz);
int GetSoundFrequency(int sound);
// Position and length in milliseconds of the data (pitch does not change them).
void SetSoundPositionMs(int sound, int milliseconds);
int GetSoundPositionMs(int sound);
int GetSoundLengthMs(int sound);
// Where a looping sound goes back to at its loop end (the end of the data unless set).
void SetSoundLoopStartMs(int sound, int milliseconds);
void SetSoundLoopStartSamples(int sound, int64_t samples);
void SetSoundLoopEndSamples(int sound, int64_t samples);

// ---- MIDI --------------------------------------------------------------------------------------
// A sound font is read whole into memory: a larger one is not loaded. Each is opened once when it
// is tried (a game's beneath the game folder's handle) and FluidSynth reads that descriptor.
constexpr int64_t kMaxSoundFontBytes = int64_t{256} << 20;
// Starts the synthesiser with the sound font now. false when it cannot be loaded.
bool StartMidiSynth(const std::string& soundFontPath);
// Keeps the sound fonts to try, in order: the first song played starts the synthesiser with the
// first of them that loads, so that no font is read before a song needs it. Each font that does
// not load, and the one that does, is told in the log.
void SetMidiSoundFonts(std::vector<std::string> soundFontPaths);
// True once the synthesiser runs or sound fonts wait to be tried.
bool IsMidiSynthReady();
// Keeps a copy of a standard MIDI file under `id`. false (nothing kept) when it is not one.
bool AddMidiSong(int id, const void* bytes, size_t size);
void DeleteMidiSong(int id);
void ClearMidiSongs();
// Plays song `id` from `startMs`, looping (back to the controller-111 mark when the song has
// one), transposed by `keyShift` semitones (drums stay). Replaces any song playing. Notes past
// the synthesiser's voices at one instant are not played. A song stopped or replaced while it
// sounds fades out over a few milliseconds.
void PlayMidiSong(int id, int startMs, int keyShift);
void StopMidiSong();
void PauseMidiSong();
void ResumeMidiSong();
// Tempo factor (1.0 the song's own) and output level (-127 silent .. 0 full .. up to 127 louder).
void SetMidiTempo(float factor);
void SetMidiLevel(int level);
// Position of the song playing and length of song `id`, in milliseconds of song time.
int GetMidiPositionMs();
int GetMidiSongLengthMs(int id);
