// Every test that compares a frame with a stored reference picture is drawn again by the GPU form:
// tests/gpu_reference_tests.txt names it, alone or by its suite ("Suite.*"), and names nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

constexpr const char* kCompare = "ExpectImageMatchesReference";

// Whether `code` calls `name` (the name, then an opening bracket).
bool Calls(const std::string& code, const std::string& name) {
    // The search goes on one character after a rejected hit, so an earlier lookalike does not hide
    // a real call. For `Draw` in `MyDraw(); Draw (x)`, the first hit has a name character before
    // it and is passed over; the second is followed by a blank and a bracket, and counts.
    for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
        if (at > 0 && IsNameChar(code[at - 1])) continue;
        size_t after = at + name.size();
        while (after < code.size() && std::isspace(static_cast<unsigned char>(code[after]))) ++after;
        if (after < code.size() && code[after] == '(') return true;
    }
    return false;
}

// A function or a test with its body.
struct Definition {
    std::string name;  // the function's, or "Suite.Test"
    bool test = false;
    std::string body;
};

// The definitions of `code` (comments, directives and literals blanked): every block whose head ends in a bracketed
// list after a name that is no statement keyword.
std::vector<Definition> Definitions(const std::string& code) {
    // A block such as `if (x) {` has the same shape as a function's head, so these names are
    // turned away. `else {` and `do {` need no entry: no closing bracket stands before their
    // brace.
    static const std::set<std::string> kKeywords = {"if", "for", "while", "switch", "catch", "return"};
    std::vector<Definition> found;
    // Each opening brace is tried, nested ones too, so functions inside a namespace or a class are
    // found although the outer block is no definition itself.
    for (size_t open = code.find('{'); open != std::string::npos; open = code.find('{', open + 1)) {
        size_t end = open;
        while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
        // The words are taken off from the brace backwards: in `f() const override {` first
        // `override` goes, then `const`, and `end` is left just behind the closing bracket.
        for (const char* tail : {"override", "const", "noexcept"}) {
            const std::string word = tail;
            if (end >= word.size() && code.compare(end - word.size(), word.size(), word) == 0) end -= word.size();
            while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
        }
        if (end == 0 || code[end - 1] != ')') continue;
        // Walks back to the bracket that opens the list, counting nested pairs. For `f(g(1))` the
        // depth runs 1, 2, 1, 0 and stops at the bracket after `f`, not the one after `g`.
        int depth = 0;
        size_t bracket = end;
        while (bracket > 0) {
            const char c = code[--bracket];
            depth += c == ')' ? 1 : c == '(' ? -1 : 0;
            if (depth == 0) break;
        }
        size_t nameEnd = bracket;
        while (nameEnd > 0 && std::isspace(static_cast<unsigned char>(code[nameEnd - 1]))) --nameEnd;
        size_t nameStart = nameEnd;
        while (nameStart > 0 && IsNameChar(code[nameStart - 1])) --nameStart;
        const std::string name = code.substr(nameStart, nameEnd - nameStart);
        // A lambda `[](int x) {` has `]` before its list and so an empty name. It is no definition
        // of its own, but its text stays in the body of the function around it.
        if (name.empty() || kKeywords.count(name)) continue;
        size_t close = open;
        // Counts braces to the one that closes the body. If none does, the body runs to the end of
        // the code.
        for (int braces = 0; close < code.size(); ++close) {
            braces += code[close] == '{' ? 1 : code[close] == '}' ? -1 : 0;
            if (braces == 0) break;
        }
        Definition definition{name, false, code.substr(open, close - open)};
        // A test macro reads like a function called TEST, so its real name comes from the
        // arguments. `end` is one past the closing bracket, hence the 2: `TEST(A, B)` has
        // `bracket` 4 and `end` 10, which gives the four characters `A, B` and the name `A.B`.
        if (name == "TEST" || name == "TEST_F" || name == "TEST_P") {
            std::string arguments = code.substr(bracket + 1, end - bracket - 2);
            std::string suite, test;
            std::istringstream parts(arguments);
            std::getline(parts, suite, ',');
            std::getline(parts, test);
            auto trim = [](std::string text) {
                const size_t first = text.find_first_not_of(" \t\n");
                return first == std::string::npos ? std::string()
                                                  : text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
            };
            definition.name = trim(suite) + "." + trim(test);
            definition.test = true;
        }
        found.push_back(std::move(definition));
    }
    return found;
}

struct SourceFile {
    std::string code;
    std::vector<Definition> definitions;
    std::set<std::string> sees;  // itself and the test headers it includes, directly or not
};

// The sources of tests/ by path below the source tree ("tests/screen/text_fixture.h").
std::map<std::string, SourceFile> TestSources() {
    std::map<std::string, SourceFile> files;
    // Filled for all files before any `sees` is worked out, since a header may come later in the
    // order than the file including it. The paths start with `tests/`, the same form as the keys
    // of `files`.
    std::map<std::string, std::set<std::string>> includes;
    for (const fs::path& path : SourceFilesBelow(fs::path(ZANT_SOURCE_DIR) / "tests")) {
        const std::string name = path.lexically_relative(ZANT_SOURCE_DIR).string();
        const std::string text = ReadFileText(path);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("#include \"tests/", 0) == 0) includes[name].insert(line.substr(10, line.rfind('"') - 10));
        SourceFile& file = files[name];
        // The includes are taken from the raw text above, because directives and literals are
        // blanked here.
        file.code = CodeOnly(text);
        file.definitions = Definitions(file.code);
    }
    for (auto& [name, file] : files) {
        std::vector<std::string> pending{name};
        while (!pending.empty()) {
            const std::string next = pending.back();
            pending.pop_back();
            // `sees` doubles as the list of visited files, so headers that include each other, or
            // are reached by two ways, are followed once.
            if (!file.sees.insert(next).second) continue;
            for (const std::string& header : includes[next]) pending.push_back(header);
        }
    }
    return files;
}

// The tests that compare with a reference picture, themselves or through helpers they see.
std::set<std::string> ReferenceTests(const std::map<std::string, SourceFile>& files) {
    // The file is part of the key because two files may have helpers of the same name; a call
    // counts only if the caller's file sees the helper's.
    std::set<std::pair<std::string, std::string>> helpers;  // (file, function)
    auto comparesIn = [&](const std::string& file, const std::string& body) {
        if (Calls(body, kCompare)) return true;
        for (const auto& [where, helper] : helpers)
            if (files.at(file).sees.count(where) && Calls(body, helper)) return true;
        return false;
    };
    // Repeats until a pass adds nothing, since a helper may call another that is found later. If
    // `A` calls `B` and `B` compares, `B` is added first and `A` at the latest in the next pass.
    // The set only grows and the definitions are finite, so it ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, file] : files)
            for (const Definition& d : file.definitions)
                if (!d.test && !helpers.count({name, d.name}) && comparesIn(name, d.body)) {
                    helpers.insert({name, d.name});
                    grew = true;
                }
    }
    std::set<std::string> tests;
    for (const auto& [name, file] : files)
        for (const Definition& d : file.definitions)
            if (d.test && comparesIn(name, d.body)) tests.insert(d.name);
    return tests;
}

TEST(GpuReferenceList, NamesEveryTestComparingWithAStoredPicture) {
    const std::map<std::string, SourceFile> files = TestSources();
    std::set<std::string> listed;
    std::istringstream list(ReadFileText(fs::path(ZANT_SOURCE_DIR) / "tests" / "gpu_reference_tests.txt"));
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) listed.insert(line);
    const std::set<std::string> reference = ReferenceTests(files);
    // Without this floor, a search that found nothing would let the loop below pass with no checks
    // made.
    EXPECT_GT(reference.size(), 20u) << "the search for reference tests finds too few";
    for (const std::string& test : reference) {
        const std::string suite = test.substr(0, test.find('.'));
        EXPECT_TRUE(listed.count(test) || listed.count(suite + ".*"))
            << test << " compares with a stored picture but is missing from tests/gpu_reference_tests.txt";
    }
    // The other direction: a test `A.B` adds both `A.B` and `A.*`, so an entry left over from a
    // renamed or removed test matches neither.
    std::set<std::string> known;
    for (const auto& [name, file] : files)
        for (const Definition& d : file.definitions)
            if (d.test) known.insert(d.name), known.insert(d.name.substr(0, d.name.find('.')) + ".*");
    for (const std::string& entry : listed) EXPECT_TRUE(known.count(entry)) << entry << " names no test";
}

}  // namespace
