#pragma once
// FluidSynth reads a sound font from a descriptor we opened and checked, never by its name.
#include <string>

#include <fluidsynth.h>

// A loader of FluidSynth's own sound-font format whose reads go to the descriptor handed to
// LoadSoundFontFrom; add it to a synthesiser before any font is loaded.
fluid_sfloader_t* NewDescriptorSoundFontLoader(fluid_settings_t* settings);
// Loads the sound font open at `fd` (a regular file) into `synth` through that loader, on the
// calling thread alone; `shownName` stands for it in FluidSynth's messages. The font's id, or
// FLUID_FAILED.
int LoadSoundFontFrom(fluid_synth_t* synth, int fd, const std::string& shownName);
// `message` of FluidSynth with the name it was given for the font being loaded replaced by the
// font's shown name.
std::string WithShownSoundFontName(std::string message);
