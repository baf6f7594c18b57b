// The start's searches of a game folder crowded with names it does not look for: 300,000 empty
// files of 250-byte names beside the game (a million took 45 s to make here; 300,000 show the
// fault as clearly). The start reads the folder once for its searches and the index of its
// names, keeping only the names its searches want, so the game starts within the memory of the
// same game without the crowd plus a few MiB, and the sound font and the font among the crowd
// are still found. The sound fonts' search held every name of the folder: about 100 MB more for
// these; and the index, the searches and the sweep of half-written files read it three times.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/string_utils.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_commands.h"
#include "tests/startup/traced_player.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSearchedCrowdNames = 300000;
constexpr size_t kSearchedCrowdNameBytes = 250;
// What the crowd may add to the player's memory: the case-insensitive index keeps the folder's
// names as short hashes, and the reads' buffers come and go.
constexpr long kSearchedCrowdMemoryMiB = 8;

const wchar_t* const kPackedFontReport =
    L"ゲームのフォントファイルのうち %d 個は圧縮された形式（gzip、compress、bzip2、WOFF）のため、読み込みませんでした。";

// `count` empty files of kSearchedCrowdNameBytes-byte names in `folder`, made by one descriptor each.
void MakeNameCrowd(const fs::path& folder, int count) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    std::string name(kSearchedCrowdNameBytes - 11, 'n');
    const size_t stem = name.size();
    for (int i = 0; i < count; ++i) {
        name.resize(stem);
        std::string number = std::to_string(i);
        name += std::string(7 - number.size(), '0') + number + ".dat";
        const int fd = ::openat(dir, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << i;
        ::close(fd);
    }
    ::close(dir);
}

// A MIDI game that plays a song in test play, then waits a second (so its memory is read before
// it ends). Its folder holds a broken sound font and a font packed in gzip: both are tried, and
// told of (the log, standard error), only when the start's searches find them.
void WriteSearchedGame(const fs::path& game) {
    GameDescription description = ResultGame({PlayBgmFile("BGM/tune.mid"), Wait(60)}, "played");
    description.info.Options[3] = 1;  // the game uses MIDI
    ASSERT_TRUE(WriteGame(game.string(), description));
    std::vector<uint8_t> broken = {'R', 'I', 'F', 'F', 0, 1, 0, 0, 's', 'f', 'b', 'k'};
    broken.resize(256, 0x5A);
    WriteBytesToFile((game / "Broken.sf2").string(), broken);
    WriteFileText(game / "Packed.ttf", std::string("\x1F\x8B\x08\x00", 4) + std::string(64, 'z'));
    MidiTrack track;
    track.events = {MidiProgram(0, 0, 73), MidiNoteOn(0, 0, 69, 110), MidiNoteOff(480, 0, 69)};
    WriteBytesToFile((game / "Data/BGM/tune.mid").string(), MidiFileBytes(480, {track}));
}

struct MeasuredRun {
    PlayerRun run;
    long peakMiB = 0;
    std::string log;
};

// The sound is captured outside the game folder: a file made there would change the folder the
// start read.
PlayerOptions SearchedGameOptions(const fs::path& capture) {
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    options.timeoutSeconds = 600;  // a guard against a hang only
    // The sanitizer keeps what is freed for a while: its memory would count every read's names.
    options.environment = {{"ZANT_SOUND_CAPTURE", capture.string()}, SanitizerOptionsWith(kNoQuarantine)};
    return options;
}

MeasuredRun RunMeasured(const fs::path& game, const fs::path& capture) {
    const PlayerOptions options = SearchedGameOptions(capture);
    MeasuredRun measured;
    measured.run = RunToTheEnd(game, options, 0);
    EXPECT_EQ(ReadResult(game), "played");
    measured.peakMiB = measured.run.peakMemoryMiB;
    measured.log = ReadFileText(game / "Log.txt");
    return measured;
}

TEST(CrowdedStartSearches, AFolderOfManyOtherNamesCostsTheStartOneReadNoMemoryAndHidesNoFont) {
    ASSERT_TRUE(fs::exists(kStrace)) << "the Debian package strace is needed";
    TempFolder plain, crowded, outside;
    WriteSearchedGame(plain.path());
    WriteSearchedGame(crowded.path());
    MakeNameCrowd(crowded.path(), kSearchedCrowdNames);
    const size_t oneRead = OneReadBytes(crowded.path());
    const MeasuredRun baseline = RunMeasured(plain.path(), outside.path() / "plain.wav");
    const MeasuredRun run = RunMeasured(crowded.path(), outside.path() / "crowded.wav");

    // The same start again, its reads of the folder traced: one for the searches and the index
    // of its names, one for the sweep of half-written files, which may remove them only once the
    // folder is known to hold a game, after the lookups that find it.
    PlayerOptions traced = SearchedGameOptions(outside.path() / "traced.wav");
    TraceSystemCalls(traced, crowded.path(), outside.path() / "trace", "getdents64");
    RunToTheEnd(crowded.path(), traced, 0);
    EXPECT_EQ(ReadResult(crowded.path()), "played");
    const size_t listed = BytesListed(ReadFileText(outside.path() / "trace"), fs::canonical(crowded.path()));
    RecordProperty("folder reads at the start", std::to_string(static_cast<double>(listed) / oneRead));
    EXPECT_GE(listed, oneRead) << "the trace holds the player's reads";
    EXPECT_LT(listed, oneRead * 5 / 2) << static_cast<double>(listed) / oneRead << " reads of the game folder";

    RecordProperty("peakMemoryMiB, no crowd", std::to_string(baseline.peakMiB));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMiB));
    RecordProperty("cpuSeconds, no crowd", std::to_string(baseline.run.cpuSeconds));
    RecordProperty("cpuSeconds", std::to_string(run.run.cpuSeconds));
    EXPECT_GT(baseline.peakMiB, 0) << "the player's memory was never read";
    EXPECT_LT(run.peakMiB, baseline.peakMiB + kSearchedCrowdMemoryMiB);
    const std::string packed = FormatString(EnglishMessage(kPackedFontReport).c_str(), 1);
    for (const MeasuredRun* measured : {&baseline, &run}) {
        EXPECT_NE(measured->log.find("Broken.sf2 cannot be loaded"), std::string::npos) << measured->log;
        EXPECT_EQ(CountOccurrences(measured->run.standardError, packed), 1) << measured->run.standardError;
    }
}

}  // namespace
