#pragma once
// The demo game's sound effects, made by code as short WAV tones.
#include <string>

// Rows of the system database's SE type, in the order DemoSoundFiles lists them.
enum DemoSound { kDoorSound = 0, kChimeSound, kSparkleSound };
constexpr int kDemoSoundCount = 3;

// The file of each sound, relative to the data folder ("SE/door.wav" ...), by DemoSound.
const char* DemoSoundFile(int sound);
// Writes every sound under `dataFolder`. False on failure.
bool WriteDemoSounds(const std::string& dataFolder);
