#include "platform/names_by_ending.h"

#include <algorithm>

#include "platform/window.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

}  // namespace

bool EndsWithIgnoringCase(const std::string& name, const std::string& ending) {
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

NamesByEnding ListNamesByEnding(const std::string& folder, const std::vector<std::string>& endings) {
    NamesByEnding listing;
    listing.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (folder.empty() || endings.empty()) return listing;
    ListingBounds bounds;
    // The start reads its folders before its window: a close (a signal) ends the read at once.
    bounds.mustStop = IsWindowClosing;
    bounds.wanted = [&endings](const std::string& name) {
        return std::any_of(endings.begin(), endings.end(),
                           [&name](const std::string& ending) { return EndsWithIgnoringCase(name, ending); });
    };
    ListGameFolder(folder, listing.entries, &bounds);
    return listing;
}

std::vector<std::string> FilesEndingIn(const NamesByEnding& listing, const std::string& ending) {
    std::vector<std::string> names;
    for (const GameFolderEntry& entry : listing.entries) {
        // A link that leads out, or to no regular file, is listed too: whoever opens it checks
        // the file it opened and refuses it.
        if ((entry.regular || (entry.link && !entry.folder)) && EndsWithIgnoringCase(entry.name, ending))
            names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}
