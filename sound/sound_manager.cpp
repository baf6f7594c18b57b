#include "sound/sound_manager.h"

SoundManager g_SoundManager;
void DeleteAllSounds() {}
