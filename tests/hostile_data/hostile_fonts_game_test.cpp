// A game's own font whose glyph is as large as its form lets it be, as the game's face in a
// message: a face of PNG strikes ("sbix") whose "H" unpacks to 16384 or 32767 pixels a side,
// and a Windows bitmap font whose glyphs are 65535 x 4096 pixels. The player answers the close
// within a second of its processor time, holds no more than a plain message beside the fonts'
// ceiling, and draws the rest of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/database_writer.h"
#include "tools/gamedata/png_strike_font.h"
#include "tools/gamedata/windows_bitmap_font.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

// Named apart: the folder's tests are built as one unit.
namespace hostile_fonts {
namespace {

constexpr const char* kFamily = "HugeGlyphs";
// The hostile glyph on a line of its own, so that the others keep their places whatever becomes
// of it; they come from the Japanese face, which every font falls back to for them.
constexpr const char* kMessage = "あいう\nH";
// Where the first line stands on the 640 x 480 screen; how far a face's line metrics may move it.
constexpr int kLineLeft = 8, kLineTop = 296, kLineRight = 160, kLineBottom = 328;
constexpr int kLineShift = 4;

// The player's processor time after a close, beyond twice a plain message's; its processor time
// for a whole run; its peak beside a plain message's: the fonts' ceiling and a margin.
constexpr double kCloseSeconds = 1;
constexpr double kRunSeconds = 2;
constexpr long kMemoryMarginMiB = 64 + 64;
// The frame the screen is saved in, the message revealed whole.
constexpr int kShotFrame = 120;

// A game whose face is kFamily, with `font` as its file `name` (none when empty), showing the
// message: closed once it writes "busy.txt" just before, or saving the screen and ending.
void WriteMessageGame(const TempFolder& folder, const std::string& name, const std::string& font, bool closed) {
    std::vector<EventCommand> commands;
    if (closed) commands = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt")};
    commands.push_back(Code(kCodeMessage, {}, 0, {kMessage}));
    GameDescription game = ResultGame(commands, "unreached");
    game.info.Texts[3] = kFamily;
    // The system database's text colours (type 12): white.
    const DatabaseFiles colours = DescribeDatabase(
        {DatabaseTypeDesc{"", {{"R"}, {"G"}, {"B"}}, std::vector<DatabaseRowDesc>(13, {"", {255, 255, 255}})}});
    game.databases[2].types[12] = colours.types[0];
    game.databases[2].typeDefs[12] = colours.typeDefs[0];
    if (!closed) game.commonEvents.push_back(ScreenSaver(kShotFrame, "shot.jpg"));
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    if (!name.empty()) WriteFileText(folder.path() / name, font);
}

struct Shown {
    PlayerRun run;
    // The first line's pixels on the saved screen, kLineShift rows more above and below.
    std::vector<uint32_t> line;
    double afterClose = 0;
};

// The player closed a second after the game asked for the message ("busy.txt"), while it lays
// the message out and shows it: its processor seconds after the close. The wait is no limit, only
// where the close lands; a close sent at once is taken before the frame that lays the message out.
constexpr auto kCloseDelay = std::chrono::seconds(1);
double SecondsAfterClose(const std::string& name, const std::string& font) {
    TempFolder folder;
    WriteMessageGame(folder, name, font, true);
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    std::optional<std::chrono::steady_clock::time_point> asked;
    options.closeWhen = [&](const std::string&) {
        if (!asked && std::filesystem::exists(folder.path() / "busy.txt")) asked = std::chrono::steady_clock::now();
        return asked && std::chrono::steady_clock::now() - *asked >= kCloseDelay;
    };
    const PlayerRun run = RunPlayer(folder.path(), options);
    EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    return run.CpuSecondsAfterClose();
}

Shown ShowMessage(const std::string& name, const std::string& font) {
    Shown shown;
    shown.afterClose = SecondsAfterClose(name, font);
    TempFolder folder;
    WriteMessageGame(folder, name, font, false);
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    shown.run = RunPlayer(folder.path(), options);
    EXPECT_FALSE(shown.run.timedOut) << shown.run.standardError.substr(0, 4000);
    EXPECT_FALSE(ShowsCrash(shown.run)) << shown.run.standardError.substr(0, 4000);
    EXPECT_TRUE(StartGraphics(64, 64) == 0);
    const int shot = LoadImageFile(folder.file("shot.jpg"));
    EXPECT_GT(shot, 0) << "the screen was not saved";
    for (int y = kLineTop - kLineShift; shot > 0 && y < kLineBottom + kLineShift; ++y)
        for (int x = kLineLeft; x < kLineRight; ++x) shown.line.push_back(GetImagePixel(shot, x, y) & 0xFFFFFF);
    if (shot > 0) DeleteImage(shot);
    ShutdownGraphics();
    return shown;
}

// The pixels of the first line that differ by more than a JPEG's noise in a channel between two
// screens, with the second's line moved by the shift that matches best.
int CountDifferent(const Shown& a, const Shown& b) {
    constexpr int kWidth = kLineRight - kLineLeft, kRows = kLineBottom - kLineTop;
    if (a.line.size() != b.line.size() || a.line.empty()) return kWidth * kRows;
    int fewest = kWidth * kRows;
    for (int shift = -kLineShift; shift <= kLineShift; ++shift) {
        int different = 0;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = a.line[static_cast<size_t>(y + kLineShift) * kWidth + x];
                const uint32_t q = b.line[static_cast<size_t>(y + kLineShift + shift) * kWidth + x];
                for (int channel : {0, 8, 16})
                    if (std::abs(static_cast<int>(p >> channel & 0xFF) - static_cast<int>(q >> channel & 0xFF)) > 48) {
                        ++different;
                        break;
                    }
            }
        fewest = std::min(fewest, different);
    }
    return fewest;
}

// Before, the PNG strike was unpacked as the message was laid out (1.3 GB at 16384 a side; at
// 32767 four gigabytes, the close answered after a minute), and the Windows font's glyph was
// spread to a byte a pixel, 268 MB, again in every frame that showed it.
TEST(HostileFontsGame, AGlyphAsLargeAsItsFormAllowsIsNeverMade) {
    // clang-format off
    const struct {
        const char* row;
        const char* file;
        std::string font;
    } cases[] = {
        {"PNG strike, 16384 a side", "huge.ttf", PngStrikeFont(kFamily, BlackPngBytes(16384))},
        {"PNG strike, 32767 a side", "huge.ttf", PngStrikeFont(kFamily, BlackPngBytes(32767))},
        {"Windows font, 65535 x 4096", "huge.fnt", WindowsBitmapFont(kFamily, 8, 65535, 4096)},
    };
    // clang-format on
    const Shown plain = ShowMessage("", "");
    ASSERT_FALSE(plain.line.empty());
    RecordProperty("cpuSecondsAfterClose, plain", std::to_string(plain.afterClose));
    RecordProperty("peakMemoryMiB, plain", std::to_string(plain.run.peakMemoryMiB));
    RecordProperty("cpuSeconds, plain", std::to_string(plain.run.cpuSeconds));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const Shown shown = ShowMessage(c.file, c.font);
        RecordProperty(std::string("cpuSecondsAfterClose, ") + c.row, std::to_string(shown.afterClose));
        RecordProperty(std::string("peakMemoryMiB, ") + c.row, std::to_string(shown.run.peakMemoryMiB));
        RecordProperty(std::string("cpuSeconds, ") + c.row, std::to_string(shown.run.cpuSeconds));
        EXPECT_LT(shown.afterClose, plain.afterClose * kTimeMargin + kCloseSeconds);
        EXPECT_LT(shown.run.peakMemoryMiB, plain.run.peakMemoryMiB + kMemoryMarginMiB);
        EXPECT_LT(shown.run.cpuSeconds, plain.run.cpuSeconds * kTimeMargin + kRunSeconds);
        EXPECT_EQ(CountDifferent(plain, shown), 0) << "the first line is not drawn as it was";
    }
}

}  // namespace
}  // namespace hostile_fonts
