// Chained Ogg Vorbis files whose second link has more channels than the first (0.1 s of mono then
// 10 s of 5.1, or of three channels) or another rate, as a game's BGM (streamed) and sound effect
// (held decoded): the player overflowed its down-mix buffer and aborted as the sound started. Now
// each plays to the end of the game, with nothing reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/forged_vorbis_books.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "decode/vorbis_setup.h"

namespace {

std::vector<uint8_t> MonoThen(int channels, int rate, int seconds) {
    return ChainedOggVorbisBytes({
        {std::vector<int16_t>(4800, 0), 48000, 1, {}, {}},
        {SineTone(440, rate, static_cast<int64_t>(rate) * seconds, 0.3, channels), rate, channels, {}, {}},
    });
}

TEST(ChainedVorbisGame, LinksOfMoreChannelsOrAnotherRatePlayAsBgmAndSoundEffect) {
    TempFolder game;
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
    } sounds[] = {
        {"BGM/surround.ogg", MonoThen(6, 48000, 10)},
        {"SE/surround.ogg", MonoThen(6, 48000, 2)},
        {"BGM/three.ogg", MonoThen(3, 48000, 10)},
        {"SE/three.ogg", MonoThen(3, 44100, 2)},
    };
    std::vector<EventCommand> commands;
    for (const auto& sound : sounds) {
        commands.push_back(PlayFile(std::string(sound.file).rfind("BGM", 0) == 0 ? 0 : 2, sound.file));
        commands.push_back(MakeCommand({kCodeWait, 20}));
    }
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));
    for (const auto& sound : sounds) WriteBytesToFile(game.file(std::string("Data/") + sound.file), sound.bytes);

    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", game.file("capture.wav")}};
    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "done");
    const std::string log = ReadFileText(game.file("Game_ErrorLog.txt"));
    EXPECT_EQ(CountOccurrences(log, EnglishMessage(L"音声ファイル読み込みエラー")), 0) << log;
}

// 300 links of 0.05 s of silence, each setup with 14 books of 32,769 entries (every setup within
// its own bounds, 1 MB): the library kept every link's books (gigabytes for a thousand links) and
// built each link's again as decoding reached it, seconds on end. As BGM and as a sound effect the
// chain is refused as the sound starts, and a close at that moment is answered at once.
TEST(ChainedVorbisGame, AChainOfManyCostlyLinksIsRefusedAndTheCloseAnswered) {
    const std::vector<uint8_t> setup = forged_vorbis::WithBooksAdded(VorbisSetupHeader(48000, 1), 14, 15);
    const std::vector<VorbisLinkDescription> links(300, {std::vector<int16_t>(2400, 0), 48000, 1, {}, setup});
    const std::vector<uint8_t> chain = ChainedOggVorbisBytes(links);
    ASSERT_FALSE(OggVorbisSetupsAreSound(chain.data(), chain.size()));
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        TempFolder game;
        const std::string file = kind == 0 ? "BGM/chain.ogg" : "SE/chain.ogg";
        const std::vector<EventCommand> commands = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt"),
                                                    PlayFile(kind, file), Wait(100000)};
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "unreached")));
        WriteBytesToFile(game.file("Data/" + file), chain);
        PlayerRun run;
        const double afterClose = CloseWhenBusy(game.path(), &run);
        RecordProperty(kind == 0 ? "cpuSecondsAfterClose, music" : "cpuSecondsAfterClose, effect",
                       std::to_string(afterClose));
        EXPECT_LT(afterClose, 1.0);
        EXPECT_LT(run.peakMemoryMiB, 512);
    }
}

// `bytes` (an Ogg file written whole) with the granule position of its last page set to `granule`
// and that page's checksum made again.
std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> bytes, int64_t granule) {
    size_t page = 0;
    for (size_t at = 0; at + 27 <= bytes.size();) {
        page = at;
        size_t length = 27 + bytes[at + 26];
        for (int i = 0; i < bytes[at + 26]; ++i) length += bytes[at + 27 + i];
        at += length;
    }
    size_t length = 27 + bytes[page + 26];
    for (int i = 0; i < bytes[page + 26]; ++i) length += bytes[page + 27 + i];
    for (int i = 0; i < 8; ++i) bytes[page + 6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = 0;
    uint32_t crc = 0;
    for (size_t i = page; i < page + length; ++i) {
        crc ^= static_cast<uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return bytes;
}

// An Opus stream whose last page declares 2^62 frames: the length was multiplied by the frame's
// bytes past what 64 bits hold (a fault the sanitized player reports). It plays, streamed.
TEST(ChainedVorbisGame, AnOpusStreamDeclaringAHugeLengthPlays) {
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame({PlayBgmFile("BGM/endless.ogg"), Wait(20)}, "done")));
    WriteBytesToFile(game.file("Data/BGM/endless.ogg"),
                     WithLastGranule(OggOpusBytes(SineTone(440, 48000, 48000, 0.3, 2), 2, {}), int64_t{1} << 62));
    const PlayerRun run = RunToTheEnd(game.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadResult(game.path()), "done");
    const std::string log = ReadFileText(game.file("Game_ErrorLog.txt"));
    EXPECT_EQ(CountOccurrences(log, EnglishMessage(L"音声ファイル読み込みエラー")), 0) << log;
}

}  // namespace
