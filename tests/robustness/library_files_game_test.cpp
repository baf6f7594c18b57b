// Files the player hands to a library, a game's own fonts and sound fonts, are opened once beneath
// the game folder and checked to be regular files before the library gets their bytes: a link
// named like a font that leads to a FIFO holds neither the start nor the close, and fonts swapped
// for links out after the start are never read through them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/platform/font_files.h"
#include "tests/screen/picture_commands.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace picture_test;

namespace {

const fs::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A link named like a font, in the game folder or its data folder, to a FIFO: the start goes on
// past it and the close is answered.
TEST(LibraryFilesGame, AFontLinkToAFifoHoldsNeitherTheStartNorTheClose) {
    for (const char* link : {"a.ttf", "Data/b.ttf"}) {
        SCOPED_TRACE(link);
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), IdleGame()));
        ASSERT_EQ(::mkfifo(game.file("fifo").c_str(), 0600), 0);
        fs::create_symlink(fs::path(link).has_parent_path() ? "../fifo" : "fifo", game.path() / link);
        const auto start = std::chrono::steady_clock::now();
        double started = -1;
        PlayerOptions options;
        options.closeWhen = [&](const std::string&) {
            if (ReadFileText(game.path() / "Game.ini").find("Start=0") == std::string::npos) return false;
            started = SecondsSince(start);
            return true;
        };
        const PlayerRun run = RunPlayer(game.path(), options);
        EXPECT_FALSE(run.timedOut) << run.standardError;
        EXPECT_GE(started, 0) << "the start never ended";
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        RecordProperty(std::string("secondsToStart_") + link, std::to_string(started));
        RecordProperty(std::string("secondsFromCloseToEnd_") + link, std::to_string(SecondsSince(start) - started));
    }
}

timespec AccessTime(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_atim;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Sets the file's access time long before its change: a read then moves it wherever the file
// system records reads at all (relatime or strictatime).
void BackdateAccess(const fs::path& file) {
    const timespec times[2] = {{946684800, 0}, {0, UTIME_OMIT}};  // 2000-01-01
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

bool FileSystemRecordsReads(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    WriteFileText(probe, "probe");
    BackdateAccess(probe);
    const timespec before = AccessTime(probe);
    ReadFileText(probe);
    const bool recorded = !SameTime(before, AccessTime(probe));
    fs::remove(probe);
    return recorded;
}

// As a second process would: the entry at `path` becomes a link to `target` in one rename.
void SwapForLink(const fs::path& path, const fs::path& target) {
    const fs::path next = path.string() + ".next";
    fs::create_symlink(target, next);
    fs::rename(next, path);
}

// The game's own sound font and font are swapped for links out once the game runs, before the
// first song plays and before the font's face is first drawn. The sound font outside is a
// sound font whose access time would show a read; the font outside is a FIFO that would hold
// whoever opened it. MIDI takes the next sound font, and the text is drawn from the game's
// font as it was added at the start: proportional ("iiii" narrower than "WWWW"), and of a family
// no installed font has, so that without it the text would be drawn monospaced.
TEST(LibraryFilesGame, FontsSwappedForLinksOutAfterTheStartAreNeverReadThroughThem) {
    if (!fs::exists(kSoundFont) || !fs::exists(kProportionalFont))
        GTEST_SKIP() << "timgm6mb-soundfont or fonts-ipafont-gothic is not installed";
    TempFolder root;
    const fs::path game = root.path() / "game";
    const fs::path outside = root.path() / "outside";
    std::vector<EventCommand> commands = WaitForTheTest();
    Append(commands, {PlayBgmFile("BGM/tune.mid"), Wait(10), PictureCommand(kShow | (2 << 4), 1, {}, "iiii"),
                      PictureCommand(kShow | (2 << 4), 2, {}, "WWWW"), ReadPicture(1, 1, 2), ReadPicture(2, 2, 2)});
    GameDescription description = ResultGame(commands, "\\v[1] \\v[2]");
    description.info.Options[3] = 1;  // the game uses MIDI
    description.info.Texts[3] = "OwnPGothic";
    ASSERT_TRUE(WriteGame(game.string(), description));
    MidiTrack track;
    track.events = {MidiNoteOn(0, 0, 69, 110), MidiNoteOff(480, 0, 69)};
    ASSERT_TRUE(WriteBytesToFile((game / "Data/BGM/tune.mid").string(), MidiFileBytes(480, {track})));
    fs::copy_file(kSoundFont, game / "own.sf2");
    std::string font = ReadFileText(kProportionalFont);
    ASSERT_TRUE(RenameFontFamily(font, "IPAPGothic", "OwnPGothic"));
    WriteFileText(game / "own.ttf", font);
    fs::create_directories(outside);
    fs::copy_file(kSoundFont, outside / "user.sf2");
    ASSERT_EQ(::mkfifo((outside / "user.ttf").c_str(), 0600), 0);
    const bool readsRecorded = FileSystemRecordsReads(outside);
    BackdateAccess(outside / "user.sf2");
    const timespec before = AccessTime(outside / "user.sf2");

    bool swapped = false;
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    options.closeWhen = [&](const std::string&) {
        if (swapped || !fs::exists(game / "ready.txt")) return false;
        SwapForLink(game / "own.sf2", outside / "user.sf2");
        SwapForLink(game / "own.ttf", outside / "user.ttf");
        WriteFileText(game / "go.txt", "go");
        swapped = true;
        return false;
    };
    const PlayerRun run = RunPlayer(game, options);
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_TRUE(swapped);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::istringstream widths(ReadResult(game));
    int narrow = 0, wide = 0;
    EXPECT_TRUE(widths >> narrow >> wide) << ReadResult(game);
    EXPECT_LT(narrow, wide) << "the game's proportional font did not draw the text";
    const std::string log = ReadFileText(game / "Log.txt");
    EXPECT_NE(log.find("own.sf2 cannot be loaded (it leads out of the game folder)"), std::string::npos) << log;
    EXPECT_EQ(log.find("MIDI plays with the sound font " + (game / "own.sf2").string()), std::string::npos) << log;
    EXPECT_NE(log.find("MIDI plays with the sound font /usr/share/sounds/sf2/"), std::string::npos) << log;
    if (readsRecorded) {
        EXPECT_TRUE(SameTime(AccessTime(outside / "user.sf2"), before)) << "the sound font outside was read";
    } else {
        RecordProperty("accessTime", "not recorded by this file system: the log alone shows the read");
    }
}

}  // namespace
