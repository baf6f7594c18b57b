/*
 * Checks the game file layer against a real temporary folder tree: path lookup, numbered handles,
 * whole-file reads with a size limit, and an archive reader that can answer before plain files do.
 * The fixture builds a small tree, and tests reach it by absolute paths made with root(), or by
 * relative ones after SetGameFolder. The game folder, the archive reader and the archive switch
 * are set through free functions and outlast a test object, so TearDown resets them. A reader has
 * no effect until archives are also enabled.
 */
#include "platform/file_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace {

// Folds failure into the returned text, so a table row can hold one expected string for both
// outcomes. No fixture file may therefore contain exactly "<failed>".
std::string ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(path, bytes)) return "<failed>";
    return std::string(bytes.begin(), bytes.end());
}

class FileLayerTest : public testing::Test {
protected:
    // The names mix upper and lower case so that lookups in another case have a real spelling to
    // find. "plain map" is 9 bytes long, which the size limit rows depend on.
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "Data" / "BasicData");
        std::filesystem::create_directories(folder.path() / "Data" / "Picture");
        WriteFileText(folder.path() / "Data" / "BasicData" / "Game.dat", "game");
        WriteFileText(folder.path() / "Data" / "Picture" / "Hero.PNG", "hero");
        WriteFileText(folder.path() / "Data" / "Map.mps", "plain map");
    }
    // Dropping the reader also drops lambdas that hold references to a finished test's locals,
    // before anything can call them again.
    void TearDown() override {
        SetArchiveReader(nullptr, nullptr);
        SetArchivesEnabled(false);
        SetGameFolder("");
    }
    // Ends in "/" so a test can append a path in any spelling, separators included, and still get
    // an absolute path.
    std::string root() const { return folder.path().string() + "/"; }

    // The framework builds a new fixture object for each test, so files written by one test are
    // not seen by the next.
    TempFolder folder;
};

TEST_F(FileLayerTest, GamePathsMatchWithoutRegardToCaseOrSeparator) {
    struct Case {
        std::string path;
        std::string content;
    };
    const Case cases[] = {
        {"Data/BasicData/Game.dat", "game"},
        {"data/basicdata/game.dat", "game"},
        {"DATA\\BASICDATA\\GAME.DAT", "game"},
        {"Data\\Picture/hero.png", "hero"},
        {"Data//Picture/Hero.PNG", "hero"},
        {"Data/Missing/Game.dat", "<failed>"},
        {"Data/BasicData/Nothing.dat", "<failed>"},
        {"Data/BasicData/Game.dat/x", "<failed>"},
        {"Data/BasicData", "<failed>"},  // a folder is not a game file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadAll(root() + c.path), c.content);
        // The existence check has to agree with the read: a row expecting "<failed>" also expects
        // the path to be reported as absent, including the folder row.
        EXPECT_EQ(GameFileExists(root() + c.path), c.content != "<failed>");
    }
}

TEST_F(FileLayerTest, ResolvesExistingPartsAndKeepsTheRestAsWritten) {
    // Each part found on disk takes the spelling it has there, and backslashes become "/".
    EXPECT_EQ(ResolveGamePath(root() + "data\\picture\\HERO.png"), root() + "Data/Picture/Hero.PNG");
    // A file about to be written lands in the folder that exists under another case.
    EXPECT_EQ(ResolveGamePath(root() + "data/save/New.sav"), root() + "Data/save/New.sav");
    // A trailing separator survives the lookup.
    EXPECT_EQ(ResolveGamePath(root() + "DATA/BasicData/"), root() + "Data/BasicData/");
    // With nothing to match, only the separators change.
    EXPECT_EQ(ResolveGamePath("no\\such\\file"), "no/such/file");
}

TEST_F(FileLayerTest, RelativePathsNameFilesInTheGameFolderWhateverTheCurrentFolder) {
    TempFolder current;
    // A decoy at the same relative path with other text: reading it would show that the current
    // folder was used instead of the game folder.
    WriteFileText(current.path() / "Data" / "Map.mps", "current folder's map");
    const std::filesystem::path saved = std::filesystem::current_path();
    // The current folder belongs to the whole process. The checks below are EXPECTs, which carry
    // on after a failure, so the line restoring it is still reached; an ASSERT could return early
    // and leave later tests in a deleted folder.
    std::filesystem::current_path(current.path());
    SetGameFolder(folder.path().string());  // without the trailing "/"
    EXPECT_EQ(ReadAll("data\\map.MPS"), "plain map");
    EXPECT_EQ(ReadAll(root() + "Data/Map.mps"), "plain map") << "absolute paths stay as they are";
    EXPECT_TRUE(GameFileExists("Data/Picture/hero.png"));
    EXPECT_EQ(ResolveGamePath("data/picture/HERO.png"), root() + "Data/Picture/Hero.PNG");
    // "Save" does not exist, so that part and the name after it stay as asked, behind the game
    // folder.
    EXPECT_EQ(ResolveGamePath("Data/Save/New.sav"), root() + "Data/Save/New.sav");
    EXPECT_EQ(GameFolderPath("Data\\x.txt"), root() + "Data/x.txt");
    // An empty path stays empty instead of turning into the game folder itself.
    EXPECT_EQ(GameFolderPath(""), "");
    // This gives a plain file descriptor, released with close(), so 0 counts as success here,
    // unlike the handles of OpenGameFile.
    const int fd = OpenRegularFile("Data/Map.mps");
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    SetGameFolder("");
    EXPECT_EQ(ReadAll("Data/Map.mps"), "current folder's map") << "no game folder: the current one";
    std::filesystem::current_path(saved);
}

// Each change on disk is followed at once by a lookup of the same path, so both a remembered miss
// and a remembered hit would show if they went stale.
TEST_F(FileLayerTest, LookupSeesFilesCreatedRenamedAndRemovedAfterwards) {
    const std::string asked = root() + "data/basicdata/later.txt";
    // Asking before the file exists gives the lookup a miss to remember.
    EXPECT_EQ(OpenGameFile(asked), 0);
    WriteFileText(folder.path() / "Data" / "BasicData" / "LATER.txt", "one");
    EXPECT_EQ(ReadAll(asked), "one");
    std::filesystem::rename(folder.path() / "Data" / "BasicData" / "LATER.txt",
                            folder.path() / "Data" / "BasicData" / "Other.txt");
    EXPECT_EQ(ReadAll(asked), "<failed>");
    // Spelled differently from the first "LATER.txt", so an answer kept from that earlier name
    // would not open it.
    WriteFileText(folder.path() / "Data" / "BasicData" / "Later.TXT", "two");
    EXPECT_EQ(ReadAll(asked), "two");
    std::filesystem::remove(folder.path() / "Data" / "BasicData" / "Later.TXT");
    EXPECT_FALSE(GameFileExists(asked));
}

TEST_F(FileLayerTest, RememberedMissInAnOldFolderEndsWhenAFileArrives) {
    // A folder untouched for a while: its listing is trusted for misses until it changes.
    const auto old = folder.path() / "Data" / "Old";
    std::filesystem::create_directories(old);
    // Set an hour back so the folder does not look freshly changed. Creating the save file below
    // moves this time forward again.
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string asked = root() + "data/old/save01.sav";
    EXPECT_FALSE(GameFileExists(asked));
    // Asked twice because the second answer may come from what the first one remembered.
    EXPECT_FALSE(GameFileExists(asked));
    WriteFileText(old / "SAVE01.sav", "saved");
    EXPECT_EQ(ReadAll(asked), "saved");
}

// Opening reports failure as 0, while reading, sizing and seeking report it as -1; 0 is thus never
// a usable handle.
TEST_F(FileLayerTest, FailedOpenGivesZeroAndBadHandlesAreRefused) {
    EXPECT_EQ(OpenGameFile(""), 0);
    EXPECT_EQ(OpenGameFile(root() + "nothing"), 0);
    EXPECT_EQ(OpenGameFile(root() + "Data"), 0);
    char buffer[4];
    EXPECT_EQ(ReadGameFile(0, buffer, 4), -1);
    EXPECT_EQ(ReadGameFile(12345, buffer, 4), -1);
    EXPECT_EQ(GetGameFileSize(0), -1);
    EXPECT_EQ(SeekGameFile(0, 0), -1);
    // Closing a handle that was never given out has to be harmless, as does the second close of a
    // real one below.
    CloseGameFile(0);
    CloseGameFile(12345);

    const int handle = OpenGameFile(root() + "Data/Map.mps");
    ASSERT_GT(handle, 0);
    CloseGameFile(handle);
    EXPECT_EQ(ReadGameFile(handle, buffer, 4), -1);  // closed handles are dead
    CloseGameFile(handle);
}

TEST_F(FileLayerTest, EmptyFileReadsWholeAsEmpty) {
    WriteFileText(folder.path() / "empty.txt", "");
    // Starts filled, so a read that succeeds without clearing the old content would be noticed.
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_TRUE(ReadWholeGameFile(root() + "EMPTY.TXT", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadWholeGameFile(root() + "missing.txt", bytes));
    EXPECT_TRUE(bytes.empty());
}

// Only regular files are read: whatever else stands at a path is missing at once (a FIFO without
// a writer, a device that never ends), and a file past the limit is refused before it is read.
TEST_F(FileLayerTest, OnlyRegularFilesWithinTheLimitAreRead) {
    ASSERT_EQ(mkfifo(folder.file("pipe.dat").c_str(), 0644), 0);
    // Links are judged by what they lead to: this one ends at a device and counts as missing,
    // while link.mps ends at a regular file and is read.
    std::filesystem::create_symlink("/dev/zero", folder.path() / "zero.dat");
    std::filesystem::create_symlink(folder.path() / "Data" / "Map.mps", folder.path() / "link.mps");
    struct Case {
        std::string path;
        int64_t limit;
        WholeFileRead result;
        std::string content;
    };
    const Case cases[] = {
        {"pipe.dat", 100, WholeFileRead::Missing, ""},
        {"zero.dat", 100, WholeFileRead::Missing, ""},
        {"Data", 100, WholeFileRead::Missing, ""},
        {"link.mps", 100, WholeFileRead::Read, "plain map"},
        {"Data/Map.mps", 9, WholeFileRead::Read, "plain map"},
        {"Data/Map.mps", 8, WholeFileRead::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.limit));
        // The leftover byte must be gone after every outcome, since the rows that are refused
        // expect empty content.
        std::vector<uint8_t> bytes{1};
        EXPECT_EQ(ReadWholeGameFileWithin(root() + c.path, bytes, c.limit), c.result);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
        // Size plays no part in existence: the 9-byte map under a limit of 8 is TooLarge but still
        // exists.
        EXPECT_EQ(GameFileExists(root() + c.path), c.result != WholeFileRead::Missing);
    }
}

TEST_F(FileLayerTest, ArchiveMemberPastTheLimitIsTooLarge) {
    SetArchiveReader(
        [](const std::string&, std::vector<uint8_t>& out) {
            // Ten bytes of value 7: a limit of 9 refuses them and a limit of 10 accepts them, so
            // the limit itself is still allowed.
            out.assign(10, 7);
            return 1;
        },
        [](const std::string&) { return true; });
    SetArchivesEnabled(true);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadWholeGameFileWithin(root() + "member.dat", bytes, 9), WholeFileRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadWholeGameFileWithin(root() + "member.dat", bytes, 10), WholeFileRead::Read);
    EXPECT_EQ(bytes.size(), 10u);
}

// Plain files and archive members behave the same behind a handle.
class HandleReads : public FileLayerTest, public testing::WithParamInterface<bool> {};

// Runs the same steps on a plain file and on an archive member; the parameter is true for the
// member.
TEST_P(HandleReads, ReadsStopAtTheEndAndSeeksStayInside) {
    const bool fromArchive = GetParam();
    // In the archive run the plain file has the same length but other text, so reading the wrong
    // source shows up in the content even though the size matches.
    WriteFileText(folder.path() / "ten.bin", fromArchive ? "plainplain" : "0123456789");
    SetArchiveReader(
        [](const std::string& path, std::vector<uint8_t>& out) {
            // Returning 0 says that the path is no member, which leaves it to the plain file.
            if (path.find("ten.bin") == std::string::npos) return 0;
            out.assign({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
            return 1;
        },
        nullptr);
    SetArchivesEnabled(fromArchive);

    const int handle = OpenGameFile(root() + "ten.bin");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(GetGameFileSize(handle), 10);
    char buffer[32] = {};
    EXPECT_EQ(ReadGameFile(handle, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Four of the ten bytes are consumed, so a request for 20 returns the remaining 6, and the
    // next one returns 0 for the end.
    EXPECT_EQ(ReadGameFile(handle, buffer, 20), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(ReadGameFile(handle, buffer, 20), 0);
    EXPECT_EQ(ReadGameFile(handle, buffer, -1), -1);
    EXPECT_EQ(ReadGameFile(handle, nullptr, 4), -1);
    // Valid positions run from 0 to the size: 11 and -1 are refused, while 10 is accepted and
    // leaves nothing to read.
    EXPECT_EQ(SeekGameFile(handle, 11), -1);
    EXPECT_EQ(SeekGameFile(handle, -1), -1);
    EXPECT_EQ(SeekGameFile(handle, 10), 0);
    EXPECT_EQ(ReadGameFile(handle, buffer, 1), 0);
    EXPECT_EQ(SeekGameFile(handle, 8), 0);
    // From position 8 only two bytes remain, so asking for 8 gives 2.
    EXPECT_EQ(ReadGameFile(handle, buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    CloseGameFile(handle);
}

INSTANTIATE_TEST_SUITE_P(PlainAndMember, HandleReads, testing::Bool());

TEST_F(FileLayerTest, ArchiveIsAskedFirst) {
    // Records the paths the reader was given, to show when it is consulted and in what spelling.
    std::vector<std::string> asked;
    SetArchiveReader(
        [&asked](const std::string& path, std::vector<uint8_t>& out) {
            asked.push_back(path);
            if (path.ends_with("Data/Map.mps")) {
                out.assign({'a', 'r', 'c'});
                return 1;
            }
            // Three answers are possible: 1 with the bytes, 0 for no member, and -1 for a member
            // that cannot be read.
            if (path.ends_with("Broken.mps")) return -1;
            return 0;
        },
        [](const std::string& path) { return path.ends_with("Data/Map.mps") || path.ends_with("Only.mps"); });

    // Switched off: plain files only.
    EXPECT_EQ(ReadAll(root() + "Data/Map.mps"), "plain map");
    EXPECT_TRUE(asked.empty());

    SetArchivesEnabled(true);
    EXPECT_EQ(ReadAll(root() + "Data\\Map.mps"), "arc");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), root() + "Data/Map.mps");                // the reader sees "/" only
    EXPECT_EQ(ReadAll(root() + "Data/BasicData/Game.dat"), "game");  // not a member: plain file
    // A member that exists but cannot be read is not replaced by a plain file.
    WriteFileText(folder.path() / "Data" / "Broken.mps", "plain");
    EXPECT_EQ(OpenGameFile(root() + "Data/Broken.mps"), 0);

    // No plain file has this name, so the answer comes from the second callback alone and turns
    // false once archives are off.
    EXPECT_TRUE(GameFileExists(root() + "Data/Only.mps"));
    EXPECT_FALSE(GameFileExists(root() + "Data/None.mps"));
    SetArchivesEnabled(false);
    EXPECT_FALSE(GameFileExists(root() + "Data/Only.mps"));
}

TEST_F(FileLayerTest, ThrowingArchiveReaderIsAFailureNotACrash) {
    SetArchiveReader([](const std::string&, std::vector<uint8_t>&) -> int { throw std::runtime_error("bad"); },
                     [](const std::string&) -> bool { throw std::runtime_error("bad"); });
    SetArchivesEnabled(true);
    // A throwing read counts as an unreadable member, so the open fails although a plain Map.mps
    // exists.
    EXPECT_EQ(OpenGameFile(root() + "Data/Map.mps"), 0);
    EXPECT_TRUE(GameFileExists(root() + "Data/Map.mps"));  // the plain file still answers
}

TEST_F(FileLayerTest, HandlesAreDistinctAndIndependent) {
    const int first = OpenGameFile(root() + "Data/Map.mps");
    // The same file under another spelling still gets its own handle and read position: the second
    // read starts at "pla" after the first has taken five bytes.
    const int second = OpenGameFile(root() + "data/map.mps");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    char a[5] = {}, b[3] = {};
    EXPECT_EQ(ReadGameFile(first, a, 5), 5);
    EXPECT_EQ(ReadGameFile(second, b, 3), 3);
    EXPECT_EQ(std::string(a, 5), "plain");
    EXPECT_EQ(std::string(b, 3), "pla");
    CloseGameFile(first);
    CloseGameFile(second);
}

TEST_F(FileLayerTest, TwoThreadsReadThroughTheLayerAtOnce) {
    // The download worker and the main thread share the handle table and the lookup cache.
    auto work = [this](std::string path, std::string expected, bool* ok) {
        *ok = true;
        // Each thread writes only its own flag, and the flags are checked after both joins, so the
        // test adds no data race of its own.
        for (int i = 0; i < 300; ++i)
            if (ReadAll(root() + path) != expected || !GameFileExists(root() + path)) *ok = false;
    };
    bool firstOk = false, secondOk = false;
    std::thread first(work, "DATA/picture/HERO.png", "hero", &firstOk);
    std::thread second(work, "data\\BASICDATA\\game.DAT", "game", &secondOk);
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

}  // namespace
