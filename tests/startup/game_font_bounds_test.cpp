// The fonts a game ships are bounded: a collection that lists one face a million times, more
// font files than the player may keep open, a font packed in gzip and a font whose tables say they
// are a gigabyte long still let the game start, run and close at once, with one report of what
// was left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/resource.h>

#include "platform/private_fonts.h"
#include "core/string_utils.h"
#include "tests/platform/font_collection.h"
#include "tests/platform/font_files.h"
#include "tests/platform/packed_font.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMillion = 1000000;
// A run may take this much more memory than its baseline.
constexpr long kMemoryMarginMiB = 64;
// What the read of one face, under way when the close comes, may take.
constexpr double kOneFaceSeconds = 0.5;

const wchar_t* const kFontsLeftOut =
    L"ゲームのフォントが上限を超えるため、一部を読み込みませんでした。\r\n読み込まなかったフォントファイル：%d 個（上限 %d 個）\r\n読み込まなかった書体：%lld 個（上限 %d 個）";

const wchar_t* const kPackedFontsLeftOut =
    L"ゲームのフォントファイルのうち %d 個は圧縮された形式（gzip、compress、bzip2、WOFF）のため、読み込みませんでした。";

std::string IpaGothic() {
    std::string font = ReadFileText(kMonospacedFont);
    EXPECT_FALSE(font.empty()) << "fonts-ipafont-gothic is needed";
    return font;
}

// `count` more names in `game` for the one file `first`.
void LinkCopies(const fs::path& game, const fs::path& first, int count, const std::string& extension) {
    for (int i = 0; i < count; ++i) fs::create_hard_link(first, game / ("font" + std::to_string(i) + extension));
}

// The one report of what the bounds left out, as the player shows it.
std::string LeftOut(int files, long long faces) {
    return FormatString(EnglishMessage(kFontsLeftOut).c_str(), files, kMaxPrivateFontFiles, faces,
                        kMaxPrivateFontFaces);
}

// The player's run on `game`, a result game, to its end.
PlayerRun RunResultGame(const TempFolder& game, const PlayerOptions& options = {}) {
    EXPECT_TRUE(WriteGame(game.path().string(), ResultGame({}, "done")));
    return RunToTheEnd(game.path(), options, 0);
}

// A collection that lists one face of IPA Gothic a million times, in the game folder: only the
// bound's faces are read, so the game starts and runs in about the processor time and memory of
// one whose collection lists the bound's faces, and says once what was left out. Reading every
// face took minutes and 460 MB.
TEST(GameFontBounds, AMillionFaceCollectionIsReadOnlyToItsBound) {
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only: reading every face took minutes
    PlayerRun runs[2];
    for (uint32_t faces : {uint32_t{kMaxPrivateFontFaces}, kMillion}) {
        SCOPED_TRACE(faces);
        TempFolder game;
        WriteOneFaceCollection(game.path() / "many.ttc", IpaGothic(), faces);
        PlayerRun& run = runs[faces == kMillion];
        run = RunResultGame(game, options);
        RecordProperty("cpuSeconds, " + std::to_string(faces) + " faces", std::to_string(run.cpuSeconds));
        RecordProperty("peakMemoryMiB, " + std::to_string(faces) + " faces", std::to_string(run.peakMemoryMiB));
        EXPECT_EQ(ReadResult(game.path()), "done");
        // The faces read: the bound on faces or the one on their glyphs, whichever is met first.
        const int64_t read =
            std::min<int64_t>(kMaxPrivateFontFaces, kMaxPrivateFontGlyphs / FontGlyphCount(IpaGothic()));
        const std::string report = LeftOut(0, faces - read);
        EXPECT_EQ(CountOccurrences(run.standardError, report), 1) << run.standardError;
    }
    EXPECT_LT(runs[1].cpuSeconds, runs[0].cpuSeconds * kTimeMargin);
    EXPECT_LT(runs[1].peakMemoryMiB, runs[0].peakMemoryMiB + kMemoryMarginMiB);
}

// A SIGTERM (here pending from the player's first instruction) is seen between font files: a
// game folder that holds as many million-face collections as the player reads starts no
// slower than one without them, and ends in order.
TEST(GameFontBounds, ACloseEndsTheFontsAtOnce) {
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    options.prepareChild = PendTerminateSignal;
    TempFolder plain;
    const PlayerRun baseline = RunResultGame(plain, options);
    TempFolder game;
    WriteOneFaceCollection(game.path() / "many.ttc", IpaGothic(), kMillion);
    LinkCopies(game.path(), game.path() / "many.ttc", kMaxPrivateFontFiles, ".ttc");
    const PlayerRun run = RunResultGame(game, options);
    RecordProperty("cpuSeconds, no font", std::to_string(baseline.cpuSeconds));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_EQ(ReadResult(game.path()), "");
    EXPECT_NE(ReadFileText(game.path() / "Game.ini").find("Start=0"), std::string::npos);
    EXPECT_LT(run.cpuSeconds, baseline.cpuSeconds * kTimeMargin + kOneFaceSeconds);
}

// Whether a process of ours holds `file` open (the player, once it reads the font).
bool SomeProcessHolds(const fs::path& file) {
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            if (fs::read_symlink(fd.path(), error) == file) return true;
        }
    }
    return false;
}

// The window is closed (SIGTERM) once the player has opened a collection that lists one face a
// million times, or, without it, once the start has marked itself in Game.ini: the faces, a few
// seconds' work even within the bound, stop at the close, and the player spends after it about
// what the same game without the font spends. Either sign lasts a moment a poll may miss on a
// loaded machine: a game that then ran to its end without the close is started again.
TEST(GameFontBounds, ACloseDuringTheFacesEndsTheStart) {
    constexpr int kStarts = 5;
    double afterClose[2] = {0, 0};
    for (bool font : {false, true}) {
        SCOPED_TRACE(font);
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame({}, "done")));
        const fs::path collection = game.path() / "many.ttc";
        if (font) WriteOneFaceCollection(collection, IpaGothic(), kMillion);
        PlayerOptions options;
        options.timeoutSeconds = 600;  // a guard against a hang only
        const fs::path ini = game.path() / "Game.ini";
        options.closeWhen = [font, collection, ini](const std::string&) {
            return font ? SomeProcessHolds(collection) : ReadFileText(ini).find("Start=1") != std::string::npos;
        };
        PlayerRun run;
        int start = 0;
        for (; start < kStarts && run.cpuSecondsAtClose == 0; ++start) {
            fs::remove(ini);
            run = RunPlayer(game.path(), options);
        }
        RecordProperty(std::string("starts, font ") + (font ? "1" : "0"), std::to_string(start));
        EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed in " << kStarts << " starts";
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
        afterClose[font] = run.CpuSecondsAfterClose();
        RecordProperty(std::string("cpuSecondsAfterClose, font ") + (font ? "1" : "0"),
                       std::to_string(afterClose[font]));
    }
    EXPECT_LT(afterClose[1], afterClose[0] * kTimeMargin + kOneFaceSeconds);
}

// 1,100 font files under the usual limit of 1,024 open files: the player keeps only the
// bound's descriptors, so the game starts and runs, and the report names the fonts left out.
// Each font kept its descriptor, and the start failed for want of them, blaming Game.ini.
TEST(GameFontBounds, MoreFontFilesThanOpenFilesStillStart) {
    constexpr int kFiles = 1100;
    TempFolder game;
    const fs::path first = game.path() / "first.ttf";
    fs::copy_file(kMonospacedFont, first);
    LinkCopies(game.path(), first, kFiles - 1, ".ttf");
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    options.prepareChild = [] {
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_NOFILE, &limit);
    };
    const PlayerRun run = RunResultGame(game, options);
    EXPECT_EQ(ReadResult(game.path()), "done") << run.standardError.substr(0, 4000);
    // Past the faces the glyphs' bound lets in, the files read are left out as faces.
    const int64_t read = std::min<int64_t>(kMaxPrivateFontFaces, kMaxPrivateFontGlyphs / FontGlyphCount(IpaGothic()));
    EXPECT_EQ(CountOccurrences(run.standardError, LeftOut(kFiles - kMaxPrivateFontFiles, kMaxPrivateFontFiles - read)),
              1)
        << run.standardError.substr(0, 4000);
}

// A bitmap font packed in gzip under an outline font's name, its tables behind 128 MiB of zeros
// and its glyphs sharing one bitmap: FreeType unpacked the stream again from its start for each
// glyph the face's query loaded, some 12 s for this one file, and the close waited for the
// face. Its first bytes show a compressed form, so FreeType never sees it: the game starts and
// runs in about the time of one without it, a close (sent while the player holds the file, or
// once the report is out) ends it at once, and the report names the file left out by its form.
TEST(GameFontBounds, APackedFontIsLeftOutUnread) {
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only: the font held the start for minutes
    TempFolder plain;
    const PlayerRun baseline = RunResultGame(plain, options);
    const std::string packed = packed_font::PackedBitmapFont(8, 16);
    // Named by its form, not as one past the bound on files.
    const std::string report = FormatString(EnglishMessage(kPackedFontsLeftOut).c_str(), 1);
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        TempFolder game;
        const fs::path font = game.path() / "a.ttf";
        WriteFileText(font, packed);
        PlayerOptions withFont = options;
        if (close) {
            withFont.closeWhen = [font, report](const std::string& standardError) {
                return SomeProcessHolds(font) || standardError.find(report) != std::string::npos;
            };
        }
        // The closed game idles until the close, which so always comes.
        ASSERT_TRUE(WriteGame(game.path().string(), close ? IdleGame() : ResultGame({}, "done")));
        const PlayerRun run = close ? RunPlayer(game.path(), withFont) : RunToTheEnd(game.path(), withFont, 0);
        RecordProperty(std::string("cpuSeconds, close ") + (close ? "1" : "0"), std::to_string(run.cpuSeconds));
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(CountOccurrences(run.standardError, report), 1) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.standardError.find("at most"), std::string::npos) << run.standardError.substr(0, 4000);
        if (close) {
            EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_LT(run.CpuSecondsAfterClose(), baseline.cpuSeconds * kTimeMargin + kOneFaceSeconds);
        } else {
            EXPECT_EQ(ReadResult(game.path()), "done");
            EXPECT_LT(run.cpuSeconds, baseline.cpuSeconds * kTimeMargin + kOneFaceSeconds);
        }
    }
}

// IPA Gothic whose directory says its character map runs on for a gigabyte (a sparse file that
// long): FreeType read the whole length at the face's opening, some 20 s of processor time, and a
// collection may list such a face a hundred times. What FreeType reads for one face is bounded,
// so the start ends in about the time of a game without it; the face, cut short, is not offered.
TEST(GameFontBounds, AFaceThatReadsAGigabyteStopsAtTheBound) {
    constexpr uint32_t kLength = uint32_t{1} << 30;
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    TempFolder plain;
    const PlayerRun baseline = RunResultGame(plain, options);
    std::string font = IpaGothic();
    size_t start = 0, length = 0;
    ASSERT_TRUE(FindFontTable(font, "cmap", start, length));
    ASSERT_TRUE(SetFontTableLength(font, "cmap", kLength));
    TempFolder game;
    WriteFileText(game.path() / "long.ttf", font);
    fs::resize_file(game.path() / "long.ttf", start + kLength);
    const PlayerRun run = RunResultGame(game, options);
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    RecordProperty("cpuSeconds, no font", std::to_string(baseline.cpuSeconds));
    EXPECT_EQ(ReadResult(game.path()), "done") << run.standardError.substr(0, 4000);
    EXPECT_LT(run.cpuSeconds, baseline.cpuSeconds * kTimeMargin + kOneFaceSeconds);
}

}  // namespace
