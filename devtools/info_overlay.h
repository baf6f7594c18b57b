#pragma once
// The test-play information overlay, drawn over the whole game screen while F8 is held: counts
// of pictures, images and sounds, the map, running parallel common events, the running event
// chain, loaded files and the numbers of the shown pictures.
#include <cstdint>
#include <string>
#include <vector>

class EventInterpreter;

// The test-play screens' plain text colour.
constexpr uint32_t kWhite = 0xFFFFFF;

void DrawInformationOverlay();

// The running chain from `main` down through each first child, as the lines the overlay draws:
// four entries per line, joined by " -> ". Empty for an idle context.
std::vector<std::string> RunningChainLines(const EventInterpreter& main);

// The test-play screens' font: face "Meiryo" (as the interface language names it), size 11,
// anti-aliased, thickness 5.
void SetTestPlayFont();
// Gives the default font its game size back; face, thickness and type stay as set.
void RestoreDefaultFontSize();
