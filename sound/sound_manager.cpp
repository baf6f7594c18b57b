#include "sound/sound_manager.h"

#include "core/game_runtime.h"
#include "core/string_utils.h"

SoundManager g_SoundManager;
void DeleteAllSounds() {}

void SoundManager::Play(int kind, int row, int fadeFrames, int startPosition, int duplicateFlag) {
    calls.push_back(FormatString("Play %d %d %d %d %d", kind, row, fadeFrames, startPosition, duplicateFlag));
}

int SoundManager::PlayByFileName(int kind, int fadeFrames, int loopStart, int volume, int pitch, int startPosition,
                                 const std::string& fileName) {
    calls.push_back(FormatString("PlayByFileName %d %d %d %d %d %d %s", kind, fadeFrames, loopStart, volume, pitch,
                                 startPosition, fileName.c_str()));
    if (fileName == "INITIALIZE") return -10;
    return g_Runtime.spareSlotStart[kind >= 0 && kind <= 2 ? kind : 0];
}

void SoundManager::LoadSound(int kind, int row) { calls.push_back(FormatString("LoadSound %d %d", kind, row)); }

void SoundManager::UnloadSound(int kind, int row) { calls.push_back(FormatString("UnloadSound %d %d", kind, row)); }
