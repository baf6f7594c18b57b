// What the player holds decoded stays under one ceiling whatever a game ships: a map of forty
// events each drawn with its own chip bomb, a message of twelve inline image bombs, system
// graphics each a bomb, and the demo with every graphic at its bound. Each is played by the real
// player: its own peak stays under 1 GB, within the ceiling beside a plain game, files past the
// room are refused with the report, and the close is answered within a second of its processor
// time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/decoded_memory.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/picture_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

// Named, as the unity build puts this file beside others with names of their own.
namespace decoded_memory_test {
namespace {

namespace fs = std::filesystem;

// 1 GB, the bound of the player's own peak.
constexpr long kOneGigabyteMiB = 1000L * 1000 * 1000 >> 20;
// Beside a plain game: the ceiling and what one decode and the sanitizers add beside it.
constexpr long kCeilingMiB = static_cast<long>(kMaxDecodedBytes >> 20);
constexpr long kMarginMiB = 96;
// The player's processor time after a close, beyond kTimeMargin times a plain game's: a second,
// as the worst picture's, with as much again for the sanitized build on a machine loaded past its
// cores.
constexpr double kCloseSeconds = 2;
// The demo closed with the ceiling held: decoding its graphics costs it about 6.5 s of user time
// beside the plain demo's, which a decode going on after the close would spend again. Its user
// time after the close was 0.02-0.3 s quiet; on loaded machines up to 5.3 s, some of it (0.6 s
// measured) the copy of a picture decoded as the close came, which did not then look at the close.
constexpr double kDemoCloseSeconds = 5;
// A guard against a hang only.
constexpr int kGuardSeconds = 600;
// The report of a file refused for want of room.
const std::string kRoomReport = "memory limit of " + std::to_string(kCeilingMiB) + " MB";

// The PNG bombs at the chip bound (4096 x 4096, 64 MiB of pixels) and at the picture bound
// (16384 x 4096, 256 MiB), a few hundred KB each.
const std::vector<uint8_t>& ChipBomb() {
    static const std::vector<uint8_t> bytes = PngWithTextBytes(4096, 4096, 0, 0);
    return bytes;
}
const std::vector<uint8_t>& PictureBomb() {
    static const std::vector<uint8_t> bytes = PngWithTextBytes(16384, 4096, 0, 0);
    return bytes;
}

std::string ErrorLog(const fs::path& game) { return ReadFileText(game / "Game_ErrorLog.txt"); }

// Options for a run whose processor time after the close is bounded. The leak checker's scan at
// the player's exit reads every byte it holds, the ceiling's 512 MiB with the bombs against a
// plain game's few: the sanitizer's cost, which a loaded machine stretched past the bound, not
// the player's answer to the close.
PlayerOptions WithoutLeakScan() {
    PlayerOptions options;
    options.timeoutSeconds = kGuardSeconds;
    options.environment = {SanitizerOptionsWith("detect_leaks=0")};
    return options;
}

struct Measured {
    PlayerRun shown;          // played to its end
    double afterClose = 0;    // processor seconds after a close while it works
    std::string result, log;  // of the run played to its end
};

// A game whose main commands are `commands` (a mark for the close first), the files it ships
// written by `ship`; played to its end and, once more, closed at the mark.
template <class Ship>
Measured Play(const std::vector<EventCommand>& commands, const ResultWorld& world, const GameDescription& extra,
              Ship ship) {
    Measured m;
    for (bool closed : {false, true}) {
        TempFolder folder;
        std::vector<EventCommand> c = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt")};
        if (!closed) c.clear();
        Append(c, commands);
        GameDescription game = ResultGame(c, closed ? "unreached" : "done", world);
        for (const CommonEvent& e : extra.commonEvents) game.commonEvents.push_back(e);
        EXPECT_TRUE(WriteGame(folder.path().string(), game));
        ship(folder.path() / "Data");
        if (closed) {
            m.afterClose = CloseWhenBusy(folder.path(), WithoutLeakScan(), std::chrono::milliseconds(0), nullptr);
            continue;
        }
        PlayerOptions options;
        options.timeoutSeconds = kGuardSeconds;
        m.shown = RunToTheEnd(folder.path(), options, 0);
        m.result = ReadResult(folder.path());
        m.log = ErrorLog(folder.path());
    }
    return m;
}

void ExpectWithin(const Measured& m, const Measured& plain, const std::string& name) {
    ::testing::Test::RecordProperty("peakMemoryMiB, " + name, std::to_string(m.shown.peakMemoryMiB));
    ::testing::Test::RecordProperty("cpuSecondsAfterClose, " + name, std::to_string(m.afterClose));
    EXPECT_LT(m.shown.peakMemoryMiB, kOneGigabyteMiB);
    EXPECT_LT(m.shown.peakMemoryMiB, plain.shown.peakMemoryMiB + kCeilingMiB + kMarginMiB);
    EXPECT_LT(m.afterClose, plain.afterClose * kTimeMargin + kCloseSeconds);
    EXPECT_EQ(m.result, "done");
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(WriteBytesToFile(path.string(), bytes));
}

// A 20 x 15 map of `events` events, event n drawn with "chip n.png".
ResultWorld ChipsMap(int events) {
    ResultWorld world = OneMapWorld(20, 15);
    for (int n = 0; n < events; ++n) {
        MapEventDef event;
        event.eventId = n;
        event.x = n % 20;
        event.y = 1 + n / 20 * 2;
        event.pages = {EventPage()};
        event.pages[0].graphicFile = "chip " + std::to_string(n) + ".png";
        event.pageCount = 1;
        world.maps[0].first.map.events.push_back(event);
    }
    return world;
}

// Forty events each with its own chip at the chip bound took 2.6 GB, growing with the chips the
// map uses: now those the ceiling holds are drawn, the rest refused by name with the report.
TEST(DecodedMemoryGame, ChipsOfAMapStayUnderTheCeiling) {
    const auto ship = [](const std::vector<uint8_t>& bytes, int events) {
        return [&bytes, events](const fs::path& data) {
            for (int n = 0; n < events; ++n) WriteFile(data / ("chip " + std::to_string(n) + ".png"), bytes);
        };
    };
    const std::vector<uint8_t> small = PngWithTextBytes(96, 128, 0, 0);
    const Measured plain = Play({Wait(30)}, ChipsMap(1), {}, ship(small, 1));
    const Measured bombs = Play({Wait(30)}, ChipsMap(40), {}, ship(ChipBomb(), 40));
    EXPECT_EQ(plain.log, "");
    ExpectWithin(bombs, plain, "40 chips");
    EXPECT_NE(bombs.log.find(kRoomReport), std::string::npos) << bombs.log.substr(0, 2000);
    EXPECT_NE(bombs.log.find("chip 39.png"), std::string::npos) << bombs.log.substr(0, 2000);
    EXPECT_EQ(bombs.log.find("chip 0.png"), std::string::npos) << "the first chips fit";
}

// A message of twelve inline images, each its own bomb at the picture bound, took 3.1 GB: now those
// the ceiling holds are shown and the rest refused, each reported once however often the message
// is drawn.
TEST(DecodedMemoryGame, InlineImagesOfAMessageStayUnderTheCeiling) {
    const auto message = [](int images) {
        std::string text = "a";
        for (int n = 0; n < images; ++n) text += "\\img[image " + std::to_string(n) + ".png]";
        return Code(kCodeMessage, {}, 0, {text});
    };
    GameDescription keys;
    std::vector<EventCommand> press = {CalculateVariable(10, NumberVariable(10), kAdd, 1)};
    Append(press, If(10, 60, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDecide})}));
    keys.commonEvents.push_back(KeyWatcher(press));
    const auto ship = [](const std::vector<uint8_t>& bytes, int images) {
        return [&bytes, images](const fs::path& data) {
            for (int n = 0; n < images; ++n) WriteFile(data / ("image " + std::to_string(n) + ".png"), bytes);
        };
    };
    const std::vector<uint8_t> small = PngWithTextBytes(24, 24, 0, 0);
    const Measured plain = Play({message(1)}, OneMapWorld(4, 4), keys, ship(small, 1));
    const Measured bombs = Play({message(12)}, OneMapWorld(4, 4), keys, ship(PictureBomb(), 12));
    EXPECT_EQ(plain.log, "");
    ExpectWithin(bombs, plain, "12 inline images");
    EXPECT_NE(bombs.log.find(kRoomReport), std::string::npos) << bombs.log.substr(0, 2000);
    // As many as the ceiling holds are shown (256 MiB each), the rest reported once each.
    int reported = 0;
    for (int n = 0; n < 12; ++n) {
        const int reports = CountOccurrences(bombs.log, "image " + std::to_string(n) + ".png");
        EXPECT_LE(reports, 1) << n;
        reported += reports;
    }
    EXPECT_EQ(reported, 12 - kCeilingMiB / 256) << bombs.log.substr(0, 4000);
    EXPECT_EQ(bombs.log.find("image 0.png"), std::string::npos) << "the first image fits";
}

// The demo as make-demo writes it, with the files `bomb` names replaced by bombs: run until its
// start-up is done and 25 seconds more (time to decode every file, even on a loaded machine),
// then closed.
struct DemoRun {
    PlayerRun run;
    std::string log;
};
DemoRun PlayDemo(const std::function<const std::vector<uint8_t>*(const fs::path&)>& bomb) {
    TempFolder demo;
    EXPECT_TRUE(MakeDemoGame(demo.path(), false));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(demo.path() / "Data")) {
        if (entry.path().extension() != ".png") continue;
        if (const std::vector<uint8_t>* bytes = bomb(entry.path().lexically_relative(demo.path() / "Data"))) {
            EXPECT_TRUE(WriteBytesToFile(entry.path().string(), *bytes));
        }
    }
    PlayerOptions options = WithoutLeakScan();
    options.closeWhen = CloseAfterTheStart(demo.path(), std::chrono::seconds(25));
    DemoRun d{RunPlayer(demo.path(), options), ErrorLog(demo.path())};
    EXPECT_GT(d.run.cpuSecondsAtClose, 0) << "the window was not closed";
    EXPECT_EQ(d.run.exitCode, 0) << d.run.standardError.substr(0, 4000);
    return d;
}

bool IsSystemGraphic(const fs::path& relative) {
    const std::string folder = relative.parent_path().string();
    return folder == "SystemFile" || relative.filename().string().rfind("icon", 0) == 0;
}

// The system graphics (message window, choice box, cursors, icons), each a bomb at the picture
// bound, were all held with no report (797-872 MB); the demo with its 13 chips at the chip
// bound and its pictures and system graphics at the picture bound took 1.5 GB. Now each stays
// under the ceiling, what does not fit refused (silently while the scene starts, as every report
// then is).
TEST(DecodedMemoryGame, TheDemosGraphicsAtTheirBoundsStayUnderTheCeiling) {
    const DemoRun plain = PlayDemo([](const fs::path&) { return nullptr; });
    const DemoRun system =
        PlayDemo([](const fs::path& file) { return IsSystemGraphic(file) ? &PictureBomb() : nullptr; });
    const DemoRun every = PlayDemo([](const fs::path& file) {
        const std::string folder = file.parent_path().string();
        return folder == "CharaChip" || folder == "MapChip" ? &ChipBomb() : &PictureBomb();
    });
    EXPECT_EQ(plain.log, "");
    RecordProperty("cpuSecondsAfterClose, plain", std::to_string(plain.run.CpuSecondsAfterClose()));
    const double plainUserAfterClose = plain.run.UserCpuSecondsAfterClose();
    RecordProperty("userCpuSecondsAfterClose, plain", std::to_string(plainUserAfterClose));
    RecordProperty("userCpuSecondsAtClose, plain", std::to_string(plain.run.userCpuSecondsAtClose));
    for (const auto& [name, d] : {std::pair{"system graphics", &system}, std::pair{"every graphic", &every}}) {
        SCOPED_TRACE(name);
        // Closed with the ceiling held, the player's time after the close is mostly the kernel's,
        // giving 640 MiB back, which a loaded machine stretches: a decode, or the copy of a
        // decoded picture, that ran on after the close would be user time. On a loaded machine
        // the close can land in either (decoding these graphics then takes longer than the run).
        const double userAfterClose = d->run.UserCpuSecondsAfterClose();
        RecordProperty(std::string("peakMemoryMiB, ") + name, std::to_string(d->run.peakMemoryMiB));
        RecordProperty(std::string("cpuSecondsAfterClose, ") + name, std::to_string(d->run.CpuSecondsAfterClose()));
        RecordProperty(std::string("userCpuSecondsAfterClose, ") + name, std::to_string(userAfterClose));
        RecordProperty(std::string("userCpuSecondsAtClose, ") + name, std::to_string(d->run.userCpuSecondsAtClose));
        EXPECT_LT(d->run.peakMemoryMiB, kOneGigabyteMiB);
        EXPECT_LT(d->run.peakMemoryMiB, plain.run.peakMemoryMiB + kCeilingMiB + kMarginMiB);
        EXPECT_LT(userAfterClose, plainUserAfterClose * kTimeMargin + kDemoCloseSeconds);
    }
}

}  // namespace
}  // namespace decoded_memory_test
