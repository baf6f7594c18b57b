#pragma once
// Sound commands for generated games.
#include <string>

#include "interpreter/command_codes.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/game_fixture.h"

// Gives the game's system database the BGM type with the fields a BGM played by file name is kept
// in (its volume among them), so that saves and the map's -2 setting name it.
inline void AddBgmTypeForFileNames(GameDescription& game) {
    const DatabaseFiles bgm = DescribeDatabase({DatabaseTypeDesc{"BGM",
                                                                 {{"file", true}, {"volume"}, {"pitch"}, {"loop"}},
                                                                 {{"", {std::string(), 100, 100, 0}}}}});
    game.databases[2].types[1] = bgm.types[0];
    game.databases[2].typeDefs[1] = bgm.typeDefs[0];
}

// Plays `file` as sound `kind` (0 BGM, 2 SE) at volume and pitch 100.
inline EventCommand PlayFile(int kind, const std::string& file) {
    return MakeCommand({kCodeSound, (kind << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {file});
}
inline EventCommand PlayBgmFile(const std::string& file) { return PlayFile(0, file); }
inline EventCommand StopBgm() { return MakeCommand({kCodeSound, (0 << 4) | (0xffff << 8), 0, 0, 0, 0, 0, 0}); }
