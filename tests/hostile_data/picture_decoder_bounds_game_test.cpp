// Pictures built to hold the player, shown by a game: whatever the picture, the player answers
// a close within a second of its processor time and holds no more memory than the picture bound
// or the file's own cost allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/image_files.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/picture_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kShow, picture_test::PictureCommand, picture_test::ReadPicture;

// A run may take this much more processor time after the close than its baseline (besides
// kTimeMargin times it), and this much more memory.
constexpr double kCloseSeconds = 1;
constexpr long kMemoryMarginMiB = 64;

// A plain 16 x 16 picture: the baselines show it.
std::vector<uint8_t> PlainPng() { return PngWithTextBytes(16, 16, 0, 0); }

// A game that shows `bytes` as picture 1 (its file in Data/Picture) after `before`, then runs
// `after`.
void WritePictureGame(const TempFolder& folder, const std::vector<uint8_t>& bytes, std::vector<EventCommand> before,
                      const std::vector<EventCommand>& after, const std::string& result) {
    before.push_back(PictureCommand(kShow, 1, {}, "Picture/shown.img"));
    Append(before, after);
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(before, result)));
    std::filesystem::create_directories(folder.path() / "Data" / "Picture");
    ASSERT_TRUE(WriteBytesToFile(folder.file("Data/Picture/shown.img"), bytes));
}

// The game writes "busy.txt", shows the picture and waits; the window is closed once
// "busy.txt" is there, so the close comes before the picture's read or during it.
PlayerRun ClosedAtThePicture(const std::vector<uint8_t>& bytes) {
    TempFolder folder;
    WritePictureGame(folder, bytes, {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt")},
                     {MakeCommand({kCodeWait, 100000})}, "unreached");
    PlayerRun run;
    CloseWhenBusy(folder.path(), &run);
    return run;
}

// The game shows the picture and writes its width and height.
PlayerRun ShownToTheEnd(const std::vector<uint8_t>& bytes, const std::string& size) {
    TempFolder folder;
    WritePictureGame(folder, bytes, {}, {ReadPicture(1, 1, 2), ReadPicture(2, 1, 3)}, "\\v[1]x\\v[2]");
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    // A refused picture has no size to tell: then only the end of the game is looked at.
    if (!size.empty()) EXPECT_EQ(ReadResult(folder.path()), size);
    else EXPECT_NE(ReadResult(folder.path()), "");
    return run;
}

// A progressive JPEG of 16384 x 4096 (inside the picture bound) with 2,000 scans, each a pass
// over every block, took seconds after the close; a TIFF of 1,024 samples a pixel whose 64
// strips of 1 GiB each point at one packed block, seconds and over a gigabyte. Now the player
// spends after the close about what it spends on a plain picture, in about its memory.
TEST(PictureDecoderBoundsGame, ACloseIsAnsweredDuringAHostilePicture) {
    TiffDescription tiff;
    tiff.width = 16384, tiff.height = 4096, tiff.photometric = 2;
    tiff.samplesPerPixel = 1024, tiff.extraSamples = 1021, tiff.rowsPerStrip = 64, tiff.deflate = true;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"many scans", ProgressiveGreyJpegBytes(16384, 4096, 2000)},
        {"gigabyte strips", TiffBytes(tiff)},
    };
    const PlayerRun plain = ClosedAtThePicture(PlainPng());
    RecordProperty("cpuSecondsAfterClose, plain", std::to_string(plain.CpuSecondsAfterClose()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerRun run = ClosedAtThePicture(c.bytes);
        RecordProperty(std::string("cpuSecondsAfterClose, ") + c.name, std::to_string(run.CpuSecondsAfterClose()));
        RecordProperty(std::string("peakMemoryMiB, ") + c.name, std::to_string(run.peakMemoryMiB));
        EXPECT_LT(run.CpuSecondsAfterClose(), plain.CpuSecondsAfterClose() * kTimeMargin + kCloseSeconds);
        EXPECT_LT(run.peakMemoryMiB, plain.peakMemoryMiB + (kMaxImagePixels * 4 >> 20) + kMemoryMarginMiB);
    }
}

// A 16 x 16 PNG with 100 zTXt chunks before its pixels, each unpacking to 7.9 MB (under libpng's own bound), took gigabytes; one that
// declares 16384 x 4096 and holds no row took the picture's pixels before it was refused. Now
// each costs about what the plain picture costs: the text is never unpacked, and the pixels are
// made once a row is there.
TEST(PictureDecoderBoundsGame, APngCostsWhatItsPixelsCost) {
    const PlayerRun plain = ShownToTheEnd(PlainPng(), "16x16");
    const PlayerRun text = ShownToTheEnd(PngWithTextBytes(16, 16, 100, 7900000), "16x16");
    const PlayerRun declared = ShownToTheEnd(PngWithTextBytes(16384, 4096, 0, 0, 0), "");
    RecordProperty("peakMemoryMiB, plain", std::to_string(plain.peakMemoryMiB));
    RecordProperty("peakMemoryMiB, text", std::to_string(text.peakMemoryMiB));
    RecordProperty("peakMemoryMiB, declared", std::to_string(declared.peakMemoryMiB));
    EXPECT_LT(text.peakMemoryMiB, plain.peakMemoryMiB + kMemoryMarginMiB);
    EXPECT_LT(text.cpuSeconds, plain.cpuSeconds * kTimeMargin);
    EXPECT_LT(declared.peakMemoryMiB, plain.peakMemoryMiB + kMemoryMarginMiB);
}

}  // namespace
