// For each library that reads a game's sounds, the costliest file its bounds still admit (every
// count at its bound at once, chains of links, the fastest rate), played by a game: the player
// answers a close during the load within a second of its processor time and holds no more memory
// than the file and the row's bounds allow. A chain of 1,000 links of costly setups held the close
// half a minute at 4 GB; a sound font of 4,096 presets of 15 zones over 4,096 instruments of 15
// zones, 11 to 16 s; an MP3 of 250 MB took twice its size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/sound.h"
#include "interpreter/command_codes.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/sound_font_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/save/x_window_close.h"
#include "tests/sound/forged_vorbis_books.h"
#include "tests/sound/player_open_files.h"
#include "tests/sound/sound_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"
#include "decode/vorbis_setup.h"

namespace {

namespace fs = std::filesystem;

// The player's processor time after a close, beyond a plain game's: a second, and as much again
// for the sanitized build on a machine loaded far past its cores, where the 250 MB WAV's close
// cost 1.15 s. A chain of costly links is bounded by its own test (ChainedVorbisGame).
constexpr double kSoundCloseSeconds = 2;
constexpr long kSoundMemoryMarginMiB = 64;
constexpr int64_t kBigFileBytes = int64_t{250} << 20;

// The costliest Vorbis chain within the chain's bounds: as many links as a file may begin, the
// first with a setup of 14 books of 32,769 entries, the others the encoder's own, 0.05 s each.
std::vector<uint8_t> CostliestVorbisChain() {
    const std::vector<int16_t> silence(2400, 0);
    std::vector<VorbisLinkDescription> links(kMaxOggLinks, VorbisLinkDescription{silence, 48000, 1, {}, {}});
    links[0].setup = forged_vorbis::WithBooksAdded(VorbisSetupHeader(48000, 1), 14, 15);
    std::vector<uint8_t> chain = ChainedOggVorbisBytes(links);
    VorbisChainTotals totals;
    if (!OggVorbisSetupsAreSound(chain.data(), chain.size(), &totals) ||
        totals.entries < kMaxVorbisChainEntries * 3 / 4)
        std::abort();  // not the chain meant (written in a child process, which has no test to fail)
    return chain;
}

// As many Opus links as a file may begin, mono and stereo in turn.
std::vector<uint8_t> CostliestOpusChain() {
    std::vector<uint8_t> chain;
    for (int i = 0; i < kMaxOggLinks; ++i) {
        const std::vector<uint8_t> link =
            OggOpusBytes(SineTone(440, 48000, 2400, 0.3, 1 + i % 2), 1 + i % 2, {}, 96000, i + 1);
        chain.insert(chain.end(), link.begin(), link.end());
    }
    return chain;
}

// `head` followed by copies of `body` until the file holds about kBigFileBytes, written in turn so
// that the test holds no such size itself (the player's peak counts what the test held at its start).
void WriteRepeated(const fs::path& file, const std::vector<uint8_t>& head, const std::vector<uint8_t>& body) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    for (int64_t at = 0; at < kBigFileBytes; at += static_cast<int64_t>(body.size()))
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

// A WAV of 250 MB of eight channels at the fastest rate the reader takes.
void WriteBigWav(const fs::path& file) {
    std::vector<uint8_t> head = WavBytes({}, 384000, 8);
    const uint32_t data = static_cast<uint32_t>(kBigFileBytes);
    for (int i = 0; i < 4; ++i) {
        head[4 + i] = static_cast<uint8_t>((36 + data) >> (8 * i));
        head[40 + i] = static_cast<uint8_t>(data >> (8 * i));
    }
    WriteRepeated(file, head, std::vector<uint8_t>(1 << 20, 0));
}

// An MP3 of 250 MB at the fastest rate: one encoded second over and over.
void WriteBigMp3(const fs::path& file) {
    WriteRepeated(file, {}, Mp3Bytes(SineTone(440, 48000, 48000, 0.3, 2), 48000, 2));
}

// The costliest sound font within the bounds on what FluidSynth's load pays.
void WriteCostliestFont(const fs::path& file) {
    SoundFontDescription font;
    font.presets = 4096;
    font.instruments = 2048;
    font.instrumentZones = 8;
    font.presetModulators = 64;
    font.samples = 32768;
    font.toneFrames = 64;
    WriteBytesToFile(file.string(), SoundFontBytes(font));
}

// A Vorbis file whose comment header holds 2.2 M three-byte tags, 15 MB: inside the bound on
// comment headers, and a few seconds of the library's own work at the open.
std::vector<uint8_t> CrowdedComments() {
    const std::vector<std::string> tags(2200000, "a=b");
    return OggVorbisBytes(SineTone(440, 48000, 4800, 0.3, 1), 48000, 1, tags);
}

// A MIDI file at its size bound: notes on and off on every channel, all at the first tick.
std::vector<uint8_t> CrowdedMidi() {
    MidiTrack track;
    for (size_t i = 0; track.events.size() < (size_t{8} << 20) / 4 - 16; ++i) {
        const int channel = static_cast<int>(i % 16), key = static_cast<int>(i / 16 % 128);
        track.events.push_back(i % 2 ? MidiNoteOff(0, channel, key) : MidiNoteOn(0, channel, key, 100));
    }
    return MidiFileBytes(480, {track});
}

struct WorstCase {
    const char* row;
    const char* file;  // below Data/
    int kind;          // 0 BGM, 2 SE
    std::function<void(const TempFolder&)> write;
    long allowanceMiB;  // beyond the plain game's peak
};

// Runs `write` in a child process: the player's peak memory counts what the test held when it
// started the player, so the test never holds the costly files itself.
void WriteInChild(const std::function<void()>& write) {
    const pid_t child = fork();
    if (child == 0) {
        write();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The game writes "busy.txt" (when `closed`), plays the file and waits; otherwise it plays the
// file, waits a second and ends.
PlayerRun RunWorstCase(const WorstCase& c, bool closed) {
    TempFolder game;
    std::vector<EventCommand> commands;
    if (closed) Append(commands, {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt")});
    commands.push_back(PlayFile(c.kind, c.file));
    commands.push_back(Wait(closed ? 100000 : 60));
    GameDescription description = ResultGame(commands, "done");
    description.info.Options[3] = 1;  // MIDI plays
    EXPECT_TRUE(WriteGame(game.path().string(), description));
    fs::create_directories(game.path() / "Data" / "BGM");
    fs::create_directories(game.path() / "Data" / "SE");
    WriteInChild([&] { c.write(game); });
    PlayerRun run;
    if (closed) {
        CloseWhenBusy(game.path(), &run);
    } else {
        PlayerOptions options;
        options.timeoutSeconds = 600;  // a guard against a hang only
        run = RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(ReadResult(game.path()), "done");
    }
    return run;
}

void WriteTo(const TempFolder& game, const char* file, const std::vector<uint8_t>& bytes) {
    WriteBytesToFile(game.file(std::string("Data/") + file), bytes);
}

TEST(SoundWorstCaseGame, TheCostliestFileOfEachRowAnswersTheCloseWithinItsMemory) {
    const WorstCase plain = {"plain", "BGM/plain.ogg", 0,
                             [](const TempFolder& g) {
                                 WriteTo(g, "BGM/plain.ogg",
                                         OggVorbisBytes(SineTone(440, 48000, 4800, 0.3, 1), 48000, 1, {}));
                             },
                             0};
    const long bigMiB = kBigFileBytes >> 20;
    const WorstCase cases[] = {
        {"vorbis chain, music", "BGM/chain.ogg", 0,
         [](const TempFolder& g) { WriteTo(g, "BGM/chain.ogg", CostliestVorbisChain()); }, 96},
        {"vorbis chain, effect", "SE/chain.ogg", 2,
         [](const TempFolder& g) { WriteTo(g, "SE/chain.ogg", CostliestVorbisChain()); }, 128},
        {"opus chain, music", "BGM/chain.opus", 0,
         [](const TempFolder& g) { WriteTo(g, "BGM/chain.opus", CostliestOpusChain()); }, 32},
        {"opus chain, effect", "SE/chain.opus", 2,
         [](const TempFolder& g) { WriteTo(g, "SE/chain.opus", CostliestOpusChain()); }, 64},
        {"vorbis comments of 15 MB", "BGM/tags.ogg", 0,
         [](const TempFolder& g) { WriteTo(g, "BGM/tags.ogg", CrowdedComments()); }, 32},
        {"mp3 of 250 MB", "BGM/big.mp3", 0, [](const TempFolder& g) { WriteBigMp3(g.file("Data/BGM/big.mp3")); },
         bigMiB + 32},
        {"wav of 250 MB", "BGM/big.wav", 0, [](const TempFolder& g) { WriteBigWav(g.file("Data/BGM/big.wav")); },
         bigMiB + 32},
        {"sound font", "BGM/tune.mid", 0,
         [](const TempFolder& g) {
             WriteTo(g, "BGM/tune.mid",
                     MidiFileBytes(480, {MidiTrack{{MidiNoteOn(0, 0, 69, 100), MidiNoteOff(960, 0, 69)}}}));
             WriteCostliestFont(g.file("Worst.sf2"));
         },
         96},
        {"midi file", "BGM/crowded.mid", 0, [](const TempFolder& g) { WriteTo(g, "BGM/crowded.mid", CrowdedMidi()); },
         256},
    };
    const PlayerRun base[2] = {RunWorstCase(plain, false), RunWorstCase(plain, true)};
    const double baseAfterClose = base[1].CpuSecondsAfterClose();
    RecordProperty("peakMemoryMiB, plain", std::to_string(base[0].peakMemoryMiB));
    RecordProperty("cpuSeconds, plain", std::to_string(base[0].cpuSeconds));
    RecordProperty("cpuSecondsAfterClose, plain", std::to_string(baseAfterClose));
    for (const WorstCase& c : cases) {
        SCOPED_TRACE(c.row);
        for (bool closed : {false, true}) {
            const PlayerRun run = RunWorstCase(c, closed);
            const std::string name = std::string(c.row) + (closed ? ", closed" : ", played");
            RecordProperty("peakMemoryMiB, " + name, std::to_string(run.peakMemoryMiB));
            EXPECT_LT(run.peakMemoryMiB, base[closed].peakMemoryMiB + c.allowanceMiB + kSoundMemoryMarginMiB);
            if (!closed) {
                RecordProperty("cpuSeconds, " + name, std::to_string(run.cpuSeconds));
                continue;
            }
            const double afterClose = run.CpuSecondsAfterClose();
            RecordProperty("cpuSecondsAfterClose, " + name, std::to_string(afterClose));
            EXPECT_LT(afterClose, baseAfterClose + kSoundCloseSeconds);
        }
    }
}

// A sound font of 32,768 samples, each looping over the whole sample chunk: FluidSynth walks every
// loop as it loads, after the last read, so nothing of ours ran meanwhile. Over a 64 MB chunk that
// held the player for good, deaf to SIGTERM and the close; over 1 MB, 6 to 15 s. The load runs in
// the MIDI decoder now: a close or SIGTERM during it is answered at once, a game left alone goes
// on (over 64 MB the font is refused once its load passes its budget, and the system's plays),
// and the player holds none of the font.
enum class Ending { Played, Terminated, WindowClosed };

struct LoopingFontRun {
    PlayerRun run;
    std::string log;
    double secondsFromCloseToEnd = 0;
};

LoopingFontRun RunLoopingFont(int chunkMiB, Ending ending) {
    TempFolder game;
    GameDescription description = ResultGame({PlayBgmFile("BGM/tune.mid"), Wait(60)}, "done");
    description.info.Options[3] = 1;  // MIDI plays
    AddBgmTypeForFileNames(description);
    EXPECT_TRUE(WriteGame(game.path().string(), description));
    WriteTo(game, "BGM/tune.mid",
            MidiFileBytes(480, {MidiTrack{{MidiNoteOn(0, 0, 69, 100), MidiNoteOff(960, 0, 69)}}}));
    const fs::path font = game.path() / "Loops.sf2";
    WriteInChild([&] {
        SoundFontDescription loops;
        loops.samples = 32768;
        loops.toneFrames = (chunkMiB << 20) / 2;  // 16-bit samples
        WriteBytesToFile(font.string(), SoundFontBytes(loops));
    });
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    options.timeoutSeconds = 600;  // a guard against a hang only
    std::optional<XvfbServer> server;
    if (ending == Ending::WindowClosed) {
        server.emplace(640, 480);
        EXPECT_FALSE(server->display().empty()) << "Xvfb did not start";
        // The display libraries keep what they allocate for the life of the process.
        options.environment = {{"DISPLAY", server->display()},
                               {"SDL_VIDEODRIVER", "x11"},
                               {"ASAN_OPTIONS", "detect_leaks=0"}};
    }
    // The close lands once the player has held the font a second: its bytes are read by then, and
    // FluidSynth walks the loops.
    std::chrono::steady_clock::time_point heldSince{}, closedAt{};
    bool closed = false;
    if (ending != Ending::Played) {
        options.closeWhen = [&](const std::string&) {
            if (closed) return false;
            const auto now = std::chrono::steady_clock::now();
            if (!PlayerOfGameHolds(game.path(), font)) heldSince = {};
            else if (heldSince == std::chrono::steady_clock::time_point{}) heldSince = now;
            if (heldSince == std::chrono::steady_clock::time_point{} || now - heldSince < std::chrono::seconds(1))
                return false;
            closedAt = now;
            closed = ending == Ending::Terminated || x_window_close::CloseWindowsOf(server->display()) > 0;
            return closed && ending == Ending::Terminated;
        };
    }
    LoopingFontRun result;
    result.run = RunPlayer(game.path(), options);
    if (closed) {
        result.secondsFromCloseToEnd =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - closedAt).count();
    }
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_FALSE(ShowsCrash(result.run)) << result.run.standardError.substr(0, 4000);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.standardError.substr(0, 4000);
    EXPECT_EQ(closed, ending != Ending::Played) << "the font was never held long enough to be closed on";
    EXPECT_EQ(ReadResult(game.path()), ending == Ending::Played ? "done" : "");
    result.log = ReadFileText(game.file("Log.txt"));
    return result;
}

TEST(SoundWorstCaseGame, ASoundFontWhoseLoopsCostWithoutEndHoldsNeitherTheCloseNorTheGame) {
    const PlayerRun plain =
        RunWorstCase({"plain", "BGM/tune.mid", 0,
                      [](const TempFolder& g) {
                          WriteTo(g, "BGM/tune.mid",
                                  MidiFileBytes(480,
                                                {MidiTrack{{MidiNoteOn(0, 0, 69, 100), MidiNoteOff(960, 0, 69)}}}));
                      },
                      0},
                     false);
    for (const int chunkMiB : {64, 1}) {
        SCOPED_TRACE(std::to_string(chunkMiB) + " MB chunk");
        const LoopingFontRun played = RunLoopingFont(chunkMiB, Ending::Played);
        const std::string name = std::to_string(chunkMiB) + " MB";
        RecordProperty("cpuSeconds, played, " + name, std::to_string(played.run.cpuSeconds));
        RecordProperty("peakMemoryMiB, played, " + name, std::to_string(played.run.peakMemoryMiB));
        EXPECT_LT(played.run.peakMemoryMiB, plain.peakMemoryMiB + kSoundMemoryMarginMiB);
        EXPECT_NE(played.log.find("MIDI plays with the sound font "), std::string::npos) << played.log;
        if (chunkMiB == 64) {
            EXPECT_NE(played.log.find("Loops.sf2 cannot be loaded (FluidSynth took too long over it)"),
                      std::string::npos)
                << played.log;
        }
        for (const Ending ending : {Ending::Terminated, Ending::WindowClosed}) {
            const bool window = ending == Ending::WindowClosed;
            if (window && !XvfbServer::Installed()) continue;
            SCOPED_TRACE(window ? "the window's close" : "SIGTERM");
            const LoopingFontRun closed = RunLoopingFont(chunkMiB, ending);
            const std::string how = name + (window ? ", window" : ", SIGTERM");
            RecordProperty("secondsFromCloseToEnd, " + how, std::to_string(closed.secondsFromCloseToEnd));
            RecordProperty("peakMemoryMiB, " + how, std::to_string(closed.run.peakMemoryMiB));
            // The close is answered in a fraction of a second: this bound only guards against a
            // hang, far above what a machine loaded past its cores needs.
            EXPECT_LT(closed.secondsFromCloseToEnd, 30) << "a guard against a hang only: the close was not answered";
            // A windowed player's own memory (the display libraries) is no headless player's.
            if (window) continue;
            EXPECT_LT(closed.run.peakMemoryMiB, plain.peakMemoryMiB + kSoundMemoryMarginMiB);
            const double afterClose = closed.run.CpuSecondsAfterClose();
            RecordProperty("cpuSecondsAfterClose, " + how, std::to_string(afterClose));
            EXPECT_LT(afterClose, kSoundCloseSeconds);
        }
    }
}

}  // namespace
