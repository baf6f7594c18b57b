// What a game's fonts cost the start stays near what a real font costs: a file that FreeType would
// take for another layout (a resource fork holding a packed font) never reaches it, and the faces
// read are bounded by their glyphs as well as by their number.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "platform/graphics.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/database_writer.h"
#include "tools/gamedata/windows_bitmap_font.h"
#include "tests/platform/font_collection.h"
#include "tests/platform/font_files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "decode/decoder_protocol.h"

namespace {

namespace fs = std::filesystem;

constexpr long kStartMemoryMarginMiB = 32;
// What reading one face of IPA Gothic may add to the start, and what a few large fonts may.
constexpr double kFaceSeconds = 0.5;
constexpr double kFewFontsSeconds = 2;

std::string BigEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// `font` as a WOFF whose tables are packed with zlib, with a table of `zeros` zero bytes besides,
// which packs to almost nothing.
std::string PackedWoff(const std::string& font, uint32_t zeros) {
    struct Table {
        std::string tag, packed;
        uint32_t length;
    };
    std::vector<Table> tables;
    const uint32_t count = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    // A table that packing would not make smaller is stored as it is.
    auto pack = [](const std::string& bytes) {
        uLongf size = compressBound(bytes.size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), 9);
        out.resize(size);
        return out.size() < bytes.size() ? out : bytes;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const std::string tag = font.substr(12 + 16 * i, 4);
        size_t start = 0, length = 0;
        if (!FindFontTable(font, tag, start, length)) continue;
        tables.push_back({tag, pack(font.substr(start, length)), static_cast<uint32_t>(length)});
    }
    tables.push_back({"zzzz", pack(std::string(zeros, '\0')), zeros});
    uint32_t offset = 44 + 20 * static_cast<uint32_t>(tables.size()), sfntSize = 12 + 16 * tables.size();
    std::string directory, data;
    for (const Table& t : tables) {
        directory += t.tag + BigEndian(offset + static_cast<uint32_t>(data.size()), 4) +
                     BigEndian(static_cast<uint32_t>(t.packed.size()), 4) + BigEndian(t.length, 4) + BigEndian(0, 4);
        data += t.packed + std::string((4 - t.packed.size() % 4) % 4, '\0');
        sfntSize += (t.length + 3) / 4 * 4;
    }
    const std::string header = "wOFF" + BigEndian(0x00010000, 4) + BigEndian(offset + data.size(), 4) +
                               BigEndian(static_cast<uint32_t>(tables.size()), 2) + BigEndian(0, 2) +
                               BigEndian(sfntSize, 4) + BigEndian(1, 2) + BigEndian(0, 2) + std::string(20, '\0');
    return header + directory + data;
}

// `resource` as the one "sfnt" resource of a resource fork whose data begin at 65,536, so that
// the file begins as a TrueType font does. With `listsTables`, the header's map length (540 MB,
// the file's size in a sparse tail) spells a printable tag and the room between the header and
// the data holds table records that lie inside the file, so that read as a table directory it
// passes our check; otherwise the room is filled with 0xFF, records of tables past the end.
std::string ResourceFork(const std::string& resource, bool listsTables) {
    constexpr uint32_t kData = 0x10000;
    const uint32_t dataLength = 4 + static_cast<uint32_t>(resource.size());
    const uint32_t mapLength = listsTables ? 0x20202020 : 50;
    const std::string head =
        BigEndian(kData, 4) + BigEndian(kData + dataLength, 4) + BigEndian(dataLength, 4) + BigEndian(mapLength, 4);
    std::string out = head;
    if (listsTables) {
        // The first record's tag is the map length; the rest of it and every later one lie at 0.
        out += std::string(12, '\0');
        while (out.size() + 16 <= kData) out += "abcd" + std::string(12, '\0');
    }
    out += std::string(kData - out.size(), '\xFF');
    out += BigEndian(static_cast<uint32_t>(resource.size()), 4) + resource;
    // The map: the header again, handle, file number, attributes, type list at 28, names at 50;
    // one type "sfnt" of one resource, whose reference lies 10 bytes into the type list: id 128,
    // no name, its data at 0.
    out += head + BigEndian(0, 4) + BigEndian(0, 2) + BigEndian(0, 2) + BigEndian(28, 2) + BigEndian(50, 2);
    out += BigEndian(0, 2) + "sfnt" + BigEndian(0, 2) + BigEndian(10, 2);
    out += BigEndian(128, 2) + BigEndian(0xFFFF, 2) + BigEndian(0, 4) + BigEndian(0, 4);
    return out;
}

// The tables of a single font by tag, and a font built of them again.
std::vector<std::pair<std::string, std::string>> FontTables(const std::string& font) {
    std::vector<std::pair<std::string, std::string>> tables;
    const uint32_t count = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string tag = font.substr(12 + 16 * i, 4);
        size_t start = 0, length = 0;
        if (FindFontTable(font, tag, start, length)) tables.emplace_back(tag, font.substr(start, length));
    }
    return tables;
}
std::string FontOfTables(const std::vector<std::pair<std::string, std::string>>& tables) {
    const uint32_t count = static_cast<uint32_t>(tables.size());
    std::string directory = BigEndian(0x00010000, 4) + BigEndian(count, 2) + std::string(6, '\0'), data;
    const uint32_t first = 12 + 16 * count;
    for (const auto& [tag, bytes] : tables) {
        directory += tag + BigEndian(0, 4) + BigEndian(first + static_cast<uint32_t>(data.size()), 4) +
                     BigEndian(static_cast<uint32_t>(bytes.size()), 4);
        data += bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
    }
    return directory + data;
}

// `font` without its outlines (its glyph table under another tag) and with `strikes` bitmap
// strikes of 16 pixels that hold no glyph: a face FreeType opens and cannot draw a character of.
std::string StrikesOnlyFont(const std::string& font, uint32_t strikes) {
    std::vector<std::pair<std::string, std::string>> tables = FontTables(font);
    for (auto& [tag, bytes] : tables)
        if (tag == "glyf") tag = "glyx";
    // Each strike: no index tables; line metrics ascent 14, descent -2, width 16; glyphs 0 to 0;
    // 16 pixels a side at one bit; horizontal.
    const std::string metrics = std::string("\x0E\xFE\x10", 3) + std::string(9, '\0');
    const std::string strike = BigEndian(0, 4) + BigEndian(0, 4) + BigEndian(0, 4) + BigEndian(0, 4) + metrics +
                               metrics + BigEndian(0, 2) + BigEndian(0, 2) + "\x10\x10\x01\x01";
    std::string locations = BigEndian(0x00020000, 4) + BigEndian(strikes, 4);
    for (uint32_t i = 0; i < strikes; ++i) locations += strike;
    tables.emplace_back("EBDT", BigEndian(0x00020000, 4));
    tables.emplace_back("EBLC", locations);
    return FontOfTables(tables);
}

std::string IpaGothicFont() {
    std::string font = ReadFileText(kMonospacedFont);
    EXPECT_FALSE(font.empty()) << "fonts-ipafont-gothic is needed";
    return font;
}

PlayerRun RunWithFonts(const TempFolder& game) {
    EXPECT_TRUE(WriteGame(game.path().string(), ResultGame({}, "done")));
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "done");
    return run;
}

// The run of RunWithFonts with the player's own peak measured: the sanitizer keeps nothing freed.
PlayerRun RunMeasured(const TempFolder& game) {
    EXPECT_TRUE(WriteGame(game.path().string(), ResultGame({}, "done")));
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    options.environment = {SanitizerOptionsWith(kNoQuarantine)};
    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "done");
    return run;
}

// A file that begins as a TrueType font but is laid out as a resource fork whose font is a WOFF
// unpacking to 60 MB: FreeType took it for a Macintosh resource fork, unpacked the WOFF in memory
// and left 80 bytes unfreed, so the sanitized player ended with a leak report. Its table
// directory lists no table inside the file, so FreeType never sees it: the start costs what one
// without the file costs.
TEST(FontStartCost, AResourceForkThatLooksLikeAFontIsNotRead) {
    TempFolder game;
    {
        // Written and let go before any run: a player's peak counts from the fork of this process.
        const std::string fork = ResourceFork(PackedWoff(IpaGothicFont(), 56u << 20), false);
        ASSERT_EQ(fork.substr(0, 4), std::string("\0\1\0\0", 4));
        WriteFileText(game.path() / "fork.ttf", fork);
    }
    TempFolder plain;
    const PlayerRun baseline = RunWithFonts(plain);
    const PlayerRun run = RunWithFonts(game);
    RecordProperty("peakMemoryMiB, no font", std::to_string(baseline.peakMemoryMiB));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds, no font", std::to_string(baseline.cpuSeconds));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_LT(run.peakMemoryMiB, baseline.peakMemoryMiB + kStartMemoryMarginMiB);
    EXPECT_LT(run.cpuSeconds, baseline.cpuSeconds * kTimeMargin + kFaceSeconds);
}

// A collection of 128 faces of IPA Gothic (12,728 glyphs each), within the bound on faces: the
// start read every face, some 70 ms each here. The glyphs read are bounded too, so it costs a few
// large fonts' worth beside twice the start with the font alone.
TEST(FontStartCost, ACollectionOfLargeFacesCostsAFewFonts) {
    TempFolder single;
    WriteFileText(single.path() / "one.ttf", IpaGothicFont());
    const PlayerRun one = RunWithFonts(single);
    TempFolder game;
    WriteOneFaceCollection(game.path() / "many.ttc", IpaGothicFont(), 128);
    const PlayerRun many = RunWithFonts(game);
    RecordProperty("cpuSeconds, one face", std::to_string(one.cpuSeconds));
    RecordProperty("cpuSeconds, 128 faces", std::to_string(many.cpuSeconds));
    RecordProperty("peakMemoryMiB, 128 faces", std::to_string(many.peakMemoryMiB));
    EXPECT_LT(many.cpuSeconds, one.cpuSeconds * kTimeMargin + kFewFontsSeconds);
}

// IPA Gothic without its outlines and with 65,535 bitmap strikes: fontconfig's query went through
// every strike, seconds of the start, and the face it offered drew no character. A face of more
// strikes than a bitmap font has is not read, so the start costs what one without it does.
TEST(FontStartCost, AFaceOfManyStrikesIsNotRead) {
    TempFolder game;
    WriteFileText(game.path() / "strikes.ttf", StrikesOnlyFont(IpaGothicFont(), 65535));
    TempFolder plain;
    const PlayerRun baseline = RunWithFonts(plain);
    const PlayerRun run = RunWithFonts(game);
    RecordProperty("cpuSeconds, no font", std::to_string(baseline.cpuSeconds));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_LT(run.cpuSeconds, baseline.cpuSeconds * kTimeMargin + kFaceSeconds);
}

// A resource fork whose header passes as a table directory (the map's length spells a tag, a
// sparse tail makes the file that long, 540 MB) holding a WOFF that unpacks to 40 MB: FreeType's
// own fork reader unpacked it in the player (+43 MB, and its 80 bytes left unfreed made the
// sanitized player exit 1). The faces are read in the decoder: the player ends well, its own
// peak and the start's processor time near a game's without the file.
TEST(FontStartCost, AResourceForkPassingTheDirectoryCheckCostsThePlayerNothing) {
    constexpr uint64_t kMapLength = 0x20202020, kMapBytes = 50;
    TempFolder game;
    {
        const std::string fork = ResourceFork(PackedWoff(IpaGothicFont(), 40u << 20), true);
        WriteFileText(game.path() / "fork.ttf", fork);
        fs::resize_file(game.path() / "fork.ttf", fork.size() - kMapBytes + kMapLength);
    }
    TempFolder plain;
    const PlayerRun baseline = RunMeasured(plain);
    const PlayerRun run = RunMeasured(game);
    RecordProperty("peakMemoryMiB, no font", std::to_string(baseline.peakMemoryMiB));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds, no font", std::to_string(baseline.cpuSeconds));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_LT(run.peakMemoryMiB, baseline.peakMemoryMiB + kStartMemoryMarginMiB);
    EXPECT_LT(run.cpuSeconds, baseline.cpuSeconds * kTimeMargin + kFaceSeconds);
}

// A collection that lists one face of IPA Gothic a million times: the faces within the bounds
// are one face, read once, so the start costs about what it costs with the font alone, and the
// player's own peak stays near a game's without fonts. Each face was read again: 20 faces, four
// times the start's processor time here, 6.6 s where the bounds let more faces in.
TEST(FontStartCost, AMillionTimesListedFaceCostsTheStartOneFace) {
    TempFolder single;
    WriteFileText(single.path() / "one.ttf", IpaGothicFont());
    TempFolder game;
    WriteOneFaceCollection(game.path() / "many.ttc", IpaGothicFont(), 1000000);
    TempFolder plain;
    const PlayerRun baseline = RunMeasured(plain);
    const PlayerRun one = RunMeasured(single);
    const PlayerRun run = RunMeasured(game);
    RecordProperty("peakMemoryMiB, no font", std::to_string(baseline.peakMemoryMiB));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds, one face", std::to_string(one.cpuSeconds));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_LT(run.peakMemoryMiB, baseline.peakMemoryMiB + kStartMemoryMarginMiB);
    // Within the margin of the start with the font alone, as processor time grows with the load
    // of the machine: four times it, as each face read again cost, stays past it.
    EXPECT_LT(run.cpuSeconds, one.cpuSeconds * kTimeMargin + kFaceSeconds);
}

// The screen of a game whose message face is the family "OwnBitmap", with `files` (name, bytes)
// in its folder, run with the tests' decoder faults allowed: the pixels of its saved screen.
std::vector<uint32_t> MessageScreen(const std::vector<std::pair<std::string, std::string>>& files) {
    TempFolder game;
    GameDescription description = ResultGame({Code(kCodeMessage, {}, 0, {"ABAB"})}, "unreached");
    description.info.Texts[3] = "OwnBitmap";
    // The system database's text colours (type 12): white.
    const DatabaseFiles colours = DescribeDatabase(
        {DatabaseTypeDesc{"", {{"R"}, {"G"}, {"B"}}, std::vector<DatabaseRowDesc>(13, {"", {255, 255, 255}})}});
    description.databases[2].types[12] = colours.types[0];
    description.databases[2].typeDefs[12] = colours.typeDefs[0];
    description.commonEvents.push_back(ScreenSaver(120, "shot.jpg"));
    EXPECT_TRUE(WriteGame(game.path().string(), description));
    for (const auto& [name, bytes] : files) WriteFileText(game.path() / name, bytes);
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    options.environment = {{kDecoderTestFaultsVariable, "1"}};
    const PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.standardError.find("runtime error:"), std::string::npos) << run.standardError.substr(0, 4000);
    std::vector<uint32_t> pixels;
    EXPECT_EQ(StartGraphics(64, 64), 0);
    const int shot = LoadImageFile(game.file("shot.jpg"));
    EXPECT_GT(shot, 0) << "the screen was not saved";
    if (shot > 0) {
        pixels = GetImagePixels(shot);
        DeleteImage(shot);
    }
    ShutdownGraphics();
    return pixels;
}

// Font files on which the decoder crashes or takes memory without end, read before the game's
// own bitmap font: each costs its file only, and the message draws in the game's face as it
// does without them.
TEST(FontStartCost, AFontFileWhoseDecoderFailsCostsThatFileOnly) {
    const std::string own = WindowsBitmapFont("OwnBitmap");
    const std::vector<uint32_t> alone = MessageScreen({{"own.fnt", own}});
    const std::vector<uint32_t> faults = MessageScreen({{"a crash.ttf", std::string(kTestFaultPrefix) + "crash"},
                                                        {"allocate.ttf", std::string(kTestFaultPrefix) + "allocate"},
                                                        {"crash again.ttf", std::string(kTestFaultPrefix) + "crash"},
                                                        {"own.fnt", own}});
    const std::vector<uint32_t> without = MessageScreen({});
    ASSERT_FALSE(alone.empty());
    EXPECT_NE(alone, without) << "the game's face drew nothing of its own";
    EXPECT_EQ(faults, alone);
}

// SIGTERM while the decoder spins on a font file at the start: the player ends the decoder and
// closes at once. The spinning decoder's processor time counts in the player's once reaped, so a
// close that waited for the file's budget (a minute) would show as seconds here.
TEST(FontStartCost, TheCloseIsAnsweredWhileTheDecoderSpinsOnAFont) {
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame({}, "done")));
    WriteFileText(game.path() / "spin.ttf", std::string(kTestFaultPrefix) + "spin");
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only, far above a busy machine's need
    options.environment = {{kDecoderTestFaultsVariable, "1"}};
    // Closed a while after the start marked itself in Game.ini, the decoder spinning by then.
    const fs::path ini = game.path() / "Game.ini";
    std::optional<std::chrono::steady_clock::time_point> seen;
    options.closeWhen = [&](const std::string&) {
        if (!seen && ReadFileText(ini).find("Start=1") != std::string::npos) seen = std::chrono::steady_clock::now();
        return seen && std::chrono::steady_clock::now() - *seen > std::chrono::milliseconds(500);
    };
    const PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    EXPECT_EQ(ReadResult(game.path()), "");
    const double afterClose = run.CpuSecondsAfterClose();
    RecordProperty("cpuSecondsAfterClose", std::to_string(afterClose));
    EXPECT_LT(afterClose, 2.0);
}

}  // namespace
