/*
 * Checks the cache that loads image files, cuts them into cells and keeps the handles under the
 * name asked for. Tests write PNGs whose pixels encode their own position, load them through
 * LoadGraphicFile, and then read g_GraphicCache and single pixels to see which part of which file
 * a handle shows. In an entry's handle list, element 0 is the whole image and the cells follow row
 * by row. Failures are judged by the error log and by the count of live handles. LoadImageDivided
 * is tested beside it, as it cuts in the same way but leaves the handles with the caller.
 */
#include "core/image_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/flat_png.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives each test its own game folder with a Data folder inside, and a started platform. The
// cache, the paths and the core state are process globals, so they are set up and put back around
// each test.
class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFolder_ = g_ExeFolder, savedDataPath_ = g_DataPath;
        g_ExeFolder = temp_.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(temp_.path() / "Data/img");
        g_UiLanguage = 0;
        g_IsTestPlay = 0;
        ResetThroughCore();
        // Reports reach the log in the Run scene; the failure test switches to Reset for a while
        // to silence them. It is set after ResetThroughCore so that the reset cannot undo it.
        g_CoreState.runtime.request.scene = SceneState::Run;
        ASSERT_EQ(StartPlatform(), 0);
    }
    void TearDown() override {
        // The cached handles are given back while the graphics layer is still up, before the two
        // shutdown calls. gtest runs TearDown even when the assertion in SetUp has failed.
        ReleaseCachedGraphics();
        ResetThroughCore();
        ShutdownPlatform();
        ShutdownGraphics();
        g_ExeFolder = savedFolder_, g_DataPath = savedDataPath_;
        g_IsTestPlay = 0;
    }
    // A PNG whose pixel (x, y) is 0xFF000000 | x << 8 | y, so every pixel tells where it lies.
    void WriteImage(const std::string& relative, int width, int height, int tint = 0) {
        // An ASSERT in this helper leaves only the helper, not the test that called it; the test
        // then goes on without its file.
        const int image = CreateImage(width, height);
        ASSERT_NE(image, -1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetImagePixel(image, x, y, Pixel(x, y, tint));
        ASSERT_EQ(SaveImagePng(image, temp_.file("Data/" + relative)), 0);
        // The image served only to write the file. Deleting it keeps the handle counts in the
        // tests down to what the code under test creates.
        DeleteImage(image);
    }
    // Tint goes in bits 16 to 23, x in 8 to 15 and y in 0 to 7, so Pixel(10, 4, 0x40) is
    // 0xFF400A04. Coordinates must stay below 256, or x would run into the tint and y into x.
    static uint32_t Pixel(int x, int y, int tint = 0) {
        return 0xFF000000u | static_cast<uint32_t>(tint) << 16 | static_cast<uint32_t>(x) << 8 |
               static_cast<uint32_t>(y);
    }
    std::string Log() const { return ReadFileText(temp_.path() / "Game_ErrorLog.txt"); }
    // A first report line as the log shows it: from the game folder on, CR LF line ends.
    std::string ShownFirstLine(const std::string& line) const {
        // Everything before the game folder is dropped along with the folder itself: with the
        // folder "/g/", "error: /g/Data/b.png" becomes "Data/b.png". A line that does not name the
        // folder is kept whole.
        const size_t at = line.find(g_ExeFolder);
        return WithCrLfLineEnds(at == std::string::npos ? line : line.substr(at + g_ExeFolder.size()));
    }
    void ClearLog() { std::filesystem::remove(temp_.path() / "Game_ErrorLog.txt"); }
    static int Size(int image, bool width) {
        int w = 0, h = 0;
        GetImageSize(image, w, h);
        return width ? w : h;
    }

    TempFolder temp_;
    std::string savedFolder_, savedDataPath_;
};

TEST_F(ImageCacheTest, OneEntryPerNameWithCellsCutByCount) {
    WriteImage("img/a.png", 100, 70);
    // With 0 as the third argument, 3 and 1 are counts of columns and rows. The entry then holds 1
    // + 3 x 1 = 4 handles, each cell 100 / 3 = 33 pixels wide.
    ASSERT_TRUE(LoadGraphicFile(3, 1, 0, "img/a.png"));
    ASSERT_EQ(g_GraphicCache.names.size(), 1u);
    // The name maps to an index, and that same index selects the entry in columns, rows and
    // handles, so the three must stay in step.
    const int entry = g_GraphicCache.names.at("img/a.png");
    EXPECT_EQ(g_GraphicCache.columns[entry], 3);
    EXPECT_EQ(g_GraphicCache.rows[entry], 1);
    const std::vector<int>& handles = g_GraphicCache.handles[entry];
    ASSERT_EQ(handles.size(), 4u);
    EXPECT_EQ(Size(handles[0], true), 100);
    // Cells 33 wide at x = 0, 33 and 66; the last pixel column belongs to no cell.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Size(handles[1 + i], true), 33);
        EXPECT_EQ(Size(handles[1 + i], false), 70);
        EXPECT_EQ(GetImagePixel(handles[1 + i], 0, 5), Pixel(33 * i, 5));
    }

    // A second request with another division reuses the first.
    const int before = CountImageHandles();
    // The name alone decides whether an image is cached. The 5 by 5 division is ignored, the call
    // still succeeds, and no handle is created.
    EXPECT_TRUE(LoadGraphicFile(5, 5, 0, "img/a.png"));
    EXPECT_EQ(g_GraphicCache.names.size(), 1u);
    EXPECT_EQ(g_GraphicCache.columns[entry], 3);
    EXPECT_EQ(CountImageHandles(), before);
    EXPECT_EQ(GetCachedGraphic("img/a.png", 2), handles[2]);
    // Valid elements are 0 to 3 here. An element past the end and a name that was never loaded
    // both give -1, and asking does not load the file.
    EXPECT_EQ(GetCachedGraphic("img/a.png", 4), -1);
    EXPECT_EQ(GetCachedGraphic("img/b.png", 0), -1);
}

TEST_F(ImageCacheTest, CellSizesBecomeCountsThatCoverTheImage) {
    WriteImage("chips.png", 100, 70);
    // With 1 as the third argument, 32 and 32 are cell sizes. They become 100 / 32 = 3 columns and
    // 70 / 32 = 2 rows, and the image is then divided by those counts, so cells come out 33 by 35
    // and not 32 by 32.
    ASSERT_TRUE(LoadGraphicFile(32, 32, 1, "chips.png"));
    const int entry = g_GraphicCache.names.at("chips.png");
    EXPECT_EQ(g_GraphicCache.columns[entry], 3);
    EXPECT_EQ(g_GraphicCache.rows[entry], 2);
    const std::vector<int>& handles = g_GraphicCache.handles[entry];
    ASSERT_EQ(handles.size(), 7u);
    EXPECT_EQ(Size(handles[1], true), 33);
    EXPECT_EQ(Size(handles[1], false), 35);
    // Column 2 of row 1 is element 1 + 1 x 3 + 2.
    EXPECT_EQ(GetImagePixel(handles[6], 0, 0), Pixel(66, 35));

    // No cells for a count of 0.
    WriteImage("whole.png", 8, 8);
    // A zero in either count leaves only the whole image, one handle, and the load still succeeds.
    ASSERT_TRUE(LoadGraphicFile(0, 4, 0, "whole.png"));
    EXPECT_EQ(g_GraphicCache.handles[g_GraphicCache.names.at("whole.png")].size(), 1u);
}

// The names are kept as given; the file layer finds the file whatever its case on disk.
TEST_F(ImageCacheTest, NamesDifferingInCaseAreTwoEntriesOfOneFile) {
    WriteImage("img/Face.png", 4, 4);
    ASSERT_TRUE(LoadGraphicFile(1, 1, 0, "img/face.png"));
    ASSERT_TRUE(LoadGraphicFile(1, 1, 0, "IMG\\FACE.PNG"));
    EXPECT_EQ(g_GraphicCache.names.size(), 2u);
    EXPECT_EQ(g_GraphicCache.names.at("img/face.png"), 0);
    EXPECT_EQ(g_GraphicCache.names.at("IMG\\FACE.PNG"), 1);
    // Two keys mean two separate loads, so the same file is held twice under different handles.
    // The entries are numbered in the order they were loaded.
    EXPECT_NE(GetCachedGraphic("img/face.png", 0), GetCachedGraphic("IMG\\FACE.PNG", 0));
    EXPECT_EQ(Log(), "");
}

TEST_F(ImageCacheTest, ReleaseDeletesEveryHandleAndAllowsLoadingAgain) {
    const int baseline = CountImageHandles();
    WriteImage("a.png", 16, 16);
    WriteImage("b.png", 16, 16);
    ASSERT_TRUE(LoadGraphicFile(2, 2, 0, "a.png"));
    ASSERT_TRUE(LoadGraphicFile(4, 1, 0, "b.png"));
    // Each image adds its whole picture and its cells: 1 + 2 x 2 for a.png and 1 + 4 x 1 for
    // b.png.
    EXPECT_EQ(CountImageHandles(), baseline + 5 + 5);
    EXPECT_TRUE(ReleaseCachedGraphics());
    EXPECT_EQ(CountImageHandles(), baseline);
    EXPECT_TRUE(g_GraphicCache.names.empty());
    EXPECT_TRUE(g_GraphicCache.handles.empty());
    EXPECT_TRUE(g_GraphicCache.columns.empty());
    EXPECT_TRUE(g_GraphicCache.rows.empty());
    ASSERT_TRUE(LoadGraphicFile(1, 1, 0, "b.png"));
    // b.png had index 1 before the release. Numbering starts again at 0, so an index must not be
    // kept across ReleaseCachedGraphics.
    EXPECT_EQ(g_GraphicCache.names.at("b.png"), 0);
}

// Missing, damaged and non-image files: a report, nothing cached, the game goes on.
TEST_F(ImageCacheTest, FilesThatGiveNoImageAreReportedAndNotCached) {
    WriteImage("good.png", 8, 8);
    const std::string png = ReadFileText(temp_.path() / "Data/good.png");
    WriteFileText(temp_.path() / "Data/truncated.png", png.substr(0, png.size() / 2));
    std::string corrupted = png;
    // The signature and the header chunk of a PNG take the first 33 bytes, so damage from offset
    // 40 leaves the stated size readable and spoils what follows. XOR with a value other than zero
    // changes each byte it touches.
    for (size_t i = 40; i < corrupted.size() && i < 80; ++i) corrupted[i] = static_cast<char>(corrupted[i] ^ 0x5A);
    WriteFileText(temp_.path() / "Data/corrupted.png", corrupted);
    WriteFileText(temp_.path() / "Data/empty.png", "");
    WriteFileText(temp_.path() / "Data/clip.mp4", "not an image");
    WriteFileText(temp_.path() / "Data/CLIP2.Ogv", "not an image");
    WriteFileText(temp_.path() / "Data/clip.webm", "not an image");

    // A header that asks for more pixels than any image may have, and one past a chip's bound.
    WriteFileText(temp_.path() / "Data/huge.png", MakePng(16385, 2, 8, false, {}));
    // 4097 x 4096 is 16,781,312 pixels, refused under kMaxChipImagePixels, while the 4000 x 4000
    // chip of the memory test is within it. No pixel bytes are supplied, so the refusal has to
    // rest on the size in the header.
    WriteFileText(temp_.path() / "Data/big chip.png", MakePng(4097, 4096, 8, false, {}));

    const std::string missing = TranslateMessageUtf8(L"■LoadGraphic error:以下のファイルが見つかりません");
    const std::string movie = TranslateMessageUtf8(L"■LoadGraphic error:動画ファイルは読み込めません");
    // Why the bytes gave no image, as it happened here.
    const std::string access =
        std::string(TranslateMessageUtf8(L"【アクセスエラー】ファイルにアクセスできませんでした。 ")) + "\r\n" +
        TranslateMessageUtf8(L"画像として読めませんでした（壊れているか、読めない形式です）");
    const std::string tooLarge = TranslateMessageUtf8(L"画像が大きすぎるため読み込めませんでした");
    // The cause depends on more than the contents. The mp4 and Ogv names are refused as movies
    // whatever their case, but webm is tried as an image and fails as unreadable. The folder "img"
    // exists, yet counts as a file not found.
    struct Case {
        const char* name;
        std::string message;
        int64_t maxPixels = kMaxImagePixels;
    } cases[] = {
        {"nothing.png", missing},  {"truncated.png", access},
        {"corrupted.png", access}, {"empty.png", access},
        {"clip.mp4", movie},       {"CLIP2.Ogv", movie},
        {"clip.webm", access},     {"img", missing},
        {"huge.png", tooLarge},    {"big chip.png", tooLarge, kMaxChipImagePixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case so that a message left by an earlier one cannot satisfy
        // the search.
        ClearLog();
        EXPECT_FALSE(LoadGraphicFile(1, 1, 0, c.name, c.maxPixels));
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        EXPECT_NE(Log().find(c.name), std::string::npos);
        EXPECT_EQ(g_GraphicCache.names.count(c.name), 0u);
    }
    // No handle is left behind (the report itself is silenced for the count).
    g_CoreState.runtime.request.scene = SceneState::Reset;
    // The baseline is taken after the first round, and all cases are then repeated. A failure that
    // kept a partly built image would raise the count.
    const int baseline = CountImageHandles();
    for (const Case& c : cases) EXPECT_FALSE(LoadGraphicFile(1, 1, 0, c.name, c.maxPixels));
    EXPECT_EQ(CountImageHandles(), baseline);
    g_CoreState.runtime.request.scene = SceneState::Run;
    // A name whose lines outgrow any fixed text is reported whole.
    const std::string longName(2000, 'n');
    ClearLog();
    EXPECT_FALSE(LoadGraphicFile(1, 1, 0, longName));
    EXPECT_NE(Log().find(longName), std::string::npos);

    ClearLog();
    // An empty name fails without a report, unlike a name whose file is missing.
    EXPECT_FALSE(LoadGraphicFile(1, 1, 0, ""));
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(g_GraphicCache.names.empty());
    // The game goes on: a good file still loads.
    EXPECT_TRUE(LoadGraphicFile(1, 1, 0, "good.png"));
}

// A chip within its bound on a machine short of memory is reported as that, not as a file that
// could not be read; once memory is back it loads.
TEST_F(ImageCacheTest, ImageWithoutMemoryForItsPixelsIsReportedAsSuch) {
    // At 4 bytes a pixel this needs 64,000,000 bytes, against 32 MiB, or 33,554,432, allowed in
    // the block below.
    WriteFlatPng(temp_.path() / "Data/chip.png", 4000, 4000);
    {
        // Pixels of 61 MiB do not fit; the report's own needs do.
        FailingAllocations shortOfMemory(32u << 20);
        EXPECT_FALSE(LoadGraphicFile(1, 1, 0, "chip.png", kMaxChipImagePixels));
    }
    EXPECT_NE(Log().find(TranslateMessageUtf8(L"画像の画素を置くメモリが足りませんでした")), std::string::npos)
        << Log();
    EXPECT_NE(Log().find("chip.png"), std::string::npos);
    // The allocation limit ended with the block. Success under the same name also shows that the
    // failed attempt left no entry behind to be reused.
    EXPECT_TRUE(LoadGraphicFile(1, 1, 0, "chip.png", kMaxChipImagePixels));
}

TEST_F(ImageCacheTest, DriveNamesAreOpenedAsGivenOthersInTheDataFolder) {
    // "D:\..." is a path of its own; on this system it names a file relative to the working folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    // Creates a folder literally called "D:" in the temporary folder. Its image is 6 pixels wide
    // and the one in the data folder 4, so the width tells which file was opened.
    std::filesystem::create_directories(temp_.path() / "D:/img");
    WriteImage("img/a.png", 4, 4);
    const int image = CreateImage(6, 6);
    ASSERT_EQ(SaveImagePng(image, temp_.file("D:/img/a.png")), 0);
    DeleteImage(image);
    std::filesystem::current_path(temp_.path());
    const bool drive = LoadGraphicFile(1, 1, 0, "D:\\img\\a.png");
    const bool slash = LoadGraphicFile(1, 1, 0, "D:/img/a.png");
    const bool relative = LoadGraphicFile(1, 1, 0, "img\\a.png");
    // The working folder belongs to the whole process, so it is restored before the assertions,
    // which could otherwise end the test early and leave it changed. That is why the three results
    // are stored first.
    std::filesystem::current_path(saved);
    ASSERT_TRUE(drive);
    EXPECT_EQ(Size(GetCachedGraphic("D:\\img\\a.png", 0), true), 6);
    EXPECT_FALSE(slash);  // looked for under the data folder
    ASSERT_TRUE(relative);
    EXPECT_EQ(Size(GetCachedGraphic("img\\a.png", 0), true), 4);
}

TEST_F(ImageCacheTest, ReloadInPlaceKeepsHandlesAndShowsNewPixels) {
    WriteImage("a.png", 20, 10);
    WriteImage("b.png", 20, 10);
    ASSERT_TRUE(LoadGraphicFile(2, 1, 0, "a.png"));
    ASSERT_TRUE(LoadGraphicFile(2, 1, 0, "b.png"));
    // This is a copy, not a reference, so that it still holds the old handles when the entry is
    // compared after the reload.
    const std::vector<int> before = g_GraphicCache.handles[0];
    WriteImage("a.png", 20, 10, 0x40);
    // Mode 0 puts the new pixels behind the existing handles, for the whole image and for its
    // cells. Cell 2 starts at x = 20 / 2 = 10, and both handles must show the new tint.
    ASSERT_TRUE(ReloadCachedGraphics(0));
    EXPECT_EQ(g_GraphicCache.handles[0], before);
    EXPECT_EQ(GetImagePixel(before[0], 3, 4), Pixel(3, 4, 0x40));
    EXPECT_EQ(GetImagePixel(before[2], 0, 4), Pixel(10, 4, 0x40));

    // Mode 1: new handles, cut with the stored counts.
    const int handles = CountImageHandles();
    // The file is now twice as wide. The stored count of 2 columns is applied to the new width, so
    // cells grow from 10 to 20 pixels. The unchanged handle count shows that the old handles were
    // deleted.
    WriteImage("b.png", 40, 10, 0x11);
    ASSERT_TRUE(ReloadCachedGraphics(1));
    EXPECT_EQ(CountImageHandles(), handles);
    const std::vector<int>& b = g_GraphicCache.handles[g_GraphicCache.names.at("b.png")];
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(Size(b[1], true), 20);
    EXPECT_EQ(GetImagePixel(b[2], 0, 0), Pixel(20, 0, 0x11));
}

TEST_F(ImageCacheTest, ReloadStopsAtTheFirstMissingFileInKeyOrder) {
    for (const char* name : {"a.png", "b.png", "c.png"}) WriteImage(name, 8, 8);
    // Loading in the order c, b, a gives c.png index 0, which sets load order apart from key
    // order. The reload goes by key: a.png is renewed, b.png is missing and stops it, and c.png is
    // not reached.
    for (const char* name : {"c.png", "b.png", "a.png"}) ASSERT_TRUE(LoadGraphicFile(1, 1, 0, name));
    std::filesystem::remove(temp_.path() / "Data/b.png");
    WriteImage("a.png", 8, 8, 0x22);
    WriteImage("c.png", 8, 8, 0x33);
    const int bHandle = GetCachedGraphic("b.png", 0);
    const int cHandle = GetCachedGraphic("c.png", 0);
    ClearLog();
    EXPECT_FALSE(ReloadCachedGraphics(1));
    EXPECT_EQ(GetImagePixel(GetCachedGraphic("a.png", 0), 1, 1), Pixel(1, 1, 0x22));
    EXPECT_EQ(GetCachedGraphic("b.png", 0), bHandle);
    EXPECT_EQ(GetCachedGraphic("c.png", 0), cHandle);
    // The file on disk already has tint 0x33, so an untinted pixel shows that c.png was not read
    // again. The entry of b.png also keeps its old handle although its file is gone.
    EXPECT_EQ(GetImagePixel(cHandle, 1, 1), Pixel(1, 1));
    const std::string log = Log();
    const std::string first =
        FormatString(TranslateMessageUtf8(L"■ReLoadGraphic error:ファイル %s が見つかりません\n%s"),
                     (g_DataPath + "b.png").c_str(), "b.png");
    EXPECT_NE(log.find(ShownFirstLine(first)), std::string::npos) << log;
    EXPECT_NE(log.find(TranslateMessageUtf8(L"ファイル読み込みエラー")), std::string::npos);
    EXPECT_EQ(log.find("c.png"), std::string::npos);
}

TEST_F(ImageCacheTest, DividedImagesForTheCaller) {
    WriteImage("win.png", 30, 20);
    const int baseline = CountImageHandles();
    // 77 is a marker, not a handle; it shows whether the call touched the list.
    std::vector<int> list = {77};
    const int whole = LoadImageDivided(1, 1, &list, false, "win.png");
    ASSERT_NE(whole, -1);
    EXPECT_EQ(list, std::vector<int>{77});  // one cell: the list is left alone
    // Six cells replace the marker with 7 handles, the returned one first. Element 5 is 1 + 1 x 3
    // + 1, column 1 of row 1, so its corner is pixel (10, 10) of the file.
    const int cut = LoadImageDivided(3, 2, &list, false, "win.png");
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0], cut);
    EXPECT_EQ(Size(list[1], true), 10);
    EXPECT_EQ(GetImagePixel(list[5], 0, 0), Pixel(10, 10));
    EXPECT_EQ(LoadImageDivided(2, 2, nullptr, false, "win.png") != -1, true);
    EXPECT_EQ(g_GraphicCache.names.size(), 0u);
    DeleteImage(whole);
    for (int h : list) DeleteImage(h);
    // The one handle left over belongs to the load with a null list, whose result was only
    // compared with -1. It also shows that without a list no cells are left behind.
    EXPECT_EQ(CountImageHandles(), baseline + 1);

    ClearLog();
    // The fourth argument silences the report of a missing file. An empty name is silent even
    // without it, and both give -1.
    EXPECT_EQ(LoadImageDivided(2, 2, &list, true, "none.png"), -1);
    EXPECT_EQ(LoadImageDivided(2, 2, &list, false, ""), -1);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(LoadImageDivided(2, 3, &list, false, "none.png"), -1);
    const std::string missing = FormatString(TranslateMessageUtf8(L"■ファイル %s (分割 %d,%d)が見つかりません\n"),
                                             (g_DataPath + "none.png").c_str(), 2, 3);
    EXPECT_NE(Log().find(ShownFirstLine(missing)), std::string::npos) << Log();

    // A file that gives no image is reported even when quiet, with the execution point.
    WriteFileText(temp_.path() / "Data/bad.png", "\x89PNG\r\n\x1a\n broken");
    ClearLog();
    // 5 and 6 are markers as well. A failed load must empty the list, so that the caller is not
    // left with numbers that look like handles.
    list = {5, 6};
    EXPECT_EQ(LoadImageDivided(2, 2, &list, true, "bad.png"), -1);
    const std::string failed = TranslateMessageUtf8(L"【ERROR】 ファイル[ %s ]が正常に読み込めませんでした。");
    // Only the text before the %s is searched for, since the place of the name is filled in the
    // log.
    EXPECT_NE(Log().find(failed.substr(0, failed.find('%'))), std::string::npos) << Log();
    EXPECT_NE(Log().find("bad.png"), std::string::npos);
    EXPECT_TRUE(list.empty());

    g_IsTestPlay = 1;
    // In test play a load without a list still returns the whole image, 30 pixels wide.
    const int testPlay = LoadImageDivided(1, 1, nullptr, false, "win.png");
    EXPECT_EQ(Size(testPlay, true), 30);
}

}  // namespace
