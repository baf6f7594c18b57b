// Games whose names and links lead out of their folder, run headless by the real player. A data
// folder or archive that is a link out stops the start with a message; any other file out there
// (a picture, a movie, a map chip, a sound, a data file) is refused with its own load report. A
// folder of the user's beside the game stays byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "platform/private_fonts.h"
#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "data/archive_key.h"
#include "data/archive_probe.h"
#include "tools/gamedata/archive_writer.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/movie_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/game_folder_scope.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using picture_test::kShow, picture_test::kX, picture_test::PictureCommand, picture_test::WriteTwoColourPng;

namespace {

constexpr int kSamplesPerFrame = 800;  // 48 kHz at 60 frames a second
constexpr uint32_t kSecretRed = 0xFF0000;
const wchar_t* const kLinkOut =
    L"以下のゲームデータはゲームフォルダの外を指すリンクのため、開きません。起動を中止します。\r\nゲームフォルダの外にあるデータは -f でそのフォルダを指定してください。\r\n\r\n %s\r\n -> %s";
const wchar_t* const kCommonEventsUnread = L"コモンイベントデータの読み込みに失敗しました";

// A game folder and, beside it, a folder of the user's: a photo, a diary and a folder of notes,
// none of which a game may show, read or change.
class OutsideGameFiles : public testing::Test {
protected:
    TempFolder root;
    fs::path game = root.path() / "game";
    fs::path outside = root.path() / "documents";

    void SetUp() override {
        fs::create_directories(outside);
        ASSERT_TRUE(WriteTwoColourPng((outside / "secret.png").string(), 64, 48, kSecretRed, kSecretRed));
        WriteFileText(outside / "diary.txt", "my diary");
        WriteFileText(outside / "victim" / "notes.txt", "my notes");
    }

    // The game with its hostile links, run to its end.
    PlayerRun Run(const GameDescription& description, const std::function<void()>& addLinks, int exitCode,
                  PlayerOptions options = {}) {
        EXPECT_TRUE(WriteGame(game.string(), description));
        addLinks();
        const std::string before = SnapshotFolderTree(outside);
        PlayerRun run = RunToTheEnd(game, options, exitCode);
        EXPECT_EQ(SnapshotFolderTree(outside), before);
        return run;
    }
};

// Packs the data folder of the game into archives the player reads with its built-in key.
void Pack(const fs::path& game, GameDataPacking packing) {
    ArchiveWriteOptions options;
    options.variant = ArchiveVariantForProbeCode(kProbeVariant0);
    options.keyText = ArchiveKeyForProbeCode(kProbeVariant0, "", "");
    EXPECT_TRUE(PackGameData(game.string(), packing, options));
}

// A game that, once running, would write into, copy into and read from its data folder.
GameDescription GameUsingItsDataFolder() {
    return ResultGame({SetStringVariable(1, "written by the game"), WriteStringToFile(1, "Data/notes.txt"),
                       MakeCommand({kCodeSystemOperation, kCopyFile}, {"Data/notes.txt>>Data/copy.txt"}),
                       ReadFileIntoString(2, "Data/notes.txt")},
                      "\\s[2]");
}

struct StartCase {
    const char* name;
    // Lays out the game's data, which the game writer has put in "Data", and its link out; gives
    // the link as the message names it and where it points.
    std::function<std::pair<std::string, std::string>(const fs::path& game, const fs::path& outside)> link;
};

const StartCase kStartCases[] = {
    {"DataLinkBesideAWholeArchive",
     [](const fs::path& game, const fs::path&) {
         Pack(game, GameDataPacking::WholeFolder);
         fs::create_directory_symlink("../documents/victim", game / "Data");
         return std::make_pair((game / "Data").string(), std::string("../documents/victim"));
     }},
    {"DataLinkToPlainDataElsewhere",
     [](const fs::path& game, const fs::path& outside) {
         fs::rename(game / "Data", outside / "Data");
         fs::create_directory_symlink(outside / "Data", game / "Data");
         return std::make_pair((game / "Data").string(), (outside / "Data").string());
     }},
    {"DanglingDataLinkBesideAWholeArchive",
     [](const fs::path& game, const fs::path& outside) {
         Pack(game, GameDataPacking::WholeFolder);
         fs::create_directory_symlink(outside / "new", game / "Data");
         return std::make_pair((game / "Data").string(), (outside / "new").string());
     }},
    {"WholeArchiveElsewhere",
     [](const fs::path& game, const fs::path& outside) {
         Pack(game, GameDataPacking::WholeFolder);
         fs::rename(game / "Data.zant", outside / "Data.zant");
         fs::create_symlink(outside / "Data.zant", game / "Data.zant");
         return std::make_pair((game / "Data.zant").string(), (outside / "Data.zant").string());
     }},
    {"ArchiveOfTheDataFolderElsewhere",
     [](const fs::path& game, const fs::path& outside) {
         Pack(game, GameDataPacking::EachSubfolder);
         fs::rename(game / "Data" / "BasicData.zant", outside / "BasicData.zant");
         fs::create_symlink(outside / "BasicData.zant", game / "Data" / "BasicData.zant");
         return std::make_pair((game / "Data" / "BasicData.zant").string(), (outside / "BasicData.zant").string());
     }},
};

class DataLinkedOut : public OutsideGameFiles, public testing::WithParamInterface<StartCase> {};

// The start names the link and stops with status 1 before anything is read, merged or written.
TEST_P(DataLinkedOut, StopsTheStartAndWritesNothing) {
    std::pair<std::string, std::string> link;
    const PlayerRun run = Run(
        GameUsingItsDataFolder(), [&] { link = GetParam().link(game, outside); }, 1);
    const std::string message = Format(EnglishMessage(kLinkOut), link.first, link.second);
    EXPECT_NE(run.standardError.find(message), std::string::npos)
        << "expected: " << message << "\ngot: " << run.standardError;
    EXPECT_FALSE(fs::exists(game / "Game.ini"));
    EXPECT_FALSE(fs::exists(game / kResultFile));
}

INSTANTIATE_TEST_SUITE_P(Startup, DataLinkedOut, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The user may keep the data elsewhere by naming it with "-f": that folder is the game's own,
// merged into and read from; the game folder's own "Data" link out is still not followed.
TEST_F(OutsideGameFiles, ADataFolderNamedWithDashFIsTheGamesOwn) {
    const fs::path packaged = root.path() / "packaged";
    ASSERT_TRUE(
        WriteGame(packaged.string(),
                  ResultGame({SetStringVariable(1, "kept"), ReadFileIntoString(1, "Data/notes.txt")}, "ran|\\s[1]")));
    WriteFileText(packaged / "Data" / "_NetDownloadData" / "Picture" / "new.png", "downloaded");
    fs::create_directories(game);
    fs::create_directory_symlink(outside / "victim", game / "Data");
    const std::string before = SnapshotFolderTree(outside);
    PlayerOptions options;
    options.tokens = {"-f", "../packaged/Data"};
    RunToTheEnd(game, options, 0);

    EXPECT_EQ(ReadResult(game), "ran|kept");
    EXPECT_EQ(ReadFileText(packaged / "Data" / "Picture" / "new.png"), "downloaded");
    EXPECT_FALSE(fs::exists(packaged / "Data" / "_NetDownloadData"));
    EXPECT_EQ(SnapshotFolderTree(outside), before);
}

// Pictures, a movie and the map's chip image named out of the game through ".." or a link are
// not shown: each gets its load report, and the screen the game saves shows none of them.
TEST_F(OutsideGameFiles, PicturesMoviesAndChipsOutsideAreNotShown) {
    ResultWorld world = OneMapWorld(20, 15);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 15; ++y) world.maps[0].first.map.layers[0][static_cast<size_t>(x)][y] = 1;
    world.tileset.imageFiles[0] = "MapChip/link.png";
    const char* const outsideNames[] = {"../../documents/secret.png", "Picture/link.png", "<<../documents/secret.png",
                                        "Picture/clip.ogv"};
    std::vector<EventCommand> commands = {PictureCommand(kShow, 1, {}, "inside.png")};
    for (int i = 0; i < 4; ++i)
        commands.push_back(PictureCommand(kShow, 2 + i, {{kX, 100 * (i + 1)}}, outsideNames[i]));
    Append(commands, {Wait(3), Code(kCodeSystemOperation, {kSaveScreen}, 0, {"screen.jpg"})});

    MovieDescription movie;
    movie.pixel = [](int, int, int) { return kSecretRed; };
    ASSERT_TRUE(WriteBytesToFile((outside / "clip.ogv").string(), TheoraMovieBytes(movie)));
    Run(
        ResultGame(commands, "shown", world),
        [&] {
            ASSERT_TRUE(WriteTwoColourPng((game / "Data" / "inside.png").string(), 64, 48, 0x00FF00, 0x00FF00));
            fs::create_directories(game / "Data" / "Picture");
            fs::create_directories(game / "Data" / "MapChip");
            fs::create_symlink(outside / "secret.png", game / "Data" / "Picture" / "link.png");
            fs::create_symlink(outside / "clip.ogv", game / "Data" / "Picture" / "clip.ogv");
            fs::create_symlink(outside / "secret.png", game / "Data" / "MapChip" / "link.png");
        },
        0);

    EXPECT_EQ(ReadResult(game), "shown");
    const int screen = LoadImageFile((game / "screen.jpg").string());
    ASSERT_NE(screen, -1);
    const auto red = [&](int x, int y) { return (GetImagePixel(screen, x, y) >> 16 & 0xFF) > 128; };
    const auto green = [&](int x, int y) { return (GetImagePixel(screen, x, y) >> 8 & 0xFF) > 128; };
    EXPECT_TRUE(green(32, 24)) << "the picture inside the game is shown";
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(red(100 * i + 32, 24)) << outsideNames[i - 1];
    EXPECT_FALSE(red(320, 400)) << "the map's chips";
    DeleteImage(screen);

    const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
    const std::string notFound = EnglishMessage(L"%s が見つかりません");
    for (const char* name : outsideNames) {
        const std::string path = (std::string(name).rfind("<<", 0) == 0 ? "" : "Data/") + std::string(name);
        EXPECT_EQ(CountOccurrences(errors, Format(notFound, path, "")), 1) << name << "\n" << errors;
    }
    EXPECT_NE(errors.find("MapChip/link.png"), std::string::npos) << errors;
}

// Sounds named out of the game are not played: each gets the sound's own report, and nothing is
// heard until the game plays its own sound.
TEST_F(OutsideGameFiles, SoundsOutsideAreNotPlayed) {
    const auto playSound = [](const std::string& file) {
        return MakeCommand({kCodeSound, (2 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {file});
    };
    constexpr int kQuietFrames = 60;
    std::vector<EventCommand> commands = {playSound("../../documents/voice.wav"), playSound("SE/link.wav"),
                                          Wait(kQuietFrames), playSound("SE/hum.wav"), Wait(10)};
    PlayerOptions options;
    options.environment = {{"ZANT_SOUND_CAPTURE", (root.path() / "capture.wav").string()}};
    ASSERT_TRUE(
        WriteBytesToFile((outside / "voice.wav").string(), WavBytes(SineTone(440, 48000, 4800, 0.5), 48000, 1)));
    GameDescription description = ResultGame(commands, "played");
    // The SE rows that sounds played by file name take: row 0 and the ten after it.
    const std::vector<DatabaseRowDesc> rows(11, DatabaseRowDesc{"", {std::string(), 100, 100}});
    const DatabaseFiles se = DescribeDatabase({DatabaseTypeDesc{"SE", {{"file", true}, {"volume"}, {"pitch"}}, rows}});
    description.databases[2].types[3] = se.types[0];
    description.databases[2].typeDefs[3] = se.typeDefs[0];
    Run(
        description,
        [&] {
            ASSERT_TRUE(WriteBytesToFile((game / "Data" / "SE" / "hum.wav").string(),
                                         WavBytes(SineTone(440, 48000, 48000, 0.5), 48000, 1)));
            fs::create_symlink(outside / "voice.wav", game / "Data" / "SE" / "link.wav");
        },
        0, options);

    EXPECT_EQ(ReadResult(game), "played");
    const std::string capture = ReadFileText(root.path() / "capture.wav");
    const size_t firstSound = capture.find_first_not_of('\0', 44);
    ASSERT_NE(firstSound, std::string::npos) << "the game's own sound is heard";
    EXPECT_GE((firstSound - 44) / (kSamplesPerFrame * 4), static_cast<size_t>(kQuietFrames));

    const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
    std::string notFound = EnglishMessage(L"ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」が見つかりません\n");
    notFound.pop_back();
    for (const char* name : {"Data/../../documents/voice.wav", "Data/SE/link.wav"}) {
        EXPECT_EQ(CountOccurrences(errors, Format(notFound, name, "")), 1) << name << "\n" << errors;
    }
}

// A data file that is a link out is not read: the start reports it as unreadable and stops.
TEST_F(OutsideGameFiles, ADataFileLinkedOutIsNotRead) {
    ASSERT_TRUE(WriteGame((outside / "other").string(), ResultGame({}, "the other game")));
    const PlayerRun run = Run(
        ResultGame({}, "ran"),
        [&] {
            fs::remove(game / "Data" / "BasicData" / "CommonEvent.dat");
            fs::create_symlink(outside / "other" / "Data" / "BasicData" / "CommonEvent.dat",
                               game / "Data" / "BasicData" / "CommonEvent.dat");
        },
        1);
    EXPECT_NE(run.standardError.find(EnglishMessage(kCommonEventsUnread)), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadResult(game), "");
}

// Files that the player hands to other libraries by path, a game's fonts and ".sf2" sound fonts,
// pass the same check: one linked out is neither registered nor offered to MIDI.
TEST_F(OutsideGameFiles, FontsAndSoundFontsLinkedOutAreNotUsed) {
    const fs::path installedFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    ASSERT_TRUE(fs::exists(installedFont)) << "the tests' font, IPA Gothic, is not installed";
    fs::create_directories(game);
    WriteFileText(outside / "music.sf2", "a sound font of the user's");
    fs::create_symlink(installedFont, game / "font.ttf");
    fs::create_symlink(outside / "music.sf2", game / "a.sf2");
    WriteFileText(game / "b.sf2", "the game's own");
    GameFolderScope scope(game);
    const std::vector<std::string> fonts = FindSoundFonts(game.string());
    const bool fontAdded = AddPrivateFontFile((game / "font.ttf").string());
    const bool linkExists = GameFileExists((game / "a.sf2").string());
    const int linkHandle = OpenGameFile((game / "a.sf2").string());
    RemovePrivateFontFiles();
    if (linkHandle != 0) CloseGameFile(linkHandle);

    EXPECT_FALSE(fontAdded);
    EXPECT_FALSE(linkExists);
    EXPECT_EQ(linkHandle, 0);
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts[0], (game / "b.sf2").string());
    for (const std::string& font : fonts) EXPECT_EQ(font.find("a.sf2"), std::string::npos) << font;
}

}  // namespace
