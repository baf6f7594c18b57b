// Games whose small image and movie files claim huge pictures: the real player, headless, refuses
// each before it takes the memory, says which file it refused, and the game goes on. Images of
// an uncommon depth are drawn as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/image_files.h"
#include "tools/gamedata/movie_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/flat_png.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using picture_test::kShow, picture_test::kX, picture_test::kY, picture_test::PictureCommand, picture_test::ReadPicture;

// A flat PNG of that size: a few hundred KB at most however large it claims to be.
// A JPEG whose header claims 16384 x 4096 pixels and whose data stop at once at its end marker.
std::string CutJpegClaimingAHugeSize(const fs::path& scratch) {
    const std::vector<uint32_t> grey(16 * 16, 0xFF808080u);
    EXPECT_TRUE(WriteJpegFile(scratch.string(), grey.data(), 16, 16, 90));
    std::string bytes = ReadFileText(scratch);
    const size_t frame = bytes.find("\xFF\xC0");
    const size_t scan = bytes.find("\xFF\xDA");
    if (frame == std::string::npos || scan == std::string::npos) return "";
    const char size[4] = {0x10, 0x00, 0x40, 0x00};  // height 4096, width 16384
    bytes.replace(frame + 5, 4, size, 4);
    const size_t data = scan + 2 + (static_cast<uint8_t>(bytes[scan + 2]) << 8 | static_cast<uint8_t>(bytes[scan + 3]));
    return bytes.substr(0, data) + "\xFF\xD9";
}

// Bounds of a whole run under the sanitizers, far below what the refused sizes would take.
constexpr long kPeakMemoryBoundMiB = 1024;
constexpr double kProcessorBoundSeconds = 20;

std::string ErrorLog(const fs::path& game) { return ReadFileText(game / "Game_ErrorLog.txt"); }

// Character chips and tilesets have a bound of their own: a chip and a tileset image past it are
// reported by name and draw nothing; a chip within it is drawn without a word.
TEST(HostileImagesGame, ChipAndTilesetImagesPastTheirBoundAreRefused) {
    TempFolder folder;
    ResultWorld world = OneMapWorld(4, 4);
    const char* const chips[] = {"big chip.png", "small chip.png"};
    for (int i = 0; i < 2; ++i) {
        MapEventDef event;
        event.eventId = i;
        event.x = i;
        event.pages = {EventPage()};
        event.pages[0].graphicFile = chips[i];
        event.pageCount = 1;
        world.maps[0].first.map.events.push_back(event);
    }
    world.tileset.imageFiles[0] = "huge tiles.png";
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame({Wait(5)}, "done", world)));
    const fs::path data = folder.path() / "Data";
    // Each just past the bound of 4096 x 4096 pixels, well within the bound of pictures.
    WriteFlatPng(data / "big chip.png", 4097, 4096);
    WriteFlatPng(data / "huge tiles.png", 1025, 16384);
    WriteFlatPng(data / "small chip.png", 96, 128);

    const PlayerRun run = RunToTheEnd(folder.path(), PlayerOptions(), 0);
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_EQ(ReadResult(folder.path()), "done");
    const std::string log = ErrorLog(folder.path());
    EXPECT_NE(log.find("big chip.png"), std::string::npos) << log;
    EXPECT_NE(log.find("huge tiles.png"), std::string::npos) << log;
    EXPECT_EQ(log.find("small chip.png"), std::string::npos) << log;
}

// A movie whose header claims a coded frame past the side limit is refused before the decoder
// takes memory for it (the test-play log tells that size); a JPEG cut short by its end marker is
// damaged, not a grey picture of 256 MiB. Both get the picture's report and show nothing.
TEST(HostileImagesGame, MoviesClaimingHugeFramesAndCutJpegsAreRefused) {
    TempFolder folder;
    const struct {
        const char* file;
        int width, height;
    } movies[] = {{"wide.ogv", 8208, 64}, {"square.ogv", 16384, 16384}, {"largest.ogv", 65520, 65520}};
    std::vector<EventCommand> c;
    std::string result;
    int n = 1;
    for (const auto& m : movies) {
        c.push_back(PictureCommand(kShow, n, {}, m.file));
        c.push_back(ReadPicture(n, n, 9));
        result += "\\v[" + std::to_string(n++) + "] ";
    }
    c.push_back(PictureCommand(kShow, n, {}, "cut.jpg"));
    c.push_back(ReadPicture(n, n, 9));
    result += "\\v[" + std::to_string(n) + "]";
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), result)));
    const fs::path data = folder.path() / "Data";
    for (const auto& m : movies) {
        MovieDescription movie;
        movie.pixel = [](int f, int, int) { return MovieFrameColor(f); };
        movie.claimedFrameWidth = m.width;
        movie.claimedFrameHeight = m.height;
        const std::vector<uint8_t> bytes = TheoraMovieBytes(movie);
        WriteFileText(data / m.file, std::string(bytes.begin(), bytes.end()));
    }
    const std::string jpeg = CutJpegClaimingAHugeSize(folder.path() / "scratch.jpg");
    ASSERT_FALSE(jpeg.empty());
    WriteFileText(data / "cut.jpg", jpeg);

    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    // By the player's own account nothing of the claimed sizes was made: a frame of 16384 x 16384
    // took 3 GB and half a minute.
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_LT(run.peakMemoryMiB, kPeakMemoryBoundMiB);
    EXPECT_LT(run.cpuSeconds, kProcessorBoundSeconds);
    // Picture property 9 is the image width: 0 for a picture that shows nothing.
    EXPECT_EQ(ReadResult(folder.path()), "0 0 0 0");
    const std::string errors = ErrorLog(folder.path());
    for (const char* file : {"wide.ogv", "square.ogv", "largest.ogv", "cut.jpg"})
        EXPECT_NE(errors.find(file), std::string::npos) << file << "\n" << errors;
    const std::string log = ReadFileText(folder.path() / "Log.txt");
    for (const auto& m : movies) {
        const std::string refusal = std::string(m.file) + " not loaded: the Theora frame of " +
                                    std::to_string(m.width) + "x" + std::to_string(m.height) + " is past the limit";
        EXPECT_NE(log.find(refusal), std::string::npos) << refusal << "\n" << log;
    }
}

// A 16-bit PNG without gamma information is drawn as its 8-bit twin, whose samples are its high
// bytes: its dark grey of 16448 as 64, not brightened to 136. The saved screen (a JPEG) shows the
// two side by side, each on black, so that their blocks are coded alike.
TEST(HostileImagesGame, SixteenBitPngIsDrawnAsItsEightBitTwin) {
    constexpr int kSide = 32, kTwinX = 64, kWideX = 192, kTop = 64;
    const uint16_t colours[2][3] = {{64, 64, 64}, {200, 30, 1}};  // left half, right half
    std::vector<uint16_t> eight, sixteen;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (uint16_t sample : colours[x < kSide / 2 ? 0 : 1]) {
                eight.push_back(sample);
                sixteen.push_back(static_cast<uint16_t>(sample * 257));
            }
    TempFolder folder;
    const std::vector<EventCommand> commands = {PictureCommand(kShow, 1, {{kX, kTwinX}, {kY, kTop}}, "twin.png"),
                                                PictureCommand(kShow, 2, {{kX, kWideX}, {kY, kTop}}, "wide.png"),
                                                Wait(2),
                                                MakeCommand({kCodeSystemOperation, kSaveScreen}, {"screen.jpg"})};
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "saved")));
    WriteFileText(folder.path() / "Data/twin.png", MakePng(kSide, kSide, 8, false, eight));
    WriteFileText(folder.path() / "Data/wide.png", MakePng(kSide, kSide, 16, false, sixteen));

    RunToTheEnd(folder.path(), PlayerOptions(), 0);
    ASSERT_EQ(ReadResult(folder.path()), "saved");
    const int screen = LoadImageFile((folder.path() / "screen.jpg").string());
    ASSERT_NE(screen, -1);
    int unequal = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            unequal += GetImagePixel(screen, kWideX + x, kTop + y) != GetImagePixel(screen, kTwinX + x, kTop + y);
    EXPECT_EQ(unequal, 0);
    const uint32_t grey = GetImagePixel(screen, kWideX + 8, kTop + 16);
    for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>(grey >> shift & 255), 64, 3) << std::hex << grey;
    DeleteImage(screen);
}

}  // namespace
