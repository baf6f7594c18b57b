#pragma once
#include "world/map_music.h"

// Plays one kind of a map's music setting (see MapMusicSetting) at its full volume at once.
void PlayMapMusic(const MapMusicSetting& music);
