/*
 * Checks the reader that data files go through, and the scrambling and sum check behind it.
 * Scrambling XORs bytes with draws from a seeded generator, and since XOR undoes itself, one
 * function serves both directions. A whole file goes through Open, BeginFile for the header, the
 * reads, CheckFileSum, which takes the cursor as the end of the body, and Release. Tests of single
 * reads skip the header steps and set textIsUtf8 themselves where it matters. Reader, generator
 * and message store are shared state, so tests seed, drain or release them around their own steps.
 */
#include "data/data_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/text_conversion.h"
#include "tools/gamedata/byte_writer.h"
#include "tests/support/byte_lists.h"
#include "tests/support/game_folder_scope.h"
#include "tests/support/load_messages.h"
#include "tests/support/temp_folder.h"

namespace {

// Opens the bytes in the shared reader with the cursor at the first byte and no header handled. A
// failed ASSERT leaves only this helper, not the test that called it.
void OpenBytes(TempFolder& folder, const std::vector<uint8_t>& bytes) {
    std::string path = folder.file("file.dat");
    ASSERT_TRUE(WriteBytesToFile(path, bytes));
    ASSERT_TRUE(g_DataFileReader.Open(path));
}

}  // namespace

// The draws come from one shared state, so a seed must be set first and the order counts.
// Scrambling uses draw >> 12, which is 0 to 7 for draws below 32768.
TEST(RuntimeRand, FollowsTheRuntimeLibrarySequence) {
    RuntimeSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(RuntimeRand(), value);
}

TEST(Unscramble, OnePassXorsTheTopBitsOfEachDraw) {
    // Draws 41, 18467, 6334, 26500, 19169 shifted right by 12.
    std::vector<uint8_t> buffer(7, 0);
    uint8_t seeds[3] = {1, 0, 0};
    uint8_t sum = 0;
    // After the buffer come the start, the end (not included), the number of passes, the seeds and
    // the sum mode. In these tests mode 0 leaves the sum alone, 3 compares it and -3 stores it.
    UnscrambleAndCheckDataFile(buffer.data(), 2, 7, 1, seeds, 0, sum, "");
    // Over zero bytes the result is the key stream itself: 41 >> 12 is 0, 18467 >> 12 is 4, and
    // the next three give 1, 6 and 4. The two bytes before the start stay 0 and use up no draw.
    EXPECT_EQ(buffer, Bytes({0, 0, 0, 4, 1, 6, 4}));
}

TEST(Unscramble, SecondAndThirdPassesStepByTwoAndFive) {
    std::vector<uint8_t> buffer(11, 0);
    uint8_t seeds[3] = {0, 1, 1};  // pass 1 with seed 0 still runs: only all-zero seeds stop it
    uint8_t sum = 0;
    UnscrambleAndCheckDataFile(buffer.data(), 0, 11, 3, seeds, 0, sum, "");
    std::vector<uint8_t> expected(11, 0);
    RuntimeSrand(0);
    for (int i = 0; i < 11; ++i) expected[i] ^= RuntimeRand() >> 12;
    const int draws[] = {0, 4, 1, 6, 4, 3};  // seed 1 draws >> 12, as computed above
    // Stepping by two touches bytes 0, 2, 4, 6, 8 and 10 and takes six draws; stepping by five
    // touches 0, 5 and 10 and takes three. A draw is spent per touched byte, not per byte passed
    // over, so byte 10 gets draws[5] ^ draws[2], or 3 ^ 1 = 2, on top of the first pass.
    for (int i = 0, k = 0; i < 11; i += 2, ++k) expected[i] ^= draws[k];
    for (int i = 0, k = 0; i < 11; i += 5, ++k) expected[i] ^= draws[k];
    EXPECT_EQ(buffer, expected);
}

TEST(Unscramble, AnyRangeFollowsThePlainPassesDrawByDraw) {
    // Every length up to 200 and lengths around the 320-byte blocks the passes are walked in,
    // from even and odd starts, with 0 to 3 passes and some seeds zero: every byte takes the
    // draw of each pass, bytes outside the range stay, and the generator continues from the
    // last pass's last draw (or is left alone when nothing runs). The sum taken in the walk is
    // that of the bytes it leaves.
    std::vector<int32_t> lengths;
    for (int32_t length = 0; length <= 200; ++length) lengths.push_back(length);
    for (int32_t length : {319, 320, 321, 639, 640, 641, 959, 960, 961, 4096}) lengths.push_back(length);
    // Only the seeds of the passes asked for decide whether anything runs: {0, 0, 7} does nothing
    // with two passes, but with three its first two passes run on seed 0.
    const uint8_t seedSets[][3] = {{12, 34, 56}, {0, 34, 56}, {12, 0, 0}, {0, 0, 7}, {0, 0, 0}, {255, 1, 255}};
    for (const uint8_t* seeds : seedSets) {
        for (int passes = 0; passes <= 3; ++passes) {
            for (int32_t start : {0, 1, 7}) {
                for (int32_t length : lengths) {
                    const int32_t end = start + length;
                    // The nine bytes behind the end, and those before a start of 1 or 7, reveal
                    // writes outside the range.
                    std::vector<uint8_t> buffer(static_cast<size_t>(end) + 9);
                    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
                    std::vector<uint8_t> expected = buffer;
                    // Gives the generator a known state. Where nothing runs, the next draw must be
                    // the first one of seed 999; otherwise it follows the last draw of the last
                    // pass.
                    RuntimeSrand(999);
                    bool allZero = true;
                    for (int pass = 0; pass < passes; ++pass) allZero = allZero && seeds[pass] == 0;
                    if (passes == 0 || !allZero) {
                        const int stride[3] = {1, 2, 5};
                        for (int pass = 0; pass < passes; ++pass) {
                            RuntimeSrand(seeds[pass]);
                            for (int32_t i = start; i < end; i += stride[pass]) {
                                expected[i] ^= static_cast<uint8_t>(RuntimeRand() >> 12);
                            }
                        }
                    }
                    const int nextDraw = RuntimeRand();

                    // The reference passes moved the generator, so it is set back to give the
                    // tested function the same starting state.
                    RuntimeSrand(999);
                    uint8_t sum = 0;
                    uint8_t sumAfter = 0;
                    // The optional last argument receives the sum of the range after the passes,
                    // even when none runs. It is separate from the stored sum, which mode 0 does
                    // not compare.
                    UnscrambleAndCheckDataFile(buffer.data(), start, end, passes, seeds, 0, sum, "", &sumAfter);
                    const auto where = testing::Message()
                                       << passes << " passes, seeds " << int{seeds[0]} << "," << int{seeds[1]} << ","
                                       << int{seeds[2]} << " over " << start << ".." << end;
                    // ASSERT stops at the first mismatch; the loops cover 6 * 4 * 3 * 211 = 15192
                    // combinations, and one fault could otherwise be reported for thousands of
                    // them.
                    ASSERT_EQ(buffer, expected) << where;
                    ASSERT_EQ(RuntimeRand(), nextDraw) << where;
                    ASSERT_EQ(sumAfter, DataFileByteSum(expected.data(), start, end)) << where;
                }
            }
        }
    }
}

TEST(Unscramble, ByteSumOfAnyRangeIsTheSumModulo256) {
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(255 - i * 13);
    for (int32_t start : {0, 1, 15, 16, 17}) {
        for (int32_t end : {start, start + 1, start + 15, start + 16, start + 17, start + 100, 300}) {
            // 300 bytes of at most 255 add up to no more than 76500, so the 32-bit sum cannot
            // overflow, and cutting it to 8 bits gives the remainder. The empty range, where end
            // equals start, must give 0.
            uint32_t sum = 0;
            for (int32_t i = start; i < end; ++i) sum += bytes[i];
            EXPECT_EQ(DataFileByteSum(bytes.data(), start, end), static_cast<uint8_t>(sum)) << start << ".." << end;
        }
    }
}

TEST(Unscramble, IsItsOwnInverseAndTouchesOnlyLowBits) {
    std::vector<uint8_t> original;
    for (int i = 0; i < 300; ++i) original.push_back(static_cast<uint8_t>(i * 37));
    std::vector<uint8_t> buffer = original;
    uint8_t seeds[3] = {17, 200, 3};
    uint8_t sum = 0;
    UnscrambleAndCheckDataFile(buffer.data(), 10, 300, 3, seeds, 0, sum, "");
    // Without this check a function that changed nothing would pass the rest of the test.
    EXPECT_NE(buffer, original);
    for (size_t i = 0; i < buffer.size(); ++i) {
        // A draw shifted right by 12 fills only bits 0 to 2, so the upper five bits of a byte
        // survive scrambling.
        EXPECT_EQ(buffer[i] & 0xF8, original[i] & 0xF8);
        if (i < 10) {
            EXPECT_EQ(buffer[i], original[i]);
        }
    }
    // The same seeds restart the same draws, so the second run XORs each byte with the value it
    // got before.
    UnscrambleAndCheckDataFile(buffer.data(), 10, 300, 3, seeds, 0, sum, "");
    EXPECT_EQ(buffer, original);
}

// With three passes and all seeds zero the function returns early: mode -3 leaves 99 in the sum,
// and mode 3 reports success although 1 + 2 + 3 is 6. No rename is tried either.
TEST(Unscramble, ZeroSeedsDoNothingNotEvenTheSum) {
    std::vector<uint8_t> buffer = Bytes({1, 2, 3});
    uint8_t seeds[3] = {0, 0, 0};
    uint8_t sum = 99;
    UnscrambleAndCheckDataFile(buffer.data(), 0, 3, 3, seeds, -3, sum, "");
    EXPECT_EQ(sum, 99);
    EXPECT_TRUE(UnscrambleAndCheckDataFile(buffer.data(), 0, 3, 3, seeds, 3, sum, "never/renamed"));
    EXPECT_EQ(buffer, Bytes({1, 2, 3}));
}

TEST(Unscramble, NegativeModeStoresTheSumOfThePlainBytes) {
    std::vector<uint8_t> buffer = Bytes({0, 200, 100, 7});
    uint8_t seeds[3] = {5, 6, 7};
    uint8_t sum = 0;
    UnscrambleAndCheckDataFile(buffer.data(), 1, 4, 3, seeds, -3, sum, "");
    // 307 modulo 256 is 51. The sum is taken before the bytes are scrambled, so a later check has
    // to unscramble first. The byte at 0 lies before the start and does not count.
    EXPECT_EQ(sum, (200 + 100 + 7) % 256);
    // The stored sum checks out after unscrambling.
    UnscrambleAndCheckDataFile(buffer.data(), 1, 4, 3, seeds, 0, sum, "");
    // With zero passes the seeds are not needed and may be null, and the sum is still compared;
    // the early return for zero seeds applies only when passes are asked for.
    EXPECT_TRUE(UnscrambleAndCheckDataFile(buffer.data(), 1, 4, 0, nullptr, 3, sum, ""));
    EXPECT_EQ(buffer, Bytes({0, 200, 100, 7}));
}

// The bytes add up to 6 but the stored sum is 7. As the .broken name is already taken, an x is
// added to it, so neither the older file nor the damaged one is lost.
TEST(Unscramble, SumMismatchRenamesAndReportsTheFileAndFails) {
    TempFolder folder;
    GameFolderScope gameFolder(folder.path());
    std::string path = folder.file("Map.mps");
    WriteFileText(path, "data");
    WriteFileText(path + ".broken", "an older broken file");
    std::vector<uint8_t> buffer = Bytes({1, 2, 3});
    uint8_t sum = 7;
    TakeLoadMessages();
    EXPECT_FALSE(UnscrambleAndCheckDataFile(buffer.data(), 0, 3, 0, nullptr, 3, sum, path));
    EXPECT_NE(TakeLoadMessages().find("Map.mps"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadFileText(path + ".brokenx"), "data");
    EXPECT_EQ(ReadFileText(path + ".broken"), "an older broken file");
}

// An empty result means nothing was renamed; otherwise the result is the new path.
TEST(RenameWithSuffix, EndsWhenTheFileIsNotOnDisk) {
    TempFolder folder;
    EXPECT_EQ(RenameWithSuffix(folder.file("missing.dat"), ".broken"), "");
    WriteFileText(folder.file("a.sav"), "x");
    EXPECT_EQ(RenameWithSuffix(folder.file("a.sav"), ".anotherGame"), folder.file("a.sav.anotherGame"));
}

// A link that leads out of the game folder is no game file: it is neither renamed nor followed.
TEST(RenameWithSuffix, LeavesALinkOutAlone) {
    TempFolder folder, outside;
    WriteFileText(outside.file("user.sav"), "the user's");
    std::filesystem::create_symlink(outside.file("user.sav"), folder.file("a.sav"));
    GameFolderScope gameFolder(folder.path());
    EXPECT_EQ(RenameWithSuffix(folder.file("a.sav"), ".broken"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("a.sav")));
    // symlink_status looks at the link itself, whereas a plain exists would follow it to its
    // target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder.file("a.sav.broken"))));
    EXPECT_EQ(ReadFileText(outside.file("user.sav")), "the user's");
}

TEST(DataFileReader, ReadsLittleEndianValuesAndTexts) {
    TempFolder folder;
    // Charset 1 makes the reader convert Shift-JIS texts, as long as textIsUtf8 is 0.
    SetGameCharset(1);
    OpenBytes(folder, Bytes({0xFE, 0x78, 0x56, 0x34, 0x12, 0xFF, 0x7F,     //
                             4,    0,    0,    0,    'a',  'b',  'c',  0,  // "abc" with its zero
                             0,    0,    0,    0,                          // count 0: empty
                             2,    0,    0,    0,    'x',  'y',            // no zero stored
                             3,    0,    0,    0,    0x82, 0xA0, 0}));     // Shift-JIS "あ"
    DataFileReader& r = g_DataFileReader;
    r.textIsUtf8 = 0;
    // 0xFE is 254 unsigned and 254 - 256 = -2 signed.
    EXPECT_EQ(r.ReadSignedByte(), -2);
    EXPECT_EQ(r.ReadInt(), 0x12345678);
    EXPECT_EQ(r.ReadShort(), 0x7FFF);
    EXPECT_EQ(r.ReadText(), "abc");
    int32_t before = r.cursor;
    EXPECT_EQ(r.ReadText(), "");
    // A count of zero has no terminating zero behind it, so only the four count bytes are
    // consumed.
    EXPECT_EQ(r.cursor, before + 4);
    EXPECT_EQ(r.ReadText(), "xy");
    before = r.cursor;
    EXPECT_EQ(r.ReadText(), "あ");
    // Four count bytes and three stored ones make 7. The converted text takes three bytes without
    // its zero, so stepping by its length would put the next read in the wrong place.
    EXPECT_EQ(r.cursor, before + 7);  // the stored count, not the longer UTF-8 form
    EXPECT_FALSE(r.overrun);
    r.Release();
}

TEST(DataFileReader, Utf8FilesKeepTheirBytes) {
    TempFolder folder;
    OpenBytes(folder, Bytes({4, 0, 0, 0, 0xE3, 0x81, 0x82, 0}));
    g_DataFileReader.textIsUtf8 = 1;
    EXPECT_EQ(g_DataFileReader.ReadText(), "あ");
    g_DataFileReader.Release();
}

// Records are read over copies of earlier ones: a text read into its place replaces what stood
// there in every form, and int lists read whole or cut off at the end.
TEST(DataFileReader, TextsReadIntoTheirPlaceReplaceWhatItHeld) {
    TempFolder folder;
    SetGameCharset(1);
    OpenBytes(folder, Bytes({3, 0, 0, 0, 0x82, 0xA0, 0,           // Shift-JIS "あ"
                             0, 0, 0, 0,                          // count 0
                             3, 0, 0, 0, 'o',  'k',  0,           // ASCII
                             1, 0, 0, 0, 2,    0,    0, 0, 3, 0,  // ints, the last one cut off
                             0}));
    DataFileReader& r = g_DataFileReader;
    // Longer than the texts read over it, so that leftovers of the old contents would show.
    const std::string held(40, 'z');
    for (const char* expected : {"あ", "", "ok"}) {
        std::string text = held;
        r.ReadText(text);
        EXPECT_EQ(text, expected);
    }
    const int32_t listAt = r.cursor;
    EXPECT_EQ(r.ReadIntList(2), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(r.overrun);
    // Going back to the same bytes lets ReadIntList and ReadInts be compared on one input.
    r.cursor = listAt;
    int32_t ints[3] = {9, 9, 9};
    r.ReadInts(ints, 2);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 2);
    EXPECT_FALSE(r.overrun);
    const int32_t cutAt = r.cursor;
    // Three bytes are left: 3, 0, 0. The first integer is filled up with a zero byte and gives 3,
    // the second has no bytes and gives 0. The list keeps its requested length even so.
    EXPECT_EQ(r.ReadIntList(2), (std::vector<int32_t>{3, 0}));  // as ReadInts: zeros past the end
    EXPECT_TRUE(r.overrun);
    r.cursor = cutAt;
    // The flag is cleared by hand so that the next check shows ReadInts setting it on its own.
    r.overrun = false;
    r.ReadInts(ints, 1);
    EXPECT_EQ(ints[0], 3);  // the bytes that stand, zeros after them
    EXPECT_TRUE(r.overrun);
    std::string text = held;
    r.ReadText(text);  // past the end
    EXPECT_EQ(text, "");
    r.Release();

    OpenBytes(folder, Bytes({4, 0, 0, 0, 0xE3, 0x81, 0x82, 0}));
    r.textIsUtf8 = 1;
    text = held;
    r.ReadText(text);
    EXPECT_EQ(text, "あ");
    r.Release();
}

TEST(DataFileReader, ReadsPastTheEndGiveZerosAndMarkTheFile) {
    TempFolder folder;
    OpenBytes(folder, Bytes({1, 2}));
    DataFileReader& r = g_DataFileReader;
    // The two bytes present become the low half and the missing ones count as zero, so a value can
    // look valid; only overrun tells that the file ended early.
    EXPECT_EQ(r.ReadInt(), 0x0201);
    EXPECT_TRUE(r.overrun);
    EXPECT_EQ(r.ReadByte(), 0);
    EXPECT_EQ(r.ReadText(), "");
    r.Release();

    // The count is 0x7FFFFFFF with one byte behind it. The text comes back empty rather than cut
    // to what is there.
    OpenBytes(folder, Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'}));  // a text that claims 2 GB
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_TRUE(r.overrun);
    r.Release();

    // Reads that end exactly at the end are whole; the next one is not.
    OpenBytes(folder, Bytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(r.ReadByte(), 1);
    EXPECT_EQ(r.ReadInt(), 0x05040302);
    EXPECT_FALSE(r.overrun);
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_TRUE(r.overrun);
    EXPECT_EQ(r.ReadByte(), 0);
    EXPECT_EQ(r.ReadInt(), 0);
    r.Release();

    OpenBytes(folder, Bytes({1, 2, 3, 4}));
    // Asks whether so many items of a given size fit in the bytes left: 4 * 1 fits into 4, 2 * 4
    // does not, and a negative count is refused.
    EXPECT_TRUE(r.CountFits(4, 1));
    EXPECT_FALSE(r.CountFits(2, 4));
    EXPECT_FALSE(r.CountFits(-1, 1));
    r.Release();
}

TEST(DataFileReader, MissingFileIsNoRead) {
    TempFolder folder;
    EXPECT_FALSE(g_DataFileReader.Open(folder.file("nothing.dat")));
    EXPECT_TRUE(g_DataFileReader.buffer.empty());
}

// Runs the four kinds of form through the full sequence, from BeginFile to CheckFileSum. The
// header takes ten bytes for this kind, which is why the cursor stands at 10 before the body is
// read.
TEST(DataFileReader, HeaderStepsFollowTheKind) {
    TempFolder folder;
    DataFileReader& r = g_DataFileReader;
    const std::vector<uint8_t> body = Bytes({10, 20, 30, 40});

    struct Case {
        const char* name;
        FileForm form;
    };
    FileForm scrambled;
    scrambled.scrambled = true;
    scrambled.seeds = {9, 8, 7};
    scrambled.utf8 = false;
    FileForm plainWithSeeds;
    // Seeds without scrambling leave the bytes readable but still have the sum checked.
    plainWithSeeds.seeds = {0, 4, 0};
    FileForm plain;
    FileForm zeroSeedsNoMagic;
    zeroSeedsNoMagic.scrambled = true;  // seeds all zero: stored as it stands
    for (const Case& c : {Case{"scrambled", scrambled}, Case{"plain with seeds", plainWithSeeds}, Case{"plain", plain},
                          Case{"no magic, zero seeds", zeroSeedsNoMagic}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = FinishDataFile(kDatabaseFileKind, c.form, body);
        // Leaves out the form with zero seeds, whose body is stored unchanged although scrambled
        // is set.
        if (c.form.scrambled && c.form.seeds[0] != 0) {
            EXPECT_NE(std::vector<uint8_t>(file.begin() + 10, file.end()), body);
        }
        file.push_back(0x55);  // bytes after the parsed data stay out of the sum
        OpenBytes(folder, file);
        r.BeginFile(kDatabaseFileKind, folder.file("file.dat"));
        EXPECT_EQ(r.cursor, 10);
        EXPECT_EQ(r.textIsUtf8, c.form.utf8 ? 1 : 0);
        std::vector<uint8_t> read(4);
        r.ReadBlock(read.data(), 4);
        EXPECT_EQ(read, body);
        // After the read the cursor stands at 14, so the sum covers bytes 10 to 13 and the added
        // 0x55 at 14 stays out.
        EXPECT_TRUE(r.CheckFileSum(kDatabaseFileKind, folder.file("file.dat")));
        r.Release();
    }
}

TEST(DataFileReader, PlainFileWithSeedsIsChecked) {
    TempFolder folder;
    GameFolderScope gameFolder(folder.path());
    FileForm form;
    form.seeds = {1, 0, 0};
    std::vector<uint8_t> file = FinishDataFile(kTilesetFileKind, form, Bytes({1, 2, 3}));
    // Byte 11 is the second body byte: 2 becomes 66, and the sum goes from 6 to 70.
    file[11] ^= 0x40;  // a flipped bit the sum sees
    std::string path = folder.file("TileSetData.dat");
    ASSERT_TRUE(WriteBytesToFile(path, file));
    ASSERT_TRUE(g_DataFileReader.Open(path));
    g_DataFileReader.BeginFile(kTilesetFileKind, path);
    // The cursor must reach the end of the body before the check, since bytes behind it are not
    // summed.
    g_DataFileReader.Skip(3);
    TakeLoadMessages();
    EXPECT_FALSE(g_DataFileReader.CheckFileSum(kTilesetFileKind, path));
    EXPECT_NE(TakeLoadMessages().find("TileSetData.dat"), std::string::npos);
    g_DataFileReader.Release();
    EXPECT_TRUE(std::filesystem::exists(path + ".broken"));
}

// The sum covers the body up to where the loader stopped, whatever the file holds after it and
// wherever the cursor ends.
TEST(DataFileReader, SumOfAScrambledFileCoversTheBodyOnly) {
    TempFolder folder;
    GameFolderScope gameFolder(folder.path());
    const std::string path = folder.file("TileSetData.dat");
    struct Case {
        const char* name;
        int32_t length;  // of the bytes after the header
        int32_t summed;  // of them, as the header's check byte counts them
        // How far the cursor is moved after the header. A value above length, as 50 of 40, runs
        // past the end, and the sum then stops at the last byte of the file.
        int32_t read;
        int32_t flipAt;  // -1: none
        bool intact;
    };
    // Damage changes the result only inside the summed bytes: with 40 summed, a flip at 39 fails
    // and one at 41 passes. The long bodies hold 1297 = 4 * 320 + 17 bytes, so their flips fall in
    // the first block, in the last full one and in the 17 bytes left over.
    const Case cases[] = {
        {"a short tail", 43, 40, 40, -1, true},
        {"a short tail, damaged", 43, 40, 40, 41, true},
        {"a short tail, damaged body", 43, 40, 40, 20, false},
        {"a short tail, damaged last body byte", 43, 40, 40, 39, false},
        {"a tail longer than the body", 60, 5, 5, -1, true},
        {"a long tail, damaged", 60, 5, 5, 30, true},
        {"a long tail, damaged body", 60, 5, 5, 2, false},
        {"no tail", 40, 40, 40, -1, true},
        {"no tail, damaged first byte", 40, 40, 40, 0, false},
        {"read past the end", 40, 40, 50, -1, true},
        {"read past the end, damaged", 40, 40, 50, 39, false},
        {"a body of several blocks", 1300, 1297, 1297, -1, true},
        {"a body of several blocks, damaged in the first", 1300, 1297, 1297, 100, false},
        {"a body of several blocks, damaged in the last", 1300, 1297, 1297, 1200, false},
        {"a body of several blocks, damaged after them", 1300, 1297, 1297, 1290, false},
    };
    // The second set starts with two zero seeds, which still counts as scrambled because the third
    // is not zero.
    for (const std::array<uint8_t, 3>& seeds : {std::array<uint8_t, 3>{9, 8, 7}, std::array<uint8_t, 3>{0, 0, 3}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", first seed " << int{seeds[0]});
            std::vector<uint8_t> body(static_cast<size_t>(c.length));
            for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 29 + 5);
            FileForm form;
            form.scrambled = true;
            form.seeds = seeds;
            // The last argument limits the stored sum to the first c.summed bytes, while the whole
            // body is written.
            std::vector<uint8_t> file = FinishDataFile(kTilesetFileKind, form, body, c.summed);
            // The scrambling moves only the low bits: a high bit flipped stays flipped.
            if (c.flipAt >= 0) file[10 + static_cast<size_t>(c.flipAt)] ^= 0x40;
            ASSERT_TRUE(WriteBytesToFile(path, file));
            ASSERT_TRUE(g_DataFileReader.Open(path));
            g_DataFileReader.BeginFile(kTilesetFileKind, path);
            g_DataFileReader.Skip(c.read);
            TakeLoadMessages();
            // A flip of 0x40 moves the sum by 64 modulo 256, so a single one inside the body
            // cannot go unnoticed.
            EXPECT_EQ(g_DataFileReader.CheckFileSum(kTilesetFileKind, path), c.intact);
            EXPECT_EQ(TakeLoadMessages().find("TileSetData.dat") != std::string::npos, !c.intact);
            g_DataFileReader.Release();
        }
    }
}

TEST(FinishDataFile, HeaderBytesByHand) {
    FileForm form;
    form.utf8 = true;
    std::vector<uint8_t> file = FinishDataFile(kCommonEventFileKind, form, Bytes({7}));
    // With all seeds zero the check byte at position 2 stays 0, although the body sums to 7.
    EXPECT_EQ(file, Bytes({0, 'Z', 0, 0, 'A', 'N', 'U', 'T', 'C', 0, 7}));
    form.seeds = {1, 2, 3};
    form.utf8 = false;
    file = FinishDataFile(kMapFileKind, form, Bytes({200, 100}));
    // The map kind has a header of 20 bytes, with the seeds at 0, 3 and 9. Position 2 holds the
    // sum, 200 + 100 - 256 = 44. The body stands unchanged, because seeds alone do not scramble
    // it.
    EXPECT_EQ(file, Bytes({1, 0, 44, 2, 0, 0, 0, 0, 0, 3, 'Z', 'A', 'N', 'T', 'M', 0, 0, 0, 0, 0, 200, 100}));
}
