#include "screen/icon_table.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "screen/font_cache.h"

// process-wide: read again from the game's data at every reset.
IconTable g_IconTable;

namespace {

constexpr const char* kIconFolder = "BasicData/";
constexpr const char* kIconListFile = "EncodedIconList.xxxxx";
// A list of 10000 long file names stays far below this; a bigger file is no icon list.
constexpr int64_t kMaxIconListBytes = 4 * 1024 * 1024;

// "icon" + 0..maxMiddle characters + ".png", any case (the game's platform matches its "?"
// wildcards to no character before the dot too).
bool MatchesIconPattern(const std::string& name, size_t maxMiddle) {
    if (name.size() < 8 || name.size() > 8 + maxMiddle) return false;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(name.substr(0, 4)) == "icon" && lower(name.substr(name.size() - 4)) == ".png";
}

void ClearTable() {
    for (int handle : g_IconTable.iconHandles)
        if (handle > 0) DeleteImage(handle);
    g_IconTable = IconTable();
}

// The list's entries, or the icon images of the folder when there is no list.
std::vector<IconListEntry> FindIcons() {
    const std::string listPath = g_DataPath + kIconFolder + kIconListFile;
    std::vector<uint8_t> bytes;
    switch (ReadWholeGameFileWithin(listPath, bytes, kMaxIconListBytes)) {
        case WholeFileRead::Read: return ParseIconList(std::string(bytes.begin(), bytes.end()));
        case WholeFileRead::TooLarge:
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(L"データファイル %s は大きすぎるため読み込めません。"),
                                      listPath.c_str()),
                         "", "");
            return {};
        case WholeFileRead::Unreadable:
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(
                                          L"ファイル %s が改竄されたか、破損している可能性があります。"),
                                      listPath.c_str()),
                         "", "");
            return {};
        case WholeFileRead::Missing:
        case WholeFileRead::Stopped: break;  // asked no stop: never
    }
    // Plain files only; the folder is listed, never made the current one.
    return IconFilesAmong(ListFilesWithExtension(ResolveGamePath(g_DataPath + kIconFolder), ".png"));
}

}  // namespace

std::vector<IconListEntry> ParseIconList(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != '\r') plain += c;
    std::vector<IconListEntry> entries;
    size_t start = 0;
    while (start < plain.size()) {
        size_t end = plain.find('\n', start);
        if (end == std::string::npos) end = plain.size();
        const std::string line = plain.substr(start, end - start);
        start = end + 1;
        if (line.size() <= 4) continue;
        const int number = ReadLeadingNumber(std::string_view(line).substr(4, 4));
        if (number >= 0) entries.push_back({kIconFolder + line, number});
    }
    return entries;
}

std::vector<IconListEntry> IconFilesAmong(const std::vector<std::string>& names) {
    std::vector<IconListEntry> entries;
    for (size_t digits : {3, 4})
        for (const std::string& name : names)
            if (MatchesIconPattern(name, digits))
                entries.push_back({kIconFolder + name, ReadLeadingNumber(std::string_view(name).substr(4, digits))});
    std::erase_if(entries, [](const IconListEntry& e) { return e.number < 0; });
    return entries;
}

void LoadIconList() {
    g_FontCache.Clear();
    ClearTable();
    // A later entry of a number replaces an earlier one, so each number loads its last entry
    // that gives an image, and each file is tried once however often the list names it.
    std::map<int, std::vector<const IconListEntry*>> byNumber;
    const std::vector<IconListEntry> entries = FindIcons();
    for (const IconListEntry& entry : entries) byNumber[entry.number].push_back(&entry);
    std::set<std::string> failed;
    for (const auto& [number, candidates] : byNumber) {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            const std::string& name = (*it)->fileName;
            if (failed.count(name)) continue;
            const int handle = LoadImageDivided(1, 1, nullptr, true, name);
            if (handle <= 0) {
                failed.insert(name);
                continue;
            }
            if (static_cast<int>(g_IconTable.iconHandles.size()) <= number)
                g_IconTable.iconHandles.resize(number + 1, 0);
            g_IconTable.iconHandles[number] = handle;
            GetImageSize(handle, g_IconTable.iconWidths[number], g_IconTable.iconHeights[number]);
            break;
        }
    }
}
