#include "core/image_cache.h"

#include <cstdint>
#include <iterator>
#include <utility>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "platform/image_files.h"
#include "core/error_report.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"

// process-wide: handles keyed by file name; a reset releases them with every image.
GraphicCacheRecord g_GraphicCache;

namespace {

// process-wide: the drawn frames counted for the entries' last use.
uint64_t g_DrawnFrame = 2;
// process-wide: the uncached images' pixels, by the whole image's handle, held until it is deleted.
std::map<int, DecodedCharge> g_LoadedImageCharges;

// A drive-absolute name ("D:\...") is used as it is; every other name lies in the data folder.
std::string CachedGraphicPath(const std::string& name) {
    if (name.size() >= 3 && name[1] == ':' && name[2] == '\\') return name;
    return g_DataPath + name;
}

// What went wrong on this system, for the second line of the report.
std::string DescribeImageFault(ImageLoadFault fault, bool pastRoom) {
    if (pastRoom)
        return FormatString(TranslateMessageUtf8(
                                L"読み込んだ画像と音のメモリが上限の %d MB を超えるため読み込みませんでした"),
                            static_cast<int>(kMaxDecodedBytes >> 20));
    switch (fault) {
        case ImageLoadFault::TooLarge: return TranslateMessageUtf8(L"画像が大きすぎるため読み込めませんでした");
        case ImageLoadFault::OutOfMemory: return TranslateMessageUtf8(L"画像の画素を置くメモリが足りませんでした");
        default: return TranslateMessageUtf8(L"画像として読めませんでした（壊れているか、読めない形式です）");
    }
}

void DeleteHandles(const std::vector<int>& handles) {
    for (int handle : handles)
        if (handle != -1) DeleteImage(handle);
}

size_t HandleBytes(int image) {
    int width = 0, height = 0;
    if (GetImageSize(image, width, height) != 0) return 0;
    return ImageMemoryBytes(width, height);
}

// An image of the bytes within the ledger's room and `bound`, charged to `charge`; -1 with the
// fault, and `pastRoom` when the room, not the bound, refused it.
int DecodeCharged(const std::vector<uint8_t>& bytes, int64_t bound, DecodedCharge& charge, ImageLoadFault& fault,
                  bool& pastRoom) {
    const int64_t room = DecodedPixelRoom(bound);
    fault = ImageLoadFault::None;
    const int image = LoadImageFromMemoryWithin(bytes.data(), bytes.size(), room, &fault);
    pastRoom = image == -1 && fault == ImageLoadFault::TooLarge && room < bound;
    if (image == -1 || charge.Take(HandleBytes(image))) return image;
    DeleteImage(image);
    pastRoom = true;
    return -1;
}

// True when `name` was refused for want of room and the ledger holds no less since.
bool StillRefused(const std::string& name) {
    auto found = g_GraphicCache.refused.find(name);
    if (found == g_GraphicCache.refused.end()) return false;
    if (DecodedMemoryHeld() >= found->second) return true;
    g_GraphicCache.refused.erase(found);
    return false;
}

void ReportUnreadable(const std::string& name, ImageLoadFault fault, bool pastRoom) {
    // A decode given up at the close is no fault of the file's: the game is ending.
    if (fault == ImageLoadFault::Closed) return;
    if (pastRoom) g_GraphicCache.refused[name] = DecodedMemoryHeld();
    if (IsMovieFileName(name) && !pastRoom) {
        ShowErrorBox(true, TranslateMessageUtf8(L"■LoadGraphic error:動画ファイルは読み込めません"), name, "");
    } else {
        ShowErrorBox(true, TranslateMessageUtf8(L"【アクセスエラー】ファイルにアクセスできませんでした。 "),
                     DescribeImageFault(fault, pastRoom), name);
    }
}

// The whole image of `name` and its cells appended to `handles`, charged to `hold`; false
// after the report.
bool ReadEntry(const std::vector<uint8_t>& bytes, CachedGraphicHold& hold, int columns, int rows,
               std::vector<int>& handles) {
    ImageLoadFault fault = ImageLoadFault::None;
    bool pastRoom = false;
    const int image = DecodeCharged(bytes, hold.maxPixels, hold.charge, fault, pastRoom);
    if (image == -1) {
        ReportUnreadable(hold.name, fault, pastRoom);
        return false;
    }
    handles.push_back(image);
    DivideImage(image, columns, rows, handles);
    return true;
}

void LetGo(size_t entry) {
    DeleteHandles(g_GraphicCache.handles[entry]);
    g_GraphicCache.handles[entry].clear();
    g_GraphicCache.holds[entry].charge.Set(0);
    g_GraphicCache.holds[entry].released = true;
}

// The ledger's releaser: lets go of the entries no one asked for in this drawn frame or the one
// before, and of the charges of uncached images whose handles were deleted.
bool ReleaseUnshownGraphics() {
    bool released = false;
    for (auto it = g_LoadedImageCharges.begin(); it != g_LoadedImageCharges.end();) {
        int width = 0, height = 0;
        const bool live = GetImageSize(it->first, width, height) == 0;
        released |= !live;
        it = live ? std::next(it) : g_LoadedImageCharges.erase(it);
    }
    for (size_t entry = 0; entry < g_GraphicCache.holds.size(); ++entry) {
        const CachedGraphicHold& hold = g_GraphicCache.holds[entry];
        if (hold.kept || hold.released || hold.lastFrame + 1 >= g_DrawnFrame) continue;
        LetGo(entry);
        released = true;
    }
    return released;
}

// Reads a let-go entry again with its counts; false (after the report, once) when it cannot be.
bool ReadAgain(size_t entry) {
    CachedGraphicHold& hold = g_GraphicCache.holds[entry];
    if (StillRefused(hold.name)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(CachedGraphicPath(hold.name), bytes)) {
        // Gone since: not looked for again each frame while the ledger holds as much.
        g_GraphicCache.refused[hold.name] = DecodedMemoryHeld();
        return false;
    }
    if (!ReadEntry(bytes, hold, g_GraphicCache.columns[entry], g_GraphicCache.rows[entry],
                   g_GraphicCache.handles[entry]))
        return false;
    hold.released = false;
    return true;
}

}  // namespace

bool LoadGraphicFile(int x, int y, int sizeMode, const std::string& name, int64_t maxPixels) {
    // An entry let go is read again here, as when it is drawn.
    auto cached = g_GraphicCache.names.find(name);
    if (cached != g_GraphicCache.names.end()) return CachedGraphicHandles(cached->second) != nullptr;
    if (name.empty() || StillRefused(name)) return false;
    AddDecodedMemoryReleaser(ReleaseUnshownGraphics);
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(CachedGraphicPath(name), bytes)) {
        ShowErrorBox(true, TranslateMessageUtf8(L"■LoadGraphic error:以下のファイルが見つかりません"),
                     FormatString(TranslateMessageUtf8(L"■エラー:「%s」が見つかりません\n"), name.c_str()),
                     TranslateMessageUtf8(
                         L"ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
        return false;
    }
    CachedGraphicHold hold;
    hold.name = name;
    hold.maxPixels = maxPixels;
    ImageLoadFault fault = ImageLoadFault::None;
    bool pastRoom = false;
    const int image = DecodeCharged(bytes, maxPixels, hold.charge, fault, pastRoom);
    if (image == -1) {
        ReportUnreadable(name, fault, pastRoom);
        return false;
    }
    int width = 0, height = 0;
    GetImageSize(image, width, height);
    if (sizeMode == 1) {
        // Cell sizes become counts; the cells then take the whole width and height.
        x = x > 0 ? width / x : 0;
        y = y > 0 ? height / y : 0;
    }
    hold.lastFrame = g_DrawnFrame;
    g_GraphicCache.names[name] = static_cast<int>(g_GraphicCache.handles.size());
    g_GraphicCache.columns.push_back(x);
    g_GraphicCache.rows.push_back(y);
    g_GraphicCache.handles.push_back({image});
    g_GraphicCache.holds.push_back(std::move(hold));
    DivideImage(image, x, y, g_GraphicCache.handles.back());
    return true;
}

const std::vector<int>* CachedGraphicHandles(int entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= g_GraphicCache.handles.size()) return nullptr;
    const size_t at = static_cast<size_t>(entry);
    g_GraphicCache.holds[at].lastFrame = g_DrawnFrame;
    if (g_GraphicCache.holds[at].released && !ReadAgain(at)) return nullptr;
    return &g_GraphicCache.handles[at];
}

void KeepCachedGraphic(int entry) {
    if (entry >= 0 && static_cast<size_t>(entry) < g_GraphicCache.holds.size())
        g_GraphicCache.holds[static_cast<size_t>(entry)].kept = true;
}

void NextCachedGraphicsFrame() { ++g_DrawnFrame; }

int GetCachedGraphic(const std::string& name, int index) {
    auto found = g_GraphicCache.names.find(name);
    if (found == g_GraphicCache.names.end()) return -1;
    const std::vector<int>* handles = CachedGraphicHandles(found->second);
    if (!handles || index < 0 || index >= static_cast<int>(handles->size())) return -1;
    return (*handles)[static_cast<size_t>(index)];
}

bool ReloadCachedGraphics(int mode) {
    for (const auto& [name, entry] : g_GraphicCache.names) {
        // A let-go entry is read when next asked for.
        if (name.empty() || g_GraphicCache.holds[entry].released) continue;
        const std::string path = CachedGraphicPath(name);
        std::vector<uint8_t> bytes;
        if (!ReadWholeGameFile(path, bytes)) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(L"■ReLoadGraphic error:ファイル %s が見つかりません\n%s"),
                                      path.c_str(), name.c_str()),
                         TranslateMessageUtf8(L"ファイル読み込みエラー"), "");
            return false;
        }
        std::vector<int>& handles = g_GraphicCache.handles[entry];
        CachedGraphicHold& hold = g_GraphicCache.holds[entry];
        if (mode == 1) {
            DeleteHandles(handles);
            handles.clear();
            hold.charge.Set(0);
            if (!ReadEntry(bytes, hold, g_GraphicCache.columns[entry], g_GraphicCache.rows[entry], handles))
                handles.push_back(-1);
        } else if (!handles.empty()) {
            // The cells are views of the whole image and show its new pixels.
            ReloadImageFromMemory(handles[0], bytes.data(), bytes.size());
            hold.charge.Set(HandleBytes(handles[0]));
        }
    }
    return true;
}

bool ReleaseCachedGraphics() {
    for (const std::vector<int>& handles : g_GraphicCache.handles) DeleteHandles(handles);
    g_GraphicCache = GraphicCacheRecord();
    return true;
}

int LoadImageDivided(int x, int y, std::vector<int>* handles, bool quiet, const std::string& name) {
    if (name.empty()) return -1;
    const std::string path = g_DataPath + name;
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(path, bytes)) {
        if (!quiet) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(L"■ファイル %s (分割 %d,%d)が見つかりません\n"),
                                      path.c_str(), x, y),
                         TranslateMessageUtf8(L"ファイル読み込みエラー"), "");
        }
        return -1;
    }
    AddDecodedMemoryReleaser(ReleaseUnshownGraphics);
    DecodedCharge charge;
    ImageLoadFault fault = ImageLoadFault::None;
    bool pastRoom = false;
    const int image = DecodeCharged(bytes, kMaxImagePixels, charge, fault, pastRoom);
    const bool divided = handles && (x > 1 || y > 1);
    if (image == -1) {
        // A decode given up at the close is no fault of the file's: the game is ending.
        if (fault != ImageLoadFault::Closed) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(L"【ERROR】 ファイル[ %s ]が正常に読み込めませんでした。"),
                                      name.c_str()),
                         pastRoom ? DescribeImageFault(fault, true) : "", DescribeExecutionPoint());
        }
        // No cells of an earlier image stay behind for the caller to draw.
        if (divided) handles->clear();
        return -1;
    }
    g_LoadedImageCharges[image] = std::move(charge);
    if (divided) {
        handles->clear();
        handles->push_back(image);
        DivideImage(image, x, y, *handles);
    }
    return image;
}
