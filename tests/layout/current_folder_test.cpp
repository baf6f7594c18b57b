// No code of the program changes the process's current folder: the download worker and the main
// thread share it, so every path is absolute and relative game paths go through the file layer.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/source_tree.h"

namespace {

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// The names that `source` declares as std::error_code.
std::set<std::string> ErrorCodeNames(const std::string& source) {
    std::set<std::string> names;
    const std::string type = "std::error_code";
    for (size_t at = source.find(type); at != std::string::npos; at = source.find(type, at + 1)) {
        size_t begin = source.find_first_not_of(" \t", at + type.size());
        size_t end = begin;
        while (end < source.size() && IsNameChar(source[end])) ++end;
        if (begin != std::string::npos && end > begin) names.insert(source.substr(begin, end - begin));
    }
    return names;
}

// The calls in `source` that set the current folder: chdir, fchdir, and current_path with an
// argument other than an error code the same source declares.
std::vector<std::string> CurrentFolderSetters(const std::string& source) {
    const std::set<std::string> errorCodes = ErrorCodeNames(source);
    std::vector<std::string> setters;
    for (const std::string name : {"chdir", "current_path"}) {
        for (size_t at = source.find(name); at != std::string::npos; at = source.find(name, at + 1)) {
            const size_t after = at + name.size();
            const bool fchdir = name == "chdir" && at > 0 && source[at - 1] == 'f';
            if ((at > 0 && IsNameChar(source[at - 1]) && !fchdir) ||
                (after < source.size() && IsNameChar(source[after])))
                continue;
            const size_t open = source.find_first_not_of(" \t", after);
            if (open == std::string::npos || source[open] != '(') continue;
            const size_t close = source.find(')', open);
            const std::string argument = WithoutBlanks(source.substr(open + 1, close - open - 1));
            if (name == "current_path" && (argument.empty() || errorCodes.count(argument) != 0)) continue;
            setters.push_back(source.substr(at, close - at + 1));
        }
    }
    return setters;
}

TEST(CurrentFolder, TheScanFindsEverySetterAndNoGetter) {
    struct Case {
        const char* source;
        size_t setters;
    };
    const Case cases[] = {
        {"chdir(folder);", 1},
        {"if (::chdir(dir.c_str()) != 0) return;", 1},
        {"fchdir(fd);", 1},
        {"std::filesystem::current_path(ExeFolder);", 1},
        {"std::error_code ec; std::filesystem::current_path(ExeFolder, ec);", 1},
        {"fs::current_path( game );", 1},
        {"auto here = std::filesystem::current_path();", 0},
        {"std::error_code ec; auto here = std::filesystem::current_path(ec);", 0},
        {"std::error_code error; auto here = fs::current_path( error );", 0},
        {"auto here = fs::current_path(ec);", 1},  // no error code of that name: a path
        {"// the folder is never changed (no chdir)", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CurrentFolderSetters(c.source).size(), c.setters) << c.source;
}

TEST(CurrentFolder, NoProgramCodeChangesTheCurrentFolder) {
    size_t scanned = 0;
    for (const std::filesystem::path& folder : ProgramSourceFolders()) {
        for (const std::filesystem::path& file : SourceFilesBelow(folder)) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            ++scanned;
            for (const std::string& setter : CurrentFolderSetters(text.str())) ADD_FAILURE() << file << ": " << setter;
        }
    }
    EXPECT_GT(scanned, 100u) << "the program's sources were found";
}

}  // namespace
