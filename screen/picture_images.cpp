#include "screen/picture_images.h"

#include <algorithm>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "platform/movie.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "screen/game_picture.h"
#include "screen/picture_memory.h"
#include "screen/picture_movie.h"

PictureImageRegistry g_PictureImageRegistry;

namespace {

void ReleaseEntry(PictureImageEntry& entry) {
    for (const PictureImageEntry::Cut& cut : entry.cuts) DeleteImage(cut.handle);
    for (int cell : entry.cells) DeleteImage(cell);
    if (entry.ownsImage && entry.image > 0) DeleteImage(entry.image);
}

void ReportLoad(const std::string& what) {
    ShowErrorBox(true, TranslateMessageUtf8(L"【ピクチャ表示】ファイル読み込みエラー"), what, DescribeExecutionPoint());
}

void ReleaseFilteredHandles(FilteredPictureImage& f) {
    for (int cell : f.cells) DeleteImage(cell);
    DeleteImage(f.image);
}

// Loads the file of a picture source, refused on its declared size when its pixels would not fit
// in the pictures' room; -1 after the report the game shows.
int LoadPictureFile(const std::string& fileName) {
    if (fileName.empty() || fileName == "<<ERROR>>") return -1;
    std::string path = PicturePath(fileName);
    if (!GameFileExists(path)) {
        ReportLoad(ReplaceAll(TranslateMessageUtf8(L"%s が見つかりません"), "%s", path));
        return -1;
    }
    MovieFrameRefusal refused;
    const int64_t roomPixels = static_cast<int64_t>(std::min<size_t>(PictureMemoryRoom() / 4, INT64_MAX));
    int image = LoadImageOrMovieFile(path, &refused, roomPixels);
    if (image != -1) return image;
    // A decode the close cut short says nothing of the file: the game is ending.
    if (IsWindowClosing()) return -1;
    if (refused.pastRoom) {
        ReportPictureMemoryFull(path);
        return -1;
    }
    // A movie refused for the frame its header claims is said to be that, not damaged data.
    if (refused.width > 0 || refused.height > 0) {
        ReportLoad(FormatString(
            TranslateMessageUtf8(
                L"%s は動画のフレームの大きさ %dx%d が上限の一辺 %d ピクセルを超えるため、読み込みませんでした。"),
            path.c_str(), refused.width, refused.height, kMaxMovieSide));
    } else {
        ReportLoad(ReplaceAll(TranslateMessageUtf8(
                                  L"%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。"),
                              "%s", path));
    }
    return -1;
}

// False (after the report) when a newly loaded image finds no room among the pictures' memory;
// the image is let go.
bool TakeImageMemory(int image) {
    int width = 0, height = 0;
    if (GetImageSize(image, width, height) != 0) width = height = 0;
    if (TakePictureMemory(ImageMemoryBytes(width, height))) return true;
    DeleteImage(image);
    return false;
}

// The first entry holding the decoded pixels of `fileName` (no movie, whose clock is its own),
// or nullptr.
const PictureImageEntry* DecodedSource(const std::string& fileName) {
    for (const PictureImageEntry& e : g_PictureImageRegistry.entries)
        if (e.fileName == fileName && e.ownsImage && !e.sharesPixels && !(e.kindBits & 1) && e.width > 0) return &e;
    return nullptr;
}

// A view of the whole image of `source`, sharing its pixels.
int ViewOf(const PictureImageEntry& source) { return DeriveSubImage(source.image, 0, 0, source.width, source.height); }

// The capture named by a source, or 0 when the name is no capture.
int CaptureHandle(const std::string& fileName) {
    if (fileName == "<SCREENSHOT>") return g_CoreState.systemState.screenCapture;
    if (fileName == "<MAP_SCREENSHOT>") return g_CoreState.systemState.mapCapture;
    return 0;
}

bool IsCaptureOrReservedName(const std::string& fileName) {
    return !fileName.empty() && fileName[0] == '<' && fileName.compare(0, 2, "<<") != 0;
}

PictureImageEntry MakeEntry(const std::string& fileName, int columns, int rows, int image, bool owned) {
    PictureImageEntry entry;
    entry.fileName = fileName;
    entry.columns = columns;
    entry.rows = rows;
    entry.image = image;
    entry.ownsImage = owned;
    if (GetImageSize(image, entry.width, entry.height) != 0) entry.width = entry.height = 0;
    entry.usedColumns = columns;
    entry.usedRows = rows;
    if (entry.width > 0 && (columns > entry.width || rows > entry.height)) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(
                                      L"分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d"),
                                  columns, rows, entry.width, entry.height),
                     DescribeExecutionPoint(), "");
        entry.usedColumns = entry.usedRows = 1;
    }
    entry.usedColumns = std::max(entry.usedColumns, 1);
    entry.usedRows = std::max(entry.usedRows, 1);
    entry.cellWidth = entry.width / entry.usedColumns;
    entry.cellHeight = entry.height / entry.usedRows;
    if (entry.width > 0) DivideImage(image, entry.usedColumns, entry.usedRows, entry.cells);
    return entry;
}

}  // namespace

std::string PicturePath(const std::string& fileName) {
    return (fileName.compare(0, 2, "<<") == 0 ? g_ExeFolder : g_DataPath) + fileName;
}

int FindPictureImage(const std::string& fileName, int columns, int rows) {
    const std::vector<PictureImageEntry>& entries = g_PictureImageRegistry.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].columns == columns && entries[i].rows == rows && entries[i].fileName == fileName)
            return static_cast<int>(i);
    }
    return -1;
}

void ReleasePictureImages(const std::string& fileName) {
    std::vector<PictureImageEntry>& entries = g_PictureImageRegistry.entries;
    auto named = [&](PictureImageEntry& e) { return e.fileName == fileName; };
    for (PictureImageEntry& e : entries)
        if (named(e)) ReleaseEntry(e);
    entries.erase(std::remove_if(entries.begin(), entries.end(), named), entries.end());
}

void ClearPictureImages() {
    for (PictureImageEntry& e : g_PictureImageRegistry.entries) ReleaseEntry(e);
    g_PictureImageRegistry.entries.clear();
    for (FilteredPictureImage& f : g_PictureImageRegistry.filtered) ReleaseFilteredHandles(f);
    g_PictureImageRegistry.filtered.clear();
}

FilteredPictureImage* FindFilteredImage(int image) {
    for (FilteredPictureImage& f : g_PictureImageRegistry.filtered)
        if (f.image == image) return &f;
    return nullptr;
}

void ReleaseFilteredImage(int image) {
    std::vector<FilteredPictureImage>& filtered = g_PictureImageRegistry.filtered;
    auto it =
        std::find_if(filtered.begin(), filtered.end(), [&](const FilteredPictureImage& f) { return f.image == image; });
    if (it == filtered.end() || --it->users > 0) return;
    ReleaseFilteredHandles(*it);
    filtered.erase(it);
}

void ReloadPictureImage(PictureImageEntry& e, bool anew) {
    const bool capture = !e.ownsImage;
    if (!anew) {
        std::vector<uint8_t> bytes;
        if (!capture && !(e.kindBits & 1) && !e.sharesPixels && ReadWholeGameFile(PicturePath(e.fileName), bytes))
            ReloadImageFromMemory(e.image, bytes.data(), bytes.size());
        return;
    }
    ReleaseEntry(e);
    // Entries are reloaded in order: the one whose pixels a view shares is reloaded before it.
    const PictureImageEntry* source = e.sharesPixels ? DecodedSource(e.fileName) : nullptr;
    const int image = capture  ? CaptureHandle(e.fileName)
                      : source ? ViewOf(*source)
                               : LoadImageOrMovieFile(PicturePath(e.fileName));
    // Cut by the counts used before, so a division error is not reported a second time.
    PictureImageEntry fresh = MakeEntry(e.fileName, e.usedColumns, e.usedRows, image, !capture);
    fresh.sharesPixels = source != nullptr;
    fresh.columns = e.columns;
    fresh.rows = e.rows;
    fresh.kindBits = IsMovieImage(image) ? e.kindBits | 1 : 0;
    e = std::move(fresh);
}

int CutPictureCell(int cell, int x, int y, int width, int height) {
    for (PictureImageEntry& e : g_PictureImageRegistry.entries) {
        if (std::find(e.cells.begin(), e.cells.end(), cell) == e.cells.end()) continue;
        for (const PictureImageEntry::Cut& c : e.cuts)
            if (c.cell == cell && c.x == x && c.y == y && c.width == width && c.height == height) return c.handle;
        int handle = DeriveSubImage(cell, x, y, width, height);
        if (handle != -1) e.cuts.push_back({cell, x, y, width, height, handle});
        return handle;
    }
    return -1;
}

bool Game_Picture::LoadImage(int columns, int rows, const std::string& fileName) {
    int found = FindPictureImage(fileName, columns, rows);
    const bool made = found < 0;
    if (made) {
        bool capture = IsCaptureOrReservedName(fileName);
        // Another division of a file already shown shares its pixels.
        const PictureImageEntry* source = capture ? nullptr : DecodedSource(fileName);
        int image = capture ? CaptureHandle(fileName) : source ? ViewOf(*source) : LoadPictureFile(fileName);
        if (!capture && image == -1) return false;
        if (!capture && !source && !TakeImageMemory(image)) return false;
        // Content decides what is a movie: a movie name holding an image is shown as the image.
        const int loopFlag = StartPictureMovie(*this, image, PicturePath(fileName));
        PictureImageEntry entry = MakeEntry(fileName, columns, rows, image, !capture);
        entry.sharesPixels = source != nullptr;
        entry.kindBits = (IsMovieImage(image) ? 1 : 0) | (loopFlag ? 2 : 0);
        g_PictureImageRegistry.entries.push_back(std::move(entry));
        found = static_cast<int>(g_PictureImageRegistry.entries.size() - 1);
    }
    const PictureImageEntry& entry = g_PictureImageRegistry.entries[static_cast<size_t>(found)];
    imageHandle = entry.image;
    previousSubImages = std::move(subImages);
    subImages = entry.cells;
    previousCellWidth = cellWidth;
    previousCellHeight = cellHeight;
    imageWidth = entry.width;
    imageHeight = entry.height;
    cellWidth = entry.cellWidth;
    cellHeight = entry.cellHeight;
    movie = entry.kindBits & 1;
    loop = (entry.kindBits >> 1) & 1;
    shapeKind = -1;
    shapeFill = 1;
    // The picture that made the entry takes the counts its cells were cut by (1 x 1 after a
    // division error); one that found it takes the counts it asked for, over the same cells.
    this->columns = made ? entry.usedColumns : columns;
    this->rows = made ? entry.usedRows : rows;
    return true;
}
