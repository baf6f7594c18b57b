#pragma once
// Sound commands for generated games.
#include <string>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"

// Plays `file` as sound `kind` (0 BGM, 2 SE) at volume and pitch 100.
inline EventCommand PlayFile(int kind, const std::string& file) {
    return MakeCommand({kCodeSound, (kind << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {file});
}
inline EventCommand PlayBgmFile(const std::string& file) { return PlayFile(0, file); }
inline EventCommand StopBgm() { return MakeCommand({kCodeSound, (0 << 4) | (0xffff << 8), 0, 0, 0, 0, 0, 0}); }
