// Archive probe codes, the key file, the key choice by probe code and the preload budget.
#include "data/archive_probe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/process_settings.h"
#include "data/archive_key.h"
#include "data/archive_reader.h"
#include "tools/gamedata/archive_writer.h"
#include "tests/support/game_folder_scope.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds a bare 64-byte header with no tables or data behind it, which is enough for a probe. The
// variant sits in the upper 16 bits of the flags.
std::vector<uint8_t> Header(uint16_t version, uint32_t variant) {
    std::vector<uint8_t> bytes(64, 0);
    ArchiveHeader h;
    h.version = version;
    h.flags = variant << 16;
    EncodeArchiveHeader(h, bytes.data());
    return bytes;
}

TEST(ArchiveProbe, CodesByHeader) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    };
    // The signature is checked before the version, so "D" alone is no archive (-2), while "DX"
    // passes and its missing version counts as 0, an old one (9). For version 8 the variant
    // decides: 0, 300 and 314 map to 10, 11 and 12, 1000 stays itself and 5 is rejected with -3.
    const std::vector<Case> cases = {
        {"v0.zant", Header(8, 0), 10},
        {"v300.zant", Header(8, 300), 11},
        {"v314.zant", Header(8, 314), 12},
        {"v1000.zant", Header(8, 1000), 1000},
        {"v5.zant", Header(8, 5), -3},
        {"old.zant", Header(7, 0), 9},
        {"text.zant", {'h', 'e', 'l', 'l', 'o'}, -2},
        {"short.zant", {'D', 'X'}, 9},  // missing bytes count as zeros: version 0
        {"one.zant", {'D'}, -2},
        {"empty.zant", {}, -2},
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder.file(c.name), c.bytes);
        EXPECT_EQ(ProbeArchiveFile(folder.file(c.name)), c.code) << c.name;
    }
    // Without the file, the probe looks for a folder of the same name without the extension: -1
    // when that is missing too, 0 once it exists. The lookup ignores case, and an archive file
    // wins over the folder.
    EXPECT_EQ(ProbeArchiveFile(folder.file("Data.zant")), -1);
    std::filesystem::create_directory(folder.file("Data"));
    EXPECT_EQ(ProbeArchiveFile(folder.file("Data.zant")), 0);
    EXPECT_EQ(ProbeArchiveFile(folder.file("DATA.ZANT")), 0);
    WriteFileBytes(folder.file("Data.zant"), Header(8, 0));
    EXPECT_EQ(ProbeArchiveFile(folder.file("data.zant")), 10);
    for (int code : {10, 11, 12, 1000}) {
        // Closes the circle with the writer: the variant chosen for a code must probe as that same
        // code in a complete archive.
        WriteFileBytes(folder.file("w.zant"), BuildArchive({}, {.variant = ArchiveVariantForProbeCode(code)}));
        EXPECT_EQ(ProbeArchiveFile(folder.file("w.zant")), code);
    }
}

// A data folder that is a link counts only when it leads to a folder within the game folder.
TEST(ArchiveProbe, ADataFolderLinkedOutIsNoDataFolder) {
    TempFolder game, outside;
    std::filesystem::create_directory(outside.file("Data"));
    std::filesystem::create_directory(game.file("Inside"));
    std::filesystem::create_directory_symlink(outside.file("Data"), game.file("Data"));
    // The relative target is resolved from the folder that holds the link, so it stays within the
    // game folder, unlike the link above.
    std::filesystem::create_directory_symlink("Inside", game.file("Near"));
    // Sets the game folder that link targets are measured against, so it must precede the probes.
    GameFolderScope scope(game.path());
    EXPECT_EQ(ProbeArchiveFile(game.file("Data.zant")), kProbeNeitherExists);
    EXPECT_EQ(ProbeArchiveFile(game.file("Near.zant")), kProbeFolderOnly);
}

TEST(ArchiveKeyFile, BytesWorkedOutByHand) {
    // Seed 1: the runtime generator's first draws 41, 18467, 6334, 26500, 19169, 15724, 11478,
    // 29358 give the XOR values 0 4 1 6 4 3 2 7 from byte 4 on. Count 2: stride 3, characters
    // at 8 and 11; the filler is 0x41 + i * 7 mod 26.
    const std::vector<uint8_t> expected = {0x5A, 0x48, 0x01, 0x56, 0x02, 0x05, 0x5B, 0x5E, 0x45, 0x4F, 0x51, 0x45};
    // Undoing the XOR by hand: byte 4 is 02 ^ 0 = 2, the count, and byte 5 is 05 ^ 4 = 1, the
    // extension number. Byte 8 is 45 ^ 4 = 41, the letter A, and byte 11 is 45 ^ 7 = 42, the
    // letter B.
    EXPECT_EQ(BuildArchiveKeyFile("AB", 1, 1), expected);
    std::string key;
    int extension = -1, count = -1;
    ASSERT_TRUE(ParseArchiveKeyFile(expected, kArchiveKeyFile, key, extension, count));
    EXPECT_EQ(key, "AB");
    EXPECT_EQ(extension, 1);
    // The second character is the very last byte, so a file one byte shorter must be refused
    // rather than give a shortened key.
    std::vector<uint8_t> cut(expected.begin(), expected.end() - 1);
    EXPECT_FALSE(ParseArchiveKeyFile(cut, kArchiveKeyFile, key, extension, count)) << "last character missing";
    EXPECT_FALSE(ParseArchiveKeyFile({}, kArchiveKeyFile, key, extension, count));
}

// Points the global executable folder and data folder name at a temporary game folder. Both end
// with a slash.
class KeyFileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        g_ExeFolder = folder.path().string() + "/";
        g_DataFolderName = "Data/";
        std::filesystem::create_directory(folder.file("Data"));
    }
    TempFolder folder;
};

TEST_F(KeyFileSearch, FirstNonArchiveCandidateIsTheKeyFile) {
    std::string extension = ".zant";
    EXPECT_EQ(FindAndReadKeyFile(-1, extension), "");
    // A candidate that is a real archive does not end the search, so Game.data is reached next and
    // is taken before List.zant.
    WriteFileBytes(folder.file("Game.zant"), BuildArchive({}, {}));  // an archive: skipped
    WriteFileBytes(folder.file("Game.data"), BuildArchiveKeyFile("the game key", 2, 77));
    WriteFileBytes(folder.file("List.zant"), BuildArchiveKeyFile("later candidate", 0, 5));
    EXPECT_EQ(FindAndReadKeyFile(-1, extension), "the game key");
    // The extension number in the key file, here 2, replaces the caller's archive extension.
    EXPECT_EQ(extension, ".pak");

    std::vector<uint8_t> bad = BuildArchiveKeyFile("the game key", 3, 77);
    // One flipped bit in the check byte spoils the file. The search then ends with no key instead
    // of moving on to the valid List.zant, and the caller's extension stays as it was.
    bad[kArchiveKeyFile.checkAt] ^= 0x01;
    WriteFileBytes(folder.file("Game.data"), bad);
    extension = ".zant";
    EXPECT_EQ(FindAndReadKeyFile(-1, extension), "");
    EXPECT_EQ(extension, ".zant");
}

TEST_F(KeyFileSearch, DataFolderKeyFileWithCountZeroFallsBackToTheOldForm) {
    std::string extension = ".zant";
    WriteFileBytes(folder.file("Data/Game.zant"), BuildArchiveKeyFile("", 4, 9));
    // A key file with a count of 0 holds no key, and the old form does not exist yet, so the
    // result is empty.
    EXPECT_EQ(FindAndReadKeyFile(0, extension), "");
    WriteFileBytes(folder.file("Data/GameFile.data"), BuildArchiveKeyFile("old form key", 0, 200, kOldArchiveKeyFile));
    EXPECT_EQ(FindAndReadKeyFile(0, extension), "old form key");
    EXPECT_EQ(ReadOldKeyFile(), "old form key");
    // With code -1 the data folder is not searched, so the key found a moment ago does not turn
    // up.
    EXPECT_EQ(FindAndReadKeyFile(-1, extension), "");
    std::vector<uint8_t> bad = BuildArchiveKeyFile("old form key", 0, 200, kOldArchiveKeyFile);
    bad[kOldArchiveKeyFile.checkAt] ^= 0x10;
    WriteFileBytes(folder.file("Data/GameFile.data"), bad);
    EXPECT_EQ(ReadOldKeyFile(), "");
}

// A key file counts for code 10 alone, with a built-in text of 30 characters when it is empty.
// Codes 11 and 12 use their own texts whatever the key file says, and the other codes tried return
// the default.
TEST(ArchiveKeyChoice, ByProbeCode) {
    EXPECT_EQ(ArchiveKeyForProbeCode(10, "from key file", "default"), "from key file");
    const std::string builtIn30 = ArchiveKeyForProbeCode(10, "", "default");
    const std::string builtIn40 = ArchiveKeyForProbeCode(11, "from key file", "default");
    const std::string generated = ArchiveKeyForProbeCode(12, "from key file", "default");
    EXPECT_EQ(builtIn30.size(), 30u);
    EXPECT_EQ(builtIn40.size(), 40u);
    EXPECT_EQ(generated.size(), 45u);
    // The key is handed on as a C string in the next test, where a zero inside it would cut it
    // short.
    EXPECT_EQ(generated.find('\0'), std::string::npos);
    EXPECT_EQ(ArchiveKeyForProbeCode(12, "", ""), generated);  // the same every time
    for (int code : {0, 13, 1000, -5}) EXPECT_EQ(ArchiveKeyForProbeCode(code, "kf", "default"), "default") << code;
}

// Runs the whole chain for each variant: write an archive with the key for its code, probe it,
// choose the key from the probed code and read a member back.
TEST(ArchiveKeyChoice, ArchivesOfEachVariantOpenWithTheChosenKey) {
    TempFolder folder;
    for (int code : {10, 11, 12}) {
        ArchiveWriteOptions options;
        options.variant = ArchiveVariantForProbeCode(code);
        options.keyText = ArchiveKeyForProbeCode(code, "", "default");
        WriteFileBytes(folder.file("Data.zant"), BuildArchive({{"BasicData/Game.dat", {'o', 'k'}}}, options));
        const int probed = ProbeArchiveFile(folder.file("Data.zant"));
        ASSERT_EQ(probed, code);
        // Each round rewrites the same Data.zant, so the archive opened in the previous round must
        // be closed before the new one is read under another key.
        CloseAllArchives();
        SetArchiveKeyText(ArchiveKeyForProbeCode(probed, "", "default").c_str());
        std::vector<uint8_t> out;
        // The path names a file in a Data folder that does not exist on disk; the member comes
        // from Data.zant beside it.
        EXPECT_EQ(ReadArchiveMemberWhole(folder.file("Data/BasicData/Game.dat"), out), 1) << code;
        EXPECT_EQ(out, (std::vector<uint8_t>{'o', 'k'}));
    }
    // Open archives and the key text outlive a single test, so both are reset here.
    CloseAllArchives();
    SetArchiveKeyText(nullptr);
}

TEST(ArchivePreload, BudgetRule) {
    const int64_t gib = 1073741824;
    // The budget is 60 percent of the given memory, rounded down: 1073741824 * 0.6 = 644245094.4.
    // It is capped at 3145728000 bytes, 3000 MiB, which 64 GiB far exceeds.
    EXPECT_EQ(ArchivePreloadBudget(gib), 644245094);
    EXPECT_FALSE(ShouldPreloadArchive(ArchivePreloadBudget(gib), 700000000));
    EXPECT_EQ(ArchivePreloadBudget(64 * gib), 3145728000);
    EXPECT_EQ(ArchivePreloadBudget(0), 0);
    struct Case {
        int64_t budget, size;
        bool kept;
    };
    // An archive is kept when its size is above 0, below the budget and below 128 MiB. Both upper
    // limits are exclusive: 999 of 1000 passes and 1000 does not, and 134217727 passes while
    // 134217728 does not.
    for (const Case& c : std::vector<Case>{
             {1000, 999, true}, {1000, 1000, false}, {1000, 0, false}, {gib, 134217727, true}, {gib, 134217728, false}})
        EXPECT_EQ(ShouldPreloadArchive(c.budget, c.size), c.kept) << c.budget << " " << c.size;
}

}  // namespace
