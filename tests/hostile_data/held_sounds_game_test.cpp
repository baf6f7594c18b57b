// Sound effects are held decoded under the one ceiling of what the player holds decoded: a game
// that plays thirty distinct effects, each at the bound of one effect, once held 30 MiB each,
// about 1 GB between them. Now those the ceiling holds play, the rest are refused by name with
// the report, and the game goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/decoded_memory.h"
#include "platform/sound.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

// Named, as the unity build puts this file beside others with names of their own.
namespace held_sounds_test {
namespace {

namespace fs = std::filesystem;

// 1 GB, the bound of the player's own peak.
constexpr long kOneGigabyteMiB = 1000L * 1000 * 1000 >> 20;
// Beside a plain game: the ceiling, the bytes of the file being decoded (up to an effect's 32 MB),
// the sanitizer's shadow of what is held (an eighth of the ceiling) and its quarantine of 16 MB.
constexpr long kCeilingMiB = static_cast<long>(kMaxDecodedBytes >> 20);
constexpr long kMarginMiB = 32 + kCeilingMiB / 8 + 16 + 32;
constexpr int kEffects = 30;
// Stereo frames of an effect just within the bound of one.
constexpr int64_t kEffectFrames = kMaxDecodedEffectBytes / 4 - 48000;

// A stereo WAV of `frames` frames of silence, written sparse: no disk used, nothing held here.
void WriteSilentWav(const fs::path& file, int64_t frames) {
    std::vector<uint8_t> head = WavBytes({}, 48000, 2);
    const uint32_t data = static_cast<uint32_t>(frames * 4);
    for (int i = 0; i < 4; ++i) {
        head[4 + i] = static_cast<uint8_t>((36 + data) >> (8 * i));
        head[40 + i] = static_cast<uint8_t>(data >> (8 * i));
    }
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(WriteBytesToFile(file.string(), head));
    fs::resize_file(file, head.size() + data);
}

std::string EffectName(int n) { return "SE/effect " + std::to_string(n) + ".wav"; }

struct Played {
    PlayerRun run;
    std::string result, log;
};

// Plays `effects` effects at `frames` each, each followed by a frame's wait.
Played PlayEffects(int effects, int64_t frames) {
    TempFolder game;
    std::vector<EventCommand> commands;
    for (int n = 0; n < effects; ++n) Append(commands, {PlayFile(2, EffectName(n)), Wait(1)});
    commands.push_back(Wait(10));
    EXPECT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "done")));
    for (int n = 0; n < effects; ++n) WriteSilentWav(game.path() / "Data" / EffectName(n), frames);
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    // The sanitizer keeps what is freed (each effect's file bytes, once decoded) in a quarantine of
    // 256 MB by default: that is none of the player's own memory.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=16"}};
    Played played;
    played.run = RunToTheEnd(game.path(), options, 0);
    played.result = ReadResult(game.path());
    played.log = ReadFileText(game.file("Game_ErrorLog.txt"));
    return played;
}

TEST(HeldSoundsGame, ManyLargeEffectsStayUnderTheCeiling) {
    const Played plain = PlayEffects(1, 4800);
    const Played many = PlayEffects(kEffects, kEffectFrames);
    RecordProperty("peakMemoryMiB, plain", std::to_string(plain.run.peakMemoryMiB));
    RecordProperty("peakMemoryMiB, 30 effects", std::to_string(many.run.peakMemoryMiB));
    EXPECT_EQ(plain.log.find("Data/SE/"), std::string::npos) << plain.log.substr(0, 2000);
    EXPECT_EQ(plain.result, "done");
    EXPECT_EQ(many.result, "done");
    EXPECT_LT(many.run.peakMemoryMiB, kOneGigabyteMiB);
    EXPECT_LT(many.run.peakMemoryMiB, plain.run.peakMemoryMiB + kCeilingMiB + kMarginMiB);
    // The first effects fit; the last is refused by name for want of room, and the game goes on.
    const std::string last = "Data/" + EffectName(kEffects - 1) + ": ";
    const size_t at = many.log.find(last);
    ASSERT_NE(at, std::string::npos) << many.log.substr(0, 2000);
    EXPECT_NE(many.log.substr(at, many.log.find('\n', at) - at).find("memory limit of 512 MB"), std::string::npos)
        << many.log.substr(0, 2000);
    EXPECT_EQ(many.log.find("Data/" + EffectName(0) + ": "), std::string::npos) << many.log.substr(0, 2000);
}

}  // namespace
}  // namespace held_sounds_test
