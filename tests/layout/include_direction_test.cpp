#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/source_tree.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The layers from the ground up: a folder includes only its own folder and lower layers. The
// decoders run in a process of their own and know nothing of the window, the game or its folders:
// they stand below the platform, which reaches them through its client of the decoder process.
// The dictionary stands on the platform, whose code-page layer turns its texts into UTF-8; the
// windows of screen/ play their sounds through sound/.
const std::map<std::string, int> kLayerOf = {
    {"decode", 0},      {"platform", 1}, {"i18n", 2},      {"core", 3},   {"data", 4},
    {"interpreter", 5}, {"world", 6},    {"sound", 7},     {"screen", 8}, {"save", 9},
    {"net", 9},         {"devtools", 9}, {"commands", 10}, {"game", 11},  {"app", 12},
};
// Programs built on the whole player: they may include any layer.
const std::set<std::string> kProgramFolders = {"bench", "fuzz", "tools", "scripts"};

struct AllowedInclude {
    const char* file;
    const char* header;
    const char* reason;
};
// The includes allowed to point up, each with its reason; none today. A lower layer that needs a
// higher one is handed the value by its caller or goes through a port the game installs.
const std::vector<AllowedInclude> kAllowed = {};

struct Include {
    std::string file;    // relative to the source tree
    std::string header;  // as written
    int line = 0;
};

// The header of a line `#include "..."`; empty for any other line.
std::string QuotedHeader(const std::string& text) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] != '#') return {};
    at = text.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || text.compare(at, 7, "include") != 0) return {};
    at = text.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || text[at] != '"') return {};
    const size_t end = text.find('"', at + 1);
    return end == std::string::npos ? std::string() : text.substr(at + 1, end - at - 1);
}

std::vector<Include> QuotedIncludes(const fs::path& file) {
    std::vector<Include> out;
    std::istringstream in(ReadFileText(file));
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::string header = QuotedHeader(text);
        if (!header.empty()) out.push_back({fs::relative(file, ZANT_SOURCE_DIR).generic_string(), header, line});
    }
    return out;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

bool IsAllowed(const Include& include) {
    for (const AllowedInclude& a : kAllowed) {
        if (include.file == a.file && include.header == a.header) return true;
    }
    return false;
}

TEST(IncludeDirection, EveryIncludePointsToTheSameOrALowerLayer) {
    int upward = 0;
    std::set<std::string> allowedSeen;
    for (const fs::path& folder : ProgramSourceFolders()) {
        const std::string name = folder.filename().string();
        if (kProgramFolders.count(name)) continue;
        const auto layer = kLayerOf.find(name);
        const std::vector<fs::path> files = SourceFilesBelow(folder);
        if (layer == kLayerOf.end()) {
            EXPECT_TRUE(files.empty()) << name << "/ holds code but has no place in the layers";
            continue;
        }
        for (const fs::path& file : files) {
            for (const Include& include : QuotedIncludes(file)) {
                const std::string target = FolderOf(include.header);
                const auto targetLayer = kLayerOf.find(target);
                if (target == name || targetLayer == kLayerOf.end()) continue;
                if (targetLayer->second < layer->second) continue;
                ++upward;
                if (IsAllowed(include)) {
                    allowedSeen.insert(include.file + " " + include.header);
                    continue;
                }
                ADD_FAILURE() << include.file << ":" << include.line << " includes \"" << include.header
                              << "\", which is not below " << name << "/";
            }
        }
    }
    // A stale entry would let a new include of the same name through unseen.
    for (const AllowedInclude& a : kAllowed) {
        EXPECT_TRUE(allowedSeen.count(std::string(a.file) + " " + a.header))
            << a.file << " no longer includes " << a.header << ": drop it from the allowed list";
    }
    std::printf("includes pointing up: %d (allowed: %zu)\n", upward, kAllowed.size());
    RecordProperty("upward_includes", upward);
}

// The decoder process's code includes only its own folder: the window, the files and the game
// are the player's, and the decoders get what they read as a descriptor.
TEST(IncludeDirection, TheDecodersIncludeOnlyTheirOwnFolder) {
    const std::vector<fs::path> files = SourceFilesBelow(fs::path(ZANT_SOURCE_DIR) / "decode");
    EXPECT_FALSE(files.empty());
    for (const fs::path& file : files)
        for (const Include& include : QuotedIncludes(file))
            EXPECT_EQ(FolderOf(include.header), "decode") << include.file << ":" << include.line;
}

// The data readers hand their failures to their callers, who show them: nothing in data/ shows
// a message box, so a loader can run where no one may be asked (a reload, a test, a fuzzer).
TEST(IncludeDirection, DataShowsNoMessageBox) {
    for (const fs::path& file : SourceFilesBelow(fs::path(ZANT_SOURCE_DIR) / "data")) {
        EXPECT_EQ(ReadFileText(file).find("ShowMessageBox"), std::string::npos) << file;
        for (const Include& include : QuotedIncludes(file)) {
            EXPECT_NE(include.header, "platform/message_box.h") << include.file << ":" << include.line;
        }
    }
}

}  // namespace
