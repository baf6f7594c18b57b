// No game path is touched by its name outside the file layer of platform/: every look at the game
// (an open, a stat, a listing, a link's text, even to explain a refusal) goes through the folder
// handle, which the kernel resolves beneath the game folder. The few names the program does touch
// are listed in by_name_files.h, each with why it is no game path. This check reads the sources,
// platform/ included, and names the line; game_path_symbols_test.cpp reads what the objects of
// the other folders call, which no spelling hides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layout/by_name_files.h"
#include "tests/support/source_tree.h"

namespace {

namespace fs = std::filesystem;

const char* const kPlayerFolders[] = {"app",      "commands", "core",   "data",        "decode",
                                      "devtools", "game",     "i18n",   "interpreter", "net",
                                      "platform", "save",     "screen", "sound",       "world"};

// The file layer: the handles, the reads and writes beneath them and the one reader of a folder.
const std::set<std::string> kFileLayer = {
    "platform/file_layer.cpp", "platform/folder_handle.cpp", "platform/folder_names.cpp",
    "platform/file_write.cpp", "platform/file_append.cpp",   "platform/remove_tree.cpp",
};

bool AllowedByName(const std::string& file) {
    for (const ByNameFile& allowed : kByNameFiles)
        if (file == allowed.file) return true;
    return false;
}

bool IsNameCharAt(const std::string& code, size_t at) { return at < code.size() && IsNameChar(code[at]); }

// The uses in `code` (comments, directives and literals blanked) that reach a file by its name:
// std::filesystem, the stream classes, by-name calls of the C library and the system, and any call
// relative to the current folder (AT_FDCWD). Calls on a descriptor (openat, fstatat ...) are not.
std::vector<std::string> ByNameUses(const std::string& code) {
    static const char* const kWords[] = {"std::filesystem",
                                         "ifstream",
                                         "ofstream",
                                         "fstream",
                                         "AT_FDCWD",
                                         "open",
                                         "fopen",
                                         "freopen",
                                         "stat",
                                         "lstat",
                                         "statx",
                                         "opendir",
                                         "scandir",
                                         "readlink",
                                         "realpath",
                                         "access",
                                         "truncate",
                                         "mkdir",
                                         "rmdir",
                                         "unlink",
                                         "rename",
                                         "chdir",
                                         "canonicalize_file_name"};
    std::vector<std::string> uses;
    for (const std::string word : kWords) {
        const bool call = IsNameChar(word.back()) && word.find("::") == std::string::npos && word != "AT_FDCWD" &&
                          word.find("stream") == std::string::npos;
        for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
            const size_t after = at + word.size();
            if ((at > 0 && IsNameChar(code[at - 1])) || IsNameCharAt(code, after)) continue;
            // A member of one of our records (`file.open(`) is none of these.
            if (at > 0 && (code[at - 1] == '.' || code[at - 1] == '>')) continue;
            if (call) {
                const size_t open = code.find_first_not_of(" \t", after);
                if (open == std::string::npos || code[open] != '(') continue;
            }
            const size_t lineStart = code.rfind('\n', at) == std::string::npos ? 0 : code.rfind('\n', at) + 1;
            const size_t lineEnd = code.find('\n', at);
            uses.push_back(code.substr(lineStart, lineEnd - lineStart));
        }
    }
    return uses;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GamePathNames, TheScanFindsEveryByNameUse) {
    struct Case {
        const char* source;
        size_t uses;
    };
    const Case cases[] = {
        {"auto kind = std::filesystem::status(place.folder, ec);", 1},
        {"namespace fs = std::filesystem;", 1},
        {"std::ifstream in(path);", 1},
        {"const int fd = ::open(path.c_str(), O_RDONLY);", 1},
        {"if (stat (path.c_str(), &info) == 0) return;", 1},
        {"DIR* d = opendir(folder.c_str());", 1},
        {"openat(AT_FDCWD, name, O_RDONLY)", 1},
        {"std::FILE* f = std::fopen(name, \"rb\");", 1},
        // Calls on a descriptor, members of our records and names that merely contain a word.
        {"const int fd = ::openat(folder, name.c_str(), O_RDONLY);", 0},
        {"fstat(fd, &info); fstatat(fd, name, &info, 0); fdopendir(fd);", 0},
        {"file.open(); OpenBeneath(path, O_RDONLY); bool opened = IsOpen(x); int stat = 0;", 0},
        {"// std::filesystem::status(path) would follow a link out", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ByNameUses(CodeOnly(c.source)).size(), c.uses) << c.source;
}

TEST(GamePathNames, NoProgramCodeTouchesAPathByNameOutsideTheFileLayer) {
    const fs::path root = ProgramSourceFolders().front().parent_path();
    std::set<std::string> allowedSeen;
    size_t scanned = 0;
    for (const char* folder : kPlayerFolders) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const fs::path& file : SourceFilesBelow(root / folder)) {
            const std::string name = fs::relative(file, root).generic_string();
            ++scanned;
            if (kFileLayer.count(name) != 0) continue;
            const std::vector<std::string> uses = ByNameUses(CodeOnly(ReadText(file)));
            if (uses.empty()) continue;
            if (AllowedByName(name)) {
                allowedSeen.insert(name);
                continue;
            }
            for (const std::string& use : uses) ADD_FAILURE() << name << ": " << use;
        }
    }
    EXPECT_GT(scanned, 100u) << "the program's sources were found";
    for (const ByNameFile& allowed : kByNameFiles)
        EXPECT_EQ(allowedSeen.count(allowed.file), 1u)
            << allowed.file << " is allowed (" << allowed.reason << ") but touches no name: a stale entry";
    for (const std::string& file : kFileLayer) EXPECT_TRUE(fs::exists(root / file)) << file;
}

}  // namespace
