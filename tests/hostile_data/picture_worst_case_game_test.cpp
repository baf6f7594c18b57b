// The costliest picture and movie each decoder's bounds still admit, shown by a game: the player
// answers a close within a second of its processor time and holds no more than the row's figure
// beside a plain picture; many files each at the bound, and one file shown in many divisions,
// stay within the pictures' ceiling, which is checked before a file is decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/decoded_memory.h"
#include "platform/image_files.h"
#include "platform/movie.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/movie_writer.h"
#include "tools/gamedata/picture_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kColumns, picture_test::kShow, picture_test::PictureCommand, picture_test::ReadPicture;

// The player's processor time after a close, beyond kTimeMargin times a plain picture's: a
// second, and as much again for the sanitized build on a machine loaded far past its cores, where
// the close of the 4096 by 4096 movie cost 1.7 s (a frame of it is decoded in calls no close can
// cut). Before its bounds, the movie cost 3.2 s.
constexpr double kWorstCloseSeconds = 2;
constexpr long kWorstMemoryMarginMiB = 64;
constexpr long kPictureMiB = kMaxImagePixels * 4 >> 20;
// Picture properties: 1 while the picture shows an image, 0 when it shows nothing; its cell width.
constexpr int kShownProperty = 9;
constexpr int kCellWidthProperty = 2;

// A 1-bit BMP of `width` x `height`, every pixel black: the most pixels a BMP makes of a byte.
std::vector<uint8_t> OneBitBmpBytes(int width, int height) {
    const uint32_t rowBytes = (static_cast<uint32_t>(width) + 31) / 32 * 4;
    const uint32_t offset = 14 + 40 + 8;
    std::vector<uint8_t> bytes = {'B', 'M'};
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t pixels = rowBytes * static_cast<uint32_t>(height);
    // File header; information header (planes 1 and 1 bit as one word); a black and white palette.
    for (uint32_t v : {offset + pixels, 0u, offset, 40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                       0x00010001u, 0u, pixels, 0u, 0u, 2u, 0u, 0xFF000000u, 0xFFFFFFFFu})
        u32(v);
    bytes.resize(offset + static_cast<size_t>(pixels), 0);
    return bytes;
}

// `copies` copies of one flat key frame of `side` x `side` at `rate` frames a second.
std::vector<uint8_t> CopiedFrameMovie(int side, int rate, int copies) {
    MovieDescription movie;
    movie.width = movie.height = side;
    movie.framesPerSecondNumerator = rate;
    movie.copiedKeyFrames = copies;
    movie.pixel = [](int, int, int) { return 0x406080u; };
    return TheoraMovieBytes(movie);
}

struct PictureFile {
    std::string name;  // under Data/Picture
    std::vector<uint8_t> bytes;
};

// A game that writes "busy.txt" when `busy`, shows picture `number` of `files[number - 1]` for
// each number, runs `after`, and writes `result`.
void WriteShowGame(const TempFolder& folder, const std::vector<PictureFile>& files, bool busy,
                   std::vector<EventCommand> shows, const std::vector<EventCommand>& after, const std::string& result) {
    std::vector<EventCommand> c;
    if (busy) c = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt")};
    Append(c, shows);
    Append(c, after);
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(c, result)));
    std::filesystem::create_directories(folder.path() / "Data" / "Picture");
    for (const PictureFile& f : files) ASSERT_TRUE(WriteBytesToFile(folder.file("Data/Picture/" + f.name), f.bytes));
}

std::vector<EventCommand> ShowOne(const std::string& name) { return {PictureCommand(kShow, 1, {}, "Picture/" + name)}; }

// Closed once the game shows the file and waits; the player's processor seconds after the close.
double SecondsAfterCloseAt(const PictureFile& file, PlayerRun& run) {
    TempFolder folder;
    WriteShowGame(folder, {file}, true, ShowOne(file.name), {Wait(100000)}, "unreached");
    return CloseWhenBusy(folder.path(), &run);
}

// Shows the file, lets `frames` game frames pass and writes whether the picture shows it.
PlayerRun ShownFor(const PictureFile& file, int frames, std::string& shown) {
    TempFolder folder;
    WriteShowGame(folder, {file}, false, ShowOne(file.name), {Wait(frames), ReadPicture(1, 1, kShownProperty)},
                  "\\v[1]");
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    shown = ReadResult(folder.path());
    return run;
}

// Each decoder's costliest admitted file: the close is answered within a second of processor
// time, and the peak stays within the row's figure beside a plain picture. A movie declaring a
// million frames a second (300 copies of one 8192 x 8192 key frame) held the close for about a
// minute, decoding every frame up to the clock in one call; it is refused now, and the fastest
// rate admitted catches up a few frames a game frame, looking at the close between them.
TEST(PictureWorstCaseGame, EachDecodersCostliestFileAnswersTheClose) {
    TiffDescription tiff;
    tiff.width = 16384, tiff.height = 4096, tiff.photometric = 2, tiff.bitsPerSample = 16;
    tiff.samplesPerPixel = 4, tiff.extraSamples = 1, tiff.rowsPerStrip = 1, tiff.deflate = true;
    // clang-format off
    const struct {
        const char* row;
        PictureFile file;
        const char* shown;  // "0" when refused
        long peakMiB;       // the row's figure beside a plain picture
    } cases[] = {
        {"libpng",   {"bomb.png", PngWithTextBytes(16384, 4096, 0, 0)},              "1", kPictureMiB},
        {"libjpeg",  {"scans.jpg", ProgressiveGreyJpegBytes(16384, 4096, 99)},       "1", 2 * kPictureMiB},
        {"libtiff",  {"strips.tif", TiffBytes(tiff)},                                "1", kPictureMiB + 16},
        {"bmp",      {"bits.bmp", OneBitBmpBytes(16384, 4096)},                      "1", kPictureMiB + 8},
        {"theora",   {"fastest.ogv", CopiedFrameMovie(kMaxMovieSide, kMaxMovieFramesPerSecond, 300)},
                                                                                     "1",     kPictureMiB},
        {"theora, a million a second", {"million.ogv", CopiedFrameMovie(kMaxMovieSide, 1000000, 300)},
                                                                                     "0",     kPictureMiB},
    };
    // clang-format on
    const PictureFile plain{"plain.png", PngWithTextBytes(16, 16, 0, 0)};
    PlayerRun plainClosed;
    const double plainAfterClose = SecondsAfterCloseAt(plain, plainClosed);
    std::string shown;
    const PlayerRun plainShown = ShownFor(plain, 10, shown);
    EXPECT_EQ(shown, "1");
    RecordProperty("cpuSecondsAfterClose, plain", std::to_string(plainAfterClose));
    RecordProperty("peakMemoryMiB, plain", std::to_string(plainShown.peakMemoryMiB));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        PlayerRun closed;
        const double afterClose = SecondsAfterCloseAt(c.file, closed);
        const PlayerRun run = ShownFor(c.file, 10, shown);
        RecordProperty(std::string("cpuSecondsAfterClose, ") + c.row, std::to_string(afterClose));
        RecordProperty(std::string("peakMemoryMiB, ") + c.row, std::to_string(run.peakMemoryMiB));
        EXPECT_LT(afterClose, plainAfterClose * kTimeMargin + kWorstCloseSeconds);
        EXPECT_LT(run.peakMemoryMiB, plainShown.peakMemoryMiB + c.peakMiB + kWorstMemoryMarginMiB);
        EXPECT_EQ(shown, c.shown);
    }
}

// A game showing `pictures` pictures: picture n of files[n - 1] (or of the one file) cut into
// n columns; writes each picture's `property`.
PlayerRun ShowMany(const std::vector<PictureFile>& files, int pictures, int property, std::string& widths) {
    TempFolder folder;
    std::vector<EventCommand> shows;
    std::string result;
    for (int n = 1; n <= pictures; ++n) {
        const std::string& name = files[files.size() == 1 ? 0 : static_cast<size_t>(n - 1)].name;
        shows.push_back(PictureCommand(kShow, n, {{kColumns, n}}, "Picture/" + name));
        shows.push_back(ReadPicture(n, n, property));
        result += (n > 1 ? " \\v[" : "\\v[") + std::to_string(n) + "]";
    }
    WriteShowGame(folder, files, false, shows, {Wait(2)}, result);
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    widths = ReadResult(folder.path());
    return run;
}

// The PNG bomb at the picture bound (256 MiB of pixels from 261 KB) as 21 pictures of their own
// files took past the pictures' ceiling of 1 GiB then, since a file was decoded before its room was looked at;
// the same file shown as 8 pictures, each cut into another number of columns, was decoded
// once for each. Now a file past the room is refused on its header, and one file's pixels are
// decoded and held once whatever its divisions: every one of the 8 pictures shows it.
TEST(PictureWorstCaseGame, ManyFilesAtTheBoundStayWithinTheCeiling) {
    const std::vector<uint8_t> bomb = PngWithTextBytes(16384, 4096, 0, 0);
    std::string widths;
    const PlayerRun plain = ShowMany({{"plain.png", PngWithTextBytes(16, 16, 0, 0)}}, 1, kCellWidthProperty, widths);
    EXPECT_EQ(widths, "16");
    RecordProperty("peakMemoryMiB, plain", std::to_string(plain.peakMemoryMiB));
    std::vector<PictureFile> many;
    for (int n = 1; n <= 21; ++n) many.push_back({"bomb" + std::to_string(n) + ".png", bomb});
    const PlayerRun manyRun = ShowMany(many, 21, kShownProperty, widths);
    RecordProperty("peakMemoryMiB, 21 files", std::to_string(manyRun.peakMemoryMiB));
    // As many fit as the ceiling holds beside the records (one of 512 MiB), and none after them
    // is decoded only to be refused: the player holds those pictures, the sanitizer's shadow of
    // them (an eighth) and the margin, far less than one more picture would add.
    const long ceilingMiB = static_cast<long>(kMaxDecodedBytes >> 20);
    const long fitting = (ceilingMiB - 1) / kPictureMiB;
    EXPECT_LT(manyRun.peakMemoryMiB, plain.peakMemoryMiB + fitting * kPictureMiB * 9 / 8 + kWorstMemoryMarginMiB);
    std::string shownWidths;
    for (long n = 1; n <= 21; ++n) shownWidths += std::string(n > 1 ? " " : "") + (n <= fitting ? "1" : "0");
    EXPECT_EQ(widths, shownWidths);

    const PlayerRun oneRun = ShowMany({{"bomb.png", bomb}}, 8, kCellWidthProperty, widths);
    RecordProperty("peakMemoryMiB, one file in 8 divisions", std::to_string(oneRun.peakMemoryMiB));
    EXPECT_LT(oneRun.peakMemoryMiB, plain.peakMemoryMiB + kPictureMiB + kWorstMemoryMarginMiB);
    EXPECT_EQ(widths, "16384 8192 5461 4096 3276 2730 2340 2048");
}

// Twelve movies of the largest frame shown one after another as one picture, each in place of
// the last: the player held each one's file and its decoder's frames beside the frame shown, at
// 515-677 MB. The decoder process holds the decoders now: the player holds the frame shown, and
// the next one for the moment it takes the place of the last.
TEST(PictureWorstCaseGame, LargestMoviesInARowHoldOnlyTheFramesShown) {
    std::string shown;
    const PlayerRun plain = ShownFor({"plain.png", PngWithTextBytes(16, 16, 0, 0)}, 10, shown);
    const std::vector<uint8_t> movie = CopiedFrameMovie(kMaxMovieSide, 10, 30);
    std::vector<PictureFile> files;
    std::vector<EventCommand> shows;
    for (int n = 1; n <= 12; ++n) {
        files.push_back({"m" + std::to_string(n) + ".ogv", movie});
        Append(shows, ShowOne(files.back().name));
        shows.push_back(Wait(5));
    }
    TempFolder folder;
    WriteShowGame(folder, files, false, shows, {ReadPicture(1, 1, kShownProperty)}, "\\v[1]");
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    // The sanitizer keeps what is freed (each frame let go) in a quarantine of 256 MB by default:
    // that is none of the player's own memory.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=0"}};
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    EXPECT_EQ(ReadResult(folder.path()), "1");
    RecordProperty("peakMemoryMiB, plain", std::to_string(plain.peakMemoryMiB));
    RecordProperty("peakMemoryMiB, 12 movies", std::to_string(run.peakMemoryMiB));
    // Two frames and the sanitizer's shadow of them (an eighth).
    const long frameMiB = long{kMaxMovieSide} * kMaxMovieSide * 4 >> 20;
    EXPECT_LT(run.peakMemoryMiB, plain.peakMemoryMiB + 2 * frameMiB * 9 / 8 + kWorstMemoryMarginMiB);
}

}  // namespace
