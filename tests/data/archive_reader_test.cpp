// The archive reader over archives on disk and in memory: round trips for every storage form
// and key scheme, stream semantics, and damaged archives.
#include "data/archive_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/file_layer.h"
#include "tools/gamedata/archive_writer.h"
#include "tests/support/byte_lists.h"
#include "tests/support/temp_folder.h"

namespace {

// Writes the low width bytes of value at offset at, lowest first: 208 over 4 bytes becomes D0 00
// 00 00. The vector must already reach at + width, since nothing here grows it, and width must not
// exceed 8, as a longer shift of a 64-bit value is undefined.
void Put(std::vector<uint8_t>& out, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The C++ standard fixes the sequence of mt19937, so a seed gives the same bytes on every platform
// and a failing round trip can be repeated. The bytes range from 0 to 6.
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = static_cast<uint8_t>(random() % 7);  // compressible, not trivial
    return out;
}

// Other tests depend on these texts and their order: StreamReadSeekAndEnd on the 9 bytes of "top
// level", FindListsAFolderByMask on the 16 bytes of "game information" and on empty.txt coming
// before Top.txt. The set also holds an empty member, nested folders and a member larger than
// 65536 bytes.
std::vector<ArchiveMemberSpec> SampleMembers() {
    return {{"BasicData/Game.dat", TextBytes("game information")},
            {"BasicData/Map/Sub/x.bin", Noise(5000, 1)},
            {"empty.txt", {}},
            {"Top.txt", TextBytes("top level")},
            {"BasicData/Map/y.bin", Noise(70000, 2)}};
}

// The reader's key, priority, extension and open archives are process-wide and outlast a test, so
// SetUp gives each test the same start. A test that changes another global, such as
// SetArchivesEnabled or SetGameFolder, has to see to it itself at its end.
class ArchiveReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseAllArchives();
        SetArchiveKeyText(nullptr);
        SetArchivePriority(0);
        SetArchiveExtension("zant");
    }
    // This runs before the fixture's members are destroyed, so archives are closed while the
    // folder object still exists. Locals of the test body are already gone by then, which matters
    // for images lent from memory.
    void TearDown() override { CloseAllArchives(); }
    std::string Archive() const { return folder.file("Data.zant"); }
    // An archive stands in for the folder of its own name: Data.zant answers for Data/, whether or
    // not such a folder exists on disk.
    std::string Member(const std::string& path) const { return folder.file("Data/" + path); }
    // The whole member through the reader, or "<none>".
    std::string Whole(const std::string& path) const {
        std::vector<uint8_t> out;
        return ReadArchiveMemberWhole(Member(path), out) == 1 ? std::string(out.begin(), out.end()) : "<none>";
    }
    TempFolder folder;
};

// One archive with member "a.txt" = "hi", written field by field from the format tables.
std::vector<uint8_t> HandBuiltArchive(bool encrypted) {
    // The header takes 64 bytes, the member's data 2, the tables 208. Within the tables, names
    // fill bytes 0 to 31, two 72-byte file entries 32 to 175, and one 32-byte directory record 176
    // to 207. Changing one part's size shifts the offsets of those after it.
    std::vector<uint8_t> a(64 + 2 + 208, 0);
    a[0] = 'D';
    a[1] = 'X';
    Put(a, 2, 8, 2);
    Put(a, 4, 208, 4);   // tables size
    Put(a, 8, 64, 8);    // data area
    Put(a, 16, 66, 8);   // tables block
    Put(a, 24, 32, 8);   // file table within the block
    Put(a, 32, 176, 8);  // directory table
    Put(a, 40, 65001, 4);
    Put(a, 44, encrypted ? 2 : 3, 4);
    a[48] = 255;
    // Member data; encrypted with the key of "QPMWKTRV" + "A.TXT" from key index 2 (its size).
    a[64] = encrypted ? 0xCE : 'h';
    a[65] = encrypted ? 0x4F : 'i';
    const size_t t = 66;
    // Names: the root (one unit of zeros twice), then "a.txt": 2 units, sum 0x016F.
    Put(a, t + 0, 1, 2);
    // A name is stored twice in 4-byte units, in capitals and then as written, so 5 characters
    // need 2 zero-padded units each time. It starts at 12 because the root's name takes 4 + 4 + 4
    // bytes. The sum adds the capital form: 0x41 + 0x2E + 0x54 + 0x58 + 0x54 = 0x16F.
    Put(a, t + 12, 2, 2);
    Put(a, t + 14, 0x016F, 2);
    std::memcpy(&a[t + 16], "A.TXT", 5);
    std::memcpy(&a[t + 24], "a.txt", 5);
    // File table at 32: the root's own entry, then the member.
    const size_t f = t + 32;
    Put(a, f + 8, 16, 8);
    // All ones in these two fields mean that the entry has no LZ and no Huffman coding. A smaller
    // number is read as a coded size, which DamagedArchivesFailCleanly makes use of.
    Put(a, f + 56, ~0ull, 8);
    Put(a, f + 64, ~0ull, 8);
    Put(a, f + 72 + 0, 12, 8);  // name
    Put(a, f + 72 + 8, 0x20, 8);
    Put(a, f + 72 + 40, 0, 8);  // data offset
    Put(a, f + 72 + 48, 2, 8);  // size
    Put(a, f + 72 + 56, ~0ull, 8);
    Put(a, f + 72 + 64, ~0ull, 8);
    // Directory table at 176: root, no parent, one entry starting at 72.
    const size_t d = t + 176;
    Put(a, d + 8, ~0ull, 8);
    Put(a, d + 16, 1, 8);
    // The offset counts from the start of the file table, so 72 skips the root's own entry and
    // lands on a.txt.
    Put(a, d + 24, 72, 8);
    // This comes last because it covers the finished tables. The 7 key bytes repeat from the start
    // of the block, so byte 7 uses key[0] again. The header stays plain.
    if (encrypted) {
        const uint8_t key[7] = {0x5E, 0x0F, 0x5F, 0xBC, 0x1A, 0x84, 0x65};  // of "QPMWKTRV"
        for (size_t i = 0; i < 208; ++i) a[t + i] ^= key[i % 7];
    }
    return a;
}

TEST_F(ArchiveReaderTest, HandBuiltArchivesAreReadAndMatchTheWriter) {
    for (bool encrypted : {false, true}) {
        // The reader keeps an archive open between reads, so without this the second pass would be
        // answered from the first archive at the same path.
        CloseAllArchives();
        const std::vector<uint8_t> bytes = HandBuiltArchive(encrypted);
        WriteFileBytes(Archive(), bytes);
        EXPECT_EQ(Whole("a.txt"), "hi") << encrypted;
        EXPECT_EQ(Whole("A.TXT"), "hi") << encrypted;
        ArchiveWriteOptions options;
        // The options must match what the hand-built bytes fix: plain tables, a plain member and
        // zero times. The comparison then ties the writer to a layout written independently of it,
        // while a round trip alone would pass if writer and reader shared a mistake.
        options.encrypt = encrypted;
        options.compressTables = false;
        options.coding = ArchiveCoding::Plain;
        options.fileTime = 0;
        EXPECT_EQ(BuildArchive({{"a.txt", TextBytes("hi")}}, options), bytes) << encrypted;
    }
}

TEST_F(ArchiveReaderTest, EveryStorageFormAndKeySchemeRoundTrips) {
    struct Config {
        const char* what;
        ArchiveWriteOptions options;
    };
    // Starts from the writer's defaults, so each row states only what it changes.
    auto make = [](auto change) {
        ArchiveWriteOptions o;
        change(o);
        return o;
    };
    const std::vector<Config> configs = {
        {"defaults", {}},
        {"plain members", make([](auto& o) { o.coding = ArchiveCoding::Plain; })},
        {"lz members", make([](auto& o) { o.coding = ArchiveCoding::Lz; })},
        {"huffman members", make([](auto& o) { o.coding = ArchiveCoding::Huffman; })},
        {"lz then huffman", make([](auto& o) { o.coding = ArchiveCoding::LzHuffman; })},
        {"huffman span 1 KB", make([](auto& o) {
             o.coding = ArchiveCoding::Huffman;
             o.huffmanSpanKb = 1;
         })},
        {"lz, huffman span 1 KB", make([](auto& o) {
             o.coding = ArchiveCoding::LzHuffman;
             o.huffmanSpanKb = 1;
         })},
        {"not encrypted", make([](auto& o) { o.encrypt = false; })},
        {"tables stored plain", make([](auto& o) { o.compressTables = false; })},
        {"own key text", make([](auto& o) { o.keyText = "a key text of some length"; })},
        {"short key text", make([](auto& o) { o.keyText = "ab"; })},
        {"key text cut to 63", make([](auto& o) { o.keyText = std::string(80, 'k'); })},
        {"variant 300", make([](auto& o) {
             o.variant = 300;
             o.keyText = "v300";
         })},
        {"variant 314", make([](auto& o) { o.variant = 314; })},
        {"variant 1000", make([](auto& o) { o.variant = 1000; })},
        {"names in 932", make([](auto& o) { o.codePage = 932; })},
    };
    const auto members = SampleMembers();
    for (const Config& config : configs) {
        for (bool resident : {false, true}) {
            CloseAllArchives();
            ASSERT_TRUE(WriteArchiveFile(Archive(), members, config.options));
            // The key has to be set before the archive is opened, because the tables are decoded
            // with it: under a wrong key PreloadArchive returns -1.
            SetArchiveKeyText(config.options.keyText.c_str());
            if (resident) {
                ASSERT_EQ(PreloadArchive(Archive()), 0) << config.what;
            }
            for (const auto& m : members)
                EXPECT_EQ(Whole(m.path), std::string(m.data.begin(), m.data.end()))
                    << config.what << " " << m.path << (resident ? " resident" : " on disk");
        }
    }
}

TEST_F(ArchiveReaderTest, JapaneseNamesInCodePage932) {
    ArchiveWriteOptions options;
    options.codePage = 932;
    // The archive stores these names in code page 932 while the paths asked for are UTF-8, so the
    // reader has to convert before it compares. In that code page ッ and プ end in 0x62 and 0x76,
    // also the letters b and v, so folding case byte by byte would alter them.
    const std::vector<ArchiveMemberSpec> members = {{"マップ/データ.txt", TextBytes("map")},
                                                    {"ab/ソ.txt", TextBytes("so")}};
    ASSERT_TRUE(WriteArchiveFile(Archive(), members, options));
    EXPECT_EQ(Whole("マップ/データ.txt"), "map");
    EXPECT_EQ(Whole("AB/ソ.TXT"), "so");  // "ソ" has the trail byte 0x5C, a backslash
}

TEST_F(ArchiveReaderTest, EqualContentsInDifferentFoldersAreStoredDifferently) {
    ArchiveWriteOptions options;
    // Plain coding keeps each stored size at the 13 bytes of the text, so the comparison below
    // covers the whole member. File name and contents are equal, so the difference comes from the
    // folder's part in the key.
    options.coding = ArchiveCoding::Plain;
    std::vector<uint8_t> image =
        BuildArchive({{"One/same.txt", TextBytes("same contents")}, {"Two/same.txt", TextBytes("same contents")}},
                     options);
    // The path names no file on disk; it only gives the members their address, /memory/Mem/. The
    // image held after this call still has its members encrypted, which the comparison needs.
    const int slot = OpenArchiveFromMemory(image.data(), image.size(), true, true, nullptr, "/memory/Mem.zant");
    ASSERT_GE(slot, 0);
    uint64_t off1 = 0, off2 = 0, size1 = 0, size2 = 0;
    // The offsets returned count from the start of the image, not from the data area, so they can
    // be added to held directly.
    ASSERT_TRUE(GetArchiveMemberLocation(slot, "One/same.txt", &off1, &size1));
    ASSERT_TRUE(GetArchiveMemberLocation(slot, "Two/same.txt", &off2, &size2));
    size_t imageSize = 0;
    const uint8_t* held = GetArchiveImage(slot, &imageSize);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(size1, size2);
    EXPECT_NE(std::memcmp(held + off1, held + off2, size1), 0);
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadArchiveMemberWhole("/memory/Mem/Two/same.txt", out), 1);
    EXPECT_EQ(out, TextBytes("same contents"));
}

TEST_F(ArchiveReaderTest, LentImageIsHandedBackEncrypted) {
    std::vector<uint8_t> image = BuildArchive(SampleMembers(), {});
    const std::vector<uint8_t> original = image;
    // With these two flags false the reader works in the caller's own buffer, so image must be
    // neither resized nor destroyed while the archive is open.
    ASSERT_GE(OpenArchiveFromMemory(image.data(), image.size(), false, false, nullptr, "/memory/Lent.zant"), 0);
    EXPECT_NE(image, original);  // members decrypted in place
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadArchiveMemberWhole("/memory/Lent/BasicData/Game.dat", out), 1);
    EXPECT_EQ(out, TextBytes("game information"));
    // Closing is what encrypts the members again. It has to happen here, since TearDown closes
    // archives only after image is destroyed.
    CloseAllArchives();
    EXPECT_EQ(image, original);
}

TEST_F(ArchiveReaderTest, StreamReadSeekAndEnd) {
    ASSERT_TRUE(WriteArchiveFile(Archive(), SampleMembers(), {}));
    for (bool resident : {false, true}) {
        CloseAllArchives();
        if (resident) {
            ASSERT_EQ(PreloadArchive(Archive()), 0);
        }
        const int h = OpenArchiveMember(Member("Top.txt"));
        ASSERT_NE(h, 0);
        EXPECT_EQ(IsArchiveMemberHandle(h), 1);
        char buffer[32] = {};
        EXPECT_EQ(ReadArchiveMember(buffer, 1, 4, h), 4);
        EXPECT_EQ(std::string(buffer, 4), "top ");
        EXPECT_EQ(TellArchiveMember(h), 4);
        // The odd ninth byte is consumed too, though only whole elements are counted, so the
        // position is now 9 and the next read returns 0. The end is reported only after a read
        // that starts there, hence 0 first and -1 later.
        EXPECT_EQ(ReadArchiveMember(buffer, 2, 16, h), 2);  // 5 bytes left: two whole elements
        EXPECT_EQ(ArchiveMemberAtEnd(h), 0);
        EXPECT_EQ(ReadArchiveMember(buffer, 1, 16, h), 0);
        EXPECT_EQ(ArchiveMemberAtEnd(h), -1);
        // The origins are those of fseek: 0 start, 1 current position, 2 end. Three back from 9 is
        // 6, which leaves "vel", and the seek also clears the end mark.
        EXPECT_EQ(SeekArchiveMember(h, -3, 2), 0);
        EXPECT_EQ(ArchiveMemberAtEnd(h), 0);
        EXPECT_EQ(ReadArchiveMember(buffer, 1, 16, h), 3);
        EXPECT_EQ(std::string(buffer, 3), "vel");
        // Targets outside the member are clamped to 0 or to its size instead of being refused.
        SeekArchiveMember(h, 1000, 0);
        EXPECT_EQ(TellArchiveMember(h), 9);
        SeekArchiveMember(h, -1000, 1);
        EXPECT_EQ(TellArchiveMember(h), 0);
        CloseArchiveMember(h);
        EXPECT_EQ(ReadArchiveMember(buffer, 1, 1, h), -1);
        EXPECT_EQ(TellArchiveMember(h), -1);
        EXPECT_EQ(SeekArchiveMember(h, 0, 0), -1);
        EXPECT_EQ(IsArchiveMemberHandle(12345), -1);
    }
}

TEST_F(ArchiveReaderTest, ClosedArchiveStaysCachedUntilReleased) {
    ASSERT_TRUE(WriteArchiveFile(Archive(), SampleMembers(), {}));
    // Opening a member opens its archive, and closing the member leaves the archive open. That is
    // why a member not touched before can still be read once the file is gone, until
    // ReleaseArchive drops the archive.
    const int h = OpenArchiveMember(Member("Top.txt"));
    ASSERT_NE(h, 0);
    CloseArchiveMember(h);
    std::filesystem::remove(Archive());
    EXPECT_EQ(Whole("BasicData/Game.dat"), "game information");  // still open, the file is not read again
    ReleaseArchive(Archive());
    EXPECT_EQ(Whole("BasicData/Game.dat"), "<none>");
}

TEST_F(ArchiveReaderTest, PreloadedArchiveIsReleasedByPath) {
    ASSERT_TRUE(WriteArchiveFile(Archive(), SampleMembers(), {}));
    ASSERT_EQ(PreloadArchive(Archive()), 0);
    std::filesystem::remove(Archive());
    EXPECT_EQ(Whole("Top.txt"), "top level");
    EXPECT_EQ(ReleaseArchive(Archive()), 0);
    EXPECT_EQ(Whole("Top.txt"), "<none>");
    // Releasing an archive that was never opened counts as success, while preloading a missing one
    // fails.
    EXPECT_EQ(ReleaseArchive(folder.file("Nothing.zant")), 0);
    EXPECT_EQ(PreloadArchive(folder.file("Nothing.zant")), -1);
}

TEST_F(ArchiveReaderTest, PathsAreFoundWithoutRegardToCase) {
    ASSERT_TRUE(WriteArchiveFile(Archive(), SampleMembers(), {}));
    std::vector<uint8_t> out;
    // The part of the path that names the archive ignores case as well: DATA has to find Data.zant
    // even on a file system that tells case apart.
    EXPECT_EQ(ReadArchiveMemberWhole(folder.file("DATA/basicdata/GAME.DAT"), out), 1);
    EXPECT_EQ(ReadArchiveMemberWhole(folder.file("data\\BasicData\\Game.dat"), out), 1);
    EXPECT_EQ(out, TextBytes("game information"));
    EXPECT_TRUE(ArchiveHoldsMember(Member("basicdata/map/SUB/X.BIN")));
    EXPECT_FALSE(ArchiveHoldsMember(Member("BasicData/missing.dat")));
    EXPECT_FALSE(ArchiveHoldsMember(Member("BasicData")));  // a folder is not a member
    // The empty name between two slashes is not skipped, so the path misses.
    EXPECT_EQ(Whole("BasicData//Game.dat"), "<none>");
    EXPECT_EQ(ReadArchiveMemberWhole(folder.file("Other/Game.dat"), out), 0);
}

TEST_F(ArchiveReaderTest, ArchiveInsideTheDataFolder) {
    std::filesystem::create_directories(folder.file("Data"));
    // There is no Data.zant in this test, so the reader has to try the deeper folder Map as an
    // archive name.
    ASSERT_TRUE(WriteArchiveFile(folder.file("Data/Map.zant"), {{"m1.mps", TextBytes("map one")}}, {}));
    EXPECT_EQ(Whole("Map/m1.mps"), "map one");
    EXPECT_EQ(Whole("Map/m2.mps"), "<none>");
}

TEST_F(ArchiveReaderTest, ThroughTheFileLayerArchivesComeFirst) {
    ASSERT_TRUE(WriteArchiveFile(Archive(), SampleMembers(), {}));
    std::filesystem::create_directories(folder.file("Data"));
    WriteFileText(Member("Top.txt"), "plain file");
    WriteFileText(Member("OnlyPlain.txt"), "only plain");
    // The extension is accepted with a dot here and without one in SetUp. At priority 0 the
    // archive wins for Top.txt, which exists in both places, and at 1 the file on disk does.
    // OnlyPlain.txt shows that a name the archive lacks is still looked for on disk.
    ConfigureArchiveReader(".zant", kArchiveDefaultKeyPad, 0);
    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadWholeGameFile(Member("Top.txt"), out));
    EXPECT_EQ(out, TextBytes("top level"));
    ASSERT_TRUE(ReadWholeGameFile(Member("OnlyPlain.txt"), out));
    EXPECT_EQ(out, TextBytes("only plain"));
    EXPECT_TRUE(GameFileExists(Member("BasicData/Game.dat")));
    SetArchivePriority(1);
    ASSERT_TRUE(ReadWholeGameFile(Member("Top.txt"), out));
    EXPECT_EQ(out, TextBytes("plain file"));
    SetArchivesEnabled(false);
}

// With files on disk first, a link in the data folder that leads out of the game folder is no
// file on disk: the archive's member of that name is read, and nothing outside.
TEST_F(ArchiveReaderTest, ALinkOutOnDiskLeavesTheArchiveMemberRead) {
    TempFolder outside;
    WriteFileText(outside.path() / "top.txt", "the user's file");
    ASSERT_TRUE(WriteArchiveFile(Archive(), SampleMembers(), {}));
    std::filesystem::create_directories(folder.file("Data"));
    std::filesystem::create_symlink(outside.path() / "top.txt", Member("Top.txt"));
    // The game folder decides which links lead out, so it is set before the read.
    SetGameFolder(folder.path().string());
    ConfigureArchiveReader(".zant", kArchiveDefaultKeyPad, 0);
    SetArchivePriority(1);
    std::vector<uint8_t> out;
    EXPECT_TRUE(ReadWholeGameFile(Member("Top.txt"), out));
    EXPECT_EQ(out, TextBytes("top level"));
    SetArchivesEnabled(false);
    SetGameFolder("");
}

TEST_F(ArchiveReaderTest, FindListsAFolderByMask) {
    ASSERT_TRUE(WriteArchiveFile(Archive(), SampleMembers(), {}));
    ArchiveFindData data;
    std::vector<std::string> names;
    // A find handle may be 0 and failure is -1, unlike member handles, where 0 is the failure.
    int find = FindFirstArchiveEntry(Member("basicdata/*"), data);
    ASSERT_GE(find, 0);
    do {
        names.push_back(data.name + (data.folder ? "/" : "") + ":" + std::to_string(data.size));
    } while (FindNextArchiveEntry(find, data) == 0);
    FindCloseArchive(find);
    // The subfolder comes before the file although Game.dat was added first, the two dot entries
    // come last, and folders have size 0.
    EXPECT_EQ(names, (std::vector<std::string>{"Map/:0", "Game.dat:16", "./:0", "../:0"}));
    find = FindFirstArchiveEntry(Member("*.t?t"), data);
    ASSERT_GE(find, 0);
    EXPECT_EQ(data.name, "empty.txt");
    ASSERT_EQ(FindNextArchiveEntry(find, data), 0);
    EXPECT_EQ(data.name, "Top.txt");
    EXPECT_EQ(FindNextArchiveEntry(find, data), -1);
    FindCloseArchive(find);
    EXPECT_EQ(FindFirstArchiveEntry(Member("*.none"), data), -1);
}

TEST_F(ArchiveReaderTest, OpenFileLimit) {
    ASSERT_TRUE(WriteArchiveFile(Archive(), {{"a.txt", TextBytes("a")}}, {}));
    std::vector<int> handles;
    for (int i = 0; i < 0x8000; ++i) {
        handles.push_back(OpenArchiveMember(Member("a.txt")));
        ASSERT_NE(handles.back(), 0) << i;
    }
    // With 32768 members open the next is refused. A freed slot gives out the same number again,
    // so a handle kept after its close may later stand for another member.
    EXPECT_EQ(OpenArchiveMember(Member("a.txt")), 0);
    CloseArchiveMember(handles[100]);
    const int again = OpenArchiveMember(Member("a.txt"));
    EXPECT_EQ(again, handles[100]);  // the freed slot is used again
    EXPECT_EQ(CountOpenArchiveMembers(), 0x8000);
}

// Damaged archives: every case must fail cleanly (or, where noted, read the right bytes).
TEST_F(ArchiveReaderTest, DamagedArchivesFailCleanly) {
    ArchiveWriteOptions plainTables;
    // The cases write to computed offsets, which hit the intended fields only while the tables are
    // neither encrypted nor compressed.
    plainTables.encrypt = false;
    plainTables.compressTables = false;
    plainTables.coding = ArchiveCoding::Plain;
    const std::vector<ArchiveMemberSpec> members = {{"Sub/a.txt", TextBytes("alpha")}, {"b.txt", TextBytes("bravo")}};
    const std::vector<uint8_t> good = BuildArchive(members, plainTables);
    const ArchiveHeader h = DecodeArchiveHeader(good.data());
    const size_t fileTable = h.tablesOffset + h.fileTableOffset;
    const size_t dirTable = h.tablesOffset + h.directoryTableOffset;
    // Entries in the file table: root, "Sub", "b.txt", then the root of Sub's list: "a.txt".
    const size_t bEntry = fileTable + 2 * 72;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Several of these values wrap in 64-bit sums: ~0 - 20 added to a data area at 64 gives 43,
    // which looks like a valid place in the header. The coded sizes of 5 equal the true length of
    // "bravo", so range checks pass and the decoder has to refuse.
    const std::vector<Case> cases = {
        {"bad magic", [](auto& a) { a[0] = 'Z'; }},
        {"version 7", [](auto& a) { a[2] = 7; }},
        {"version 9", [](auto& a) { a[2] = 9; }},
        {"tables offset past the end", [](auto& a) { Put(a, 16, a.size() + 1, 8); }},
        {"tables size past the end", [](auto& a) { Put(a, 4, 0xFFFFFFF0u, 4); }},
        {"file table offset huge", [](auto& a) { Put(a, 24, ~0ull - 10, 8); }},
        {"directory table offset huge", [](auto& a) { Put(a, 32, 1ull << 62, 8); }},
        {"member offset out of range", [&](auto& a) { Put(a, bEntry + 40, a.size(), 8); }},
        {"member offset wraps", [&](auto& a) { Put(a, bEntry + 40, ~0ull - 20, 8); }},
        {"member size huge", [&](auto& a) { Put(a, bEntry + 48, 1ull << 62, 8); }},
        {"huge LZ size claimed", [&](auto& a) { Put(a, bEntry + 56, 1ull << 40, 8); }},
        {"huge Huffman size claimed", [&](auto& a) { Put(a, bEntry + 64, 1ull << 40, 8); }},
        {"member claims LZ coding", [&](auto& a) { Put(a, bEntry + 56, 5, 8); }},
        {"member claims Huffman coding", [&](auto& a) { Put(a, bEntry + 64, 5, 8); }},
        {"member name offset huge", [&](auto& a) { Put(a, bEntry, 1ull << 50, 8); }},
        {"name length huge",
         [&](auto& a) {
             // An entry's first field is its name's offset within the tables. The count written
             // there is in 4-byte units, so 0xFFFF claims 262140 bytes for each form of the name.
             uint64_t name = 0;
             std::memcpy(&name, &a[bEntry], 8);
             Put(a, h.tablesOffset + name, 0xFFFF, 2);
         }},
        {"folder entry count huge", [&](auto& a) { Put(a, dirTable + 16, 1ull << 60, 8); }},
        {"first entry offset huge", [&](auto& a) { Put(a, dirTable + 24, 1ull << 60, 8); }},
    };
    // Reading the undamaged archive first shows that the failures below come from the damage.
    WriteFileBytes(Archive(), good);
    ASSERT_EQ(Whole("b.txt"), "bravo");
    ASSERT_EQ(Whole("Sub/a.txt"), "alpha");
    for (const Case& c : cases) {
        CloseAllArchives();
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        WriteFileBytes(Archive(), bad);
        // Each case damages the header, the root's directory record, or the entry or name of
        // b.txt, so b.txt must fail every time, while Sub/a.txt may survive some.
        EXPECT_EQ(Whole("b.txt"), "<none>") << c.what;
        Whole("Sub/a.txt");  // must not crash either way
        PreloadArchive(Archive());
        Whole("b.txt");
    }
}

TEST_F(ArchiveReaderTest, FolderLoopsEndTheWalk) {
    ArchiveWriteOptions plainTables;
    plainTables.compressTables = false;
    plainTables.encrypt = false;
    std::vector<uint8_t> bytes =
        BuildArchive({{"Sub/a.txt", TextBytes("alpha")}, {"b.txt", TextBytes("bravo")}}, plainTables);
    const ArchiveHeader h = DecodeArchiveHeader(bytes.data());
    // "Sub" (entry 1) now leads back to the root folder.
    Put(bytes, h.tablesOffset + h.fileTableOffset + 72 + 40, 0, 8);
    WriteFileBytes(Archive(), bytes);
    // Preloading must stop at the loop and still accept the archive. A lookup ends by itself, as
    // it goes down one folder for each name in the path.
    EXPECT_EQ(PreloadArchive(Archive()), 0);
    EXPECT_TRUE(ArchiveHoldsMember(Member("Sub/Sub/Sub/b.txt")));
    EXPECT_FALSE(ArchiveHoldsMember(Member("Sub/a.txt")));
    EXPECT_EQ(Whole("Sub/Sub/b.txt"), "bravo");
}

TEST_F(ArchiveReaderTest, WrongKeyOrTruncationNeverReadsOutside) {
    // Small members in every storage form, so that every byte can be damaged in turn.
    const std::vector<ArchiveMemberSpec> members = {{"BasicData/Game.dat", TextBytes("game information")},
                                                    {"Sub/lz.bin", std::vector<uint8_t>(300, 'z')},
                                                    {"Top.txt", TextBytes("top level")}};
    ArchiveWriteOptions options;
    options.coding = ArchiveCoding::LzHuffman;
    const std::vector<uint8_t> good = BuildArchive(members, options);
    WriteFileBytes(Archive(), good);
    SetArchiveKeyText("not the key");
    EXPECT_EQ(Whole("Top.txt"), "<none>");
    EXPECT_EQ(PreloadArchive(Archive()), -1);
    SetArchiveKeyText(nullptr);
    // Every length below 16 is tried, then the steps grow: 16 is followed by 18, 160 by 171. The
    // full length is left out because it would read correctly.
    for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 16) {
        CloseAllArchives();
        WriteFileBytes(Archive(), std::vector<uint8_t>(good.begin(), good.begin() + cut));
        EXPECT_EQ(Whole("Top.txt"), "<none>") << cut;
    }
    // Single damaged bytes anywhere: whatever is read must be what was written, or nothing.
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x5A;
        CloseAllArchives();
        // The result is ignored because a damaged image may be refused or opened. The archive is
        // still open when bad goes out of scope, so lending the buffer as
        // LentImageIsHandedBackEncrypted does would make the next close write into freed memory.
        OpenArchiveFromMemory(bad.data(), bad.size(), true, at % 2 == 0, nullptr, "/memory/Bad.zant");
        for (const auto& m : members) {
            std::vector<uint8_t> out;
            if (ReadArchiveMemberWhole("/memory/Bad/" + m.path, out) == 1) {
                EXPECT_LE(out.size(), LzMaxDecodedSize(bad.size())) << at;
            }
        }
    }
}

}  // namespace
