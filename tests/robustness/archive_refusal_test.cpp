// Start-ups that archives refuse, through the real player: each shows its message, ends
// cleanly and writes nothing, neither into the game folder nor beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "i18n/message_dictionary.h"
#include "data/archive_key.h"
#include "data/archive_probe.h"
#include "tools/gamedata/archive_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The tests look each text up with EnglishMessage and let Format put the archive's name at %s, so
// what they expect on standard error is the English wording.
const wchar_t* const kUnreadable = L"以下のゲームデータの読み込みに失敗しました。起動を中止します。\r\n\r\n %s";
const wchar_t* const kMixed =
    L"以下の2つの暗号化データの種類が異なります。\r\n暗号化のバージョンが統一されていなければデータを読み込むことはできません。\r\n起動を中断します。\r\n\r\n %s\r\n\r\n %s";
const wchar_t* const kUnknown =
    L"以下の暗号化データは、現在の Game.exe では\r\n動作させられない未知のバージョンのため読み込めません。\r\n起動を中断します。\r\n\r\n %s";
const wchar_t* const kTooOld =
    L"以下の暗号化データは、古すぎるフォーマットのため\r\n読み込むことができませんでした。\r\n起動を中断します。\r\n\r\n %s";
const wchar_t* const kNotGameData =
    L"以下のゲームデータが古すぎるバージョンで読み込めないか、\r\nゲームデータと認識できませんでした。起動を中止します。\r\n\r\n %s";

// The variant and the key come from the same probe code, so the archive is one the player can
// open. Cases that need a mismatch change one of them afterwards.
ArchiveWriteOptions Variant(int probeCode) {
    ArchiveWriteOptions options;
    options.variant = ArchiveVariantForProbeCode(probeCode);
    options.keyText = ArchiveKeyForProbeCode(probeCode, "", "");
    return options;
}

// A small archive of the given header version and variant code.
void WriteArchive(const fs::path& path, uint16_t version, uint32_t variant) {
    // The lone entry holds three bytes and no real game data; it serves cases decided by the
    // archive's header. A failed ASSERT leaves only this helper, which is why the test looks for
    // fatal failures after prepare.
    ArchiveWriteOptions options;
    options.version = version;
    options.variant = variant;
    ASSERT_TRUE(WriteArchiveFile(path.string(), {{"Game.dat", {1, 2, 3}}}, options));
}

// One refused start: prepare builds the folder, the player runs on it, and messages gives the
// texts to look for. messages takes the folder as an argument because the temporary path is not
// known when the table is built.
struct RefusalCase {
    const char* name;
    // Lays out the game's data in the game folder.
    std::function<void(const fs::path& game)> prepare;
    // The messages expected on standard error, given the game folder (with a trailing "/").
    std::function<std::vector<std::string>(const std::string& game)> messages;
    int exitCode;        // a refused start ends with 1, as does a start that a missing file ends
    bool writesGameIni;  // a start that gets past the settings file writes it (inside the game)
};

void WriteGameFolders(const fs::path& game) { ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "never"))); }

// The way an archive is named differs between rows: Data.zant beside the data folder is expected
// with its full path, archives inside the folder mostly by bare file name, and the one that is no
// archive at all as "Data/Zz.zant".
const RefusalCase kCases[] = {
    {"UnreadableWholeArchive", [](const fs::path& game) { WriteArchive(game / "Data.zant", kArchiveVersion, 77); },
     [](const std::string& game) {
         return std::vector<std::string>{Format(EnglishMessage(kUnreadable), game + "Data.zant")};
     },
     1, false},
    {"MixedVariantsInTheDataFolder",
     [](const fs::path& game) {
         // A complete game is packed first, so that the replaced MapData.zant is the only archive
         // that does not match.
         WriteGameFolders(game);
         ASSERT_TRUE(PackGameData(game.string(), GameDataPacking::EachSubfolder, Variant(kProbeVariant0)));
         // MapData sorts after BasicData and is packed again with another variant.
         ASSERT_TRUE(WriteArchiveFile((game / "Data/MapData.zant").string(), {{"x", {1}}}, Variant(kProbeVariant300)));
     },
     [](const std::string&) {
         // The order counts: the archive met first fills the first %s, the one that disagrees with
         // it the second.
         return std::vector<std::string>{Format(EnglishMessage(kMixed), "BasicData.zant", "MapData.zant")};
     },
     1, false},
    {"UnknownVariantInTheDataFolder",
     [](const fs::path& game) {
         fs::create_directories(game / "Data");
         // Variant 0 is one the player knows, so the message must name Picture.zant with its 301
         // and not this archive.
         WriteArchive(game / "Data/BasicData.zant", kArchiveVersion, 0);
         WriteArchive(game / "Data/Picture.zant", kArchiveVersion, 301);
     },
     [](const std::string&) { return std::vector<std::string>{Format(EnglishMessage(kUnknown), "Picture.zant")}; }, 1,
     false},
    {"TooOldVersionInTheDataFolder",
     [](const fs::path& game) {
         fs::create_directories(game / "Data");
         // The variant is the accepted 0, so the header version 7 alone brings the refusal.
         WriteArchive(game / "Data/BasicData.zant", 7, 0);
     },
     [](const std::string&) { return std::vector<std::string>{Format(EnglishMessage(kTooOld), "BasicData.zant")}; }, 1,
     false},
    {"WholeArchiveIsNotAnArchive", [](const fs::path& game) { WriteFileText(game / "Data.zant", "PK\3\4 not ours"); },
     [](const std::string& game) {
         return std::vector<std::string>{Format(EnglishMessage(kNotGameData), game + "Data.zant")};
     },
     1, false},
    {"LastArchiveOfTheDataFolderIsNotAnArchive",
     [](const fs::path& game) {
         fs::create_directories(game / "Data");
         // A valid archive sorts before the bad one, so the start is refused only if the check
         // goes on past the first file.
         WriteArchive(game / "Data/BasicData.zant", kArchiveVersion, 0);
         WriteFileText(game / "Data/Zz.zant", "just text");
     },
     [](const std::string&) { return std::vector<std::string>{Format(EnglishMessage(kNotGameData), "Data/Zz.zant")}; },
     1, false},
    {"WholeArchiveOfAnotherKey",
     [](const fs::path& game) {
         WriteGameFolders(game);
         ArchiveWriteOptions options = Variant(kProbeVariant0);
         // The variant stays a known one and only the key is wrong, so the header gives no cause
         // for refusal and the failure shows when the contents are looked for. The message
         // expected is therefore about missing game data and not about the archive.
         options.keyText = "the key of another game";
         ASSERT_TRUE(PackGameData(game.string(), GameDataPacking::WholeFolder, options));
     },
     // Nothing can be read: the folder holds no game data that the player could start.
     [](const std::string&) {
         return std::vector<std::string>{
             "holds no game data: \"Data/\" holds no \"BasicData/Game.dat\" that can be read"};
     },
     1, false},
};

class ArchiveRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ArchiveRefusal, ShowsItsMessageAndWritesNothing) {
    const RefusalCase& c = GetParam();
    TempFolder parent;
    // The game sits one level below the temporary folder, so that a file written beside it shows
    // up in the parent's listing.
    const fs::path game = parent.path() / "game";
    fs::create_directories(game);
    c.prepare(game);
    // An ASSERT that fails inside prepare returns only from its own helper; without this check the
    // player would run on a half-built folder.
    if (testing::Test::HasFatalFailure()) return;
    // Listed after prepare, so that only what the player itself changes counts as a difference.
    const std::string gameBefore = ListFolderTree(game);
    const std::string parentBefore = ListFolderTree(parent.path());

    PlayerRun run = RunToTheEnd(game, PlayerOptions(), c.exitCode);
    // The trailing "/" lets the cases append a file name directly. Each message is searched for
    // within standard error, so other output around it does no harm.
    for (const std::string& message : c.messages(game.string() + "/")) {
        EXPECT_NE(run.standardError.find(message), std::string::npos)
            << "expected: " << message << "\ngot: " << run.standardError;
    }
    if (c.writesGameIni) {
        fs::remove(game / "Game.ini");
        EXPECT_EQ(ListFolderTree(parent.path()), parentBefore);
    } else {
        EXPECT_EQ(ListFolderTree(game), gameBefore);
        EXPECT_EQ(ListFolderTree(parent.path()), parentBefore);
    }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Startup, ArchiveRefusal, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
