#include "tests/support/source_tree.h"

#include <algorithm>

namespace fs = std::filesystem;

std::vector<fs::path> ProgramSourceFolders() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(ZANT_SOURCE_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.empty() || name[0] == '.' || name == "tests") continue;
        // A build folder, also one still being configured beside the tests (its cache comes last).
        if (fs::exists(entry.path() / "CMakeCache.txt") || fs::exists(entry.path() / "CMakeFiles")) continue;
        folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<fs::path> SourceFilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}
