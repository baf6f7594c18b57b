#pragma once
// The playing BGM (kind 0) and BGS (kind 1) as the game's variables read and change them.

// Tempo percent.
int ReadSoundTempo(int kind);
// The volume becomes volumePercent x correctionPercent / 100; it fades in over 3 frames when no
// fade runs.
void ApplySoundVolume(int kind, int volumePercent, int correctionPercent);
void ApplySoundTempo(int kind, int percent);
// Play position (or with `length` the total time) in milliseconds, a MIDI BGM too; 0 when
// none plays.
int ReadSoundTime(int kind, bool length);
