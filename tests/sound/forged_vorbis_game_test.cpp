// A short Ogg Vorbis file whose setup header holds a codebook of four million entries (2.7 KB):
// libvorbis overran its stack building the book's decode table, and the player died by SIGSEGV
// as the music started. Played as BGM and as a sound effect, it is refused with the sound load
// report, and the game goes on.
#include <gtest/gtest.h>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/forged_vorbis_books.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ForgedVorbisGame, HugeCodebookIsRefusedAsBgmAndSoundEffect) {
    TempFolder game;
    const char* const files[] = {"BGM/forged.ogg", "SE/forged.ogg"};
    std::vector<EventCommand> commands;
    for (int i = 0; i < 2; ++i) {
        commands.push_back(PlayFile(i * 2, files[i]));
        commands.push_back(MakeCommand({kCodeWait, 10}));
    }
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));
    const std::vector<uint8_t> forged =
        OggVorbisBytesWithSetup(std::vector<int16_t>(4800, 0), 48000, 1,
                                forged_vorbis::WithBooksAdded(VorbisSetupHeader(48000, 1), 1, 22));
    ASSERT_LT(forged.size(), 8000u);
    for (const char* file : files) WriteBytesToFile(game.file(std::string("Data/") + file), forged);

    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "done");
    const std::string log = ReadFileText(game.file("Game_ErrorLog.txt"));
    for (const char* file : files) {
        const std::string line = std::string("Data/") + file + ": ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << file << "\n" << log;
        EXPECT_NE(log.substr(at, log.find('\n', at) - at).find("its header is damaged"), std::string::npos) << log;
    }
    EXPECT_EQ(CountOccurrences(log, EnglishMessage(L"音声ファイル読み込みエラー")), 2) << log;
}

}  // namespace
