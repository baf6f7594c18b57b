/*
 * Lists the program's source files and blanks comments in a source text, with directives and
 * literals too depending on `blank`, while every other character keeps its position. Both listings
 * are sorted because directory iteration has no set order.
 */
#include "tests/support/source_tree.h"

#include <algorithm>
#include <cctype>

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

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Works in one pass over a copy. Each branch leaves i on the last character it consumed, since the
// loop's own ++i then moves on.
std::string CodeOnly(const std::string& source, Blank blank) {
    const bool all = blank == Blank::CommentsDirectivesAndLiterals;
    std::string code = source;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code.compare(i, 2, "//") == 0 || (all && code[i] == '#' && (i == 0 || code[i - 1] == '\n'))) {
            while (i < code.size() && code[i] != '\n') {
                // A backslash before the newline carries the comment or directive on to the next
                // line, so that newline is stepped over and the blanking goes on.
                const bool continued = code[i] == '\\' && i + 1 < code.size() && code[i + 1] == '\n';
                code[i++] = ' ';
                if (continued) ++i;
            }
        } else if (code.compare(i, 2, "/*") == 0) {
            // Without a closing mark find gives npos, and the min then makes `end` the size of the
            // text.
            const size_t end = std::min(code.find("*/", i + 2), code.size() - 2) + 2;
            for (; i < end; ++i)
                if (code[i] != '\n') code[i] = ' ';
            --i;
        } else if (code[i] == 'R' && code.compare(i + 1, 2, "\"(") == 0) {
            const size_t end = code.find(")\"", i + 3);
            // Raw text is skipped even when it is kept, so that a // inside it is not taken for a
            // comment.
            for (size_t j = i + 3; all && j < end && j < code.size(); ++j) code[j] = ' ';
            i = std::min(end, code.size()) + 1;
        } else if (code[i] == '"' ||
                   (code[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1]))))) {
            // An apostrophe after a hex digit, as in 1'000, is a digit separator and does not get
            // here.
            const char quote = code[i];
            for (++i; i < code.size() && code[i] != quote; ++i) {
                // The character after a backslash is passed over unexamined, so an escaped quote
                // does not end the literal.
                if (code[i] == '\\') {
                    if (all) code[i] = ' ';
                    ++i;
                }
                if (i < code.size() && all) code[i] = ' ';
            }
        }
    }
    return code;
}
