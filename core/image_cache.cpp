#include "core/image_cache.h"

#include <cstdint>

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

// A drive-absolute name ("D:\...") is used as it is; every other name lies in the data folder.
std::string CachedGraphicPath(const std::string& name) {
    if (name.size() >= 3 && name[1] == ':' && name[2] == '\\') return name;
    return g_DataPath + name;
}

// What went wrong on this system, for the second line of the report.
std::string DescribeImageFault(ImageLoadFault fault) {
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

}  // namespace

bool LoadGraphicFile(int x, int y, int sizeMode, const std::string& name, int64_t maxPixels) {
    if (g_GraphicCache.names.count(name)) return true;
    if (name.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(CachedGraphicPath(name), bytes)) {
        ShowErrorBox(true, TranslateMessageUtf8(L"■LoadGraphic error:以下のファイルが見つかりません"),
                     FormatString(TranslateMessageUtf8(L"■エラー:「%s」が見つかりません\n"), name.c_str()),
                     TranslateMessageUtf8(
                         L"ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
        return false;
    }
    ImageLoadFault fault = ImageLoadFault::None;
    const int image = LoadImageFromMemoryWithin(bytes.data(), bytes.size(), maxPixels, &fault);
    if (image == -1) {
        // A decode given up at the close is no fault of the file's: the game is ending.
        if (fault == ImageLoadFault::Closed) return false;
        if (IsMovieFileName(name)) {
            ShowErrorBox(true, TranslateMessageUtf8(L"■LoadGraphic error:動画ファイルは読み込めません"), name, "");
        } else {
            ShowErrorBox(true, TranslateMessageUtf8(L"【アクセスエラー】ファイルにアクセスできませんでした。 "),
                         DescribeImageFault(fault), name);
        }
        return false;
    }
    int width = 0, height = 0;
    GetImageSize(image, width, height);
    if (sizeMode == 1) {
        // Cell sizes become counts; the cells then take the whole width and height.
        x = x > 0 ? width / x : 0;
        y = y > 0 ? height / y : 0;
    }
    g_GraphicCache.names[name] = static_cast<int>(g_GraphicCache.handles.size());
    g_GraphicCache.columns.push_back(x);
    g_GraphicCache.rows.push_back(y);
    g_GraphicCache.handles.push_back({image});
    DivideImage(image, x, y, g_GraphicCache.handles.back());
    return true;
}

int GetCachedGraphic(const std::string& name, int index) {
    auto found = g_GraphicCache.names.find(name);
    if (found == g_GraphicCache.names.end()) return -1;
    const std::vector<int>& handles = g_GraphicCache.handles[found->second];
    if (index < 0 || index >= static_cast<int>(handles.size())) return -1;
    return handles[index];
}

bool ReloadCachedGraphics(int mode) {
    for (const auto& [name, entry] : g_GraphicCache.names) {
        if (name.empty()) continue;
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
        if (mode == 1) {
            DeleteHandles(handles);
            handles.clear();
            const int image = LoadImageFromMemory(bytes.data(), bytes.size());
            handles.push_back(image);
            DivideImage(image, g_GraphicCache.columns[entry], g_GraphicCache.rows[entry], handles);
        } else if (!handles.empty()) {
            // The cells are views of the whole image and show its new pixels.
            ReloadImageFromMemory(handles[0], bytes.data(), bytes.size());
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
    ImageLoadFault fault = ImageLoadFault::None;
    const int image = LoadImageFromMemoryWithin(bytes.data(), bytes.size(), kMaxImagePixels, &fault);
    const bool divided = handles && (x > 1 || y > 1);
    if (image == -1) {
        // A decode given up at the close is no fault of the file's: the game is ending.
        if (fault != ImageLoadFault::Closed) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(L"【ERROR】 ファイル[ %s ]が正常に読み込めませんでした。"),
                                      name.c_str()),
                         "", DescribeExecutionPoint());
        }
        // No cells of an earlier image stay behind for the caller to draw.
        if (divided) handles->clear();
        return -1;
    }
    if (divided) {
        handles->clear();
        handles->push_back(image);
        DivideImage(image, x, y, *handles);
    }
    return image;
}
