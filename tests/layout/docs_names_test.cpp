// The docs name only what exists: every back-quoted path in README.md and docs/architecture.md is
// a file or folder of the tree, every back-quoted code name a word of the sources, and the list of
// ports in docs/architecture.md names every function-pointer global outside platform/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "interpreter/interpreter_state.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Placeholders the how-tos write in place of a real name.
const std::set<std::string> kPlaceholderNames = {"CmdX", "kCodeX", "GAME_FOLDER", "DATA_FOLDER"};

// The back-quoted spans of a Markdown text, fenced blocks left out.
std::vector<std::string> QuotedSpans(const std::string& markdown) {
    std::vector<std::string> spans;
    bool fenced = false;
    size_t start = 0;
    while (start < markdown.size()) {
        size_t end = markdown.find('\n', start);
        if (end == std::string::npos) end = markdown.size();
        const std::string line = markdown.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 3, "```") == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        for (size_t open = line.find('`'); open != std::string::npos;) {
            const size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            spans.push_back(line.substr(open + 1, close - open - 1));
            open = line.find('`', close + 1);
        }
    }
    return spans;
}

enum class SpanKind { Other, Path, Name };

// What a back-quoted span stands for. A path has a folder or a file extension; a name is a code
// identifier (`Foo`, `g_Bar`, `Foo::Bar`, `kBaz`, `a.b.Call()`), less its call's arguments.
// Commands, options, settings (`X=1`), text codes (`\pic`, `<CUT/...>`), paths outside the tree
// (`../Data`, build outputs) and plain lower-case words (`dev`, `static`) are neither.
SpanKind KindOf(const std::string& span, std::string& subject) {
    static const std::regex call(R"(^([A-Za-z_][A-Za-z0-9_]*(?:(?:::|\.)[A-Za-z_][A-Za-z0-9_]*)*)\(.*\)$)");
    static const std::regex name(R"(^[A-Za-z_][A-Za-z0-9_]*(?:(?:::|\.)[A-Za-z_][A-Za-z0-9_]*)*$)");
    static const std::regex path(R"(^[A-Za-z0-9_.*<>/-]+$)");
    static const std::regex extension(R"(\.(h|cpp|md|json|txt|cmake|png|conf)$)");
    std::smatch match;
    if (std::regex_match(span, match, call)) {
        subject = match[1];
        return SpanKind::Name;
    }
    if (span.empty() || span[0] == '\\' || span[0] == '<' || span[0] == '-' || span.rfind("./", 0) == 0 ||
        span.rfind("../", 0) == 0 || span.rfind("build", 0) == 0)
        return SpanKind::Other;
    const bool dotFile = span[0] == '.' && span.find('/') == std::string::npos;
    if (std::regex_match(span, path) &&
        (span.find('/') != std::string::npos || std::regex_search(span, extension) || dotFile)) {
        subject = span;
        return SpanKind::Path;
    }
    if (!std::regex_match(span, name)) return SpanKind::Other;
    subject = span;
    return SpanKind::Name;
}

// `pattern` as an expression, `*` standing for any characters but '/' and `<...>` for a placeholder.
std::regex GlobExpression(const std::string& pattern) {
    std::string expression;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*') {
            expression += "[^/]*";
        } else if (c == '<') {
            expression += "[^/]+";
            i = std::min(pattern.find('>', i), pattern.size());
        } else {
            if (!IsNameChar(c)) expression += '\\';
            expression += c;
        }
    }
    return std::regex(expression);
}

// The tree's files and folders relative to its top (folders end in '/'), build folders and hidden
// ones left out.
std::vector<std::string> TreeEntries(const fs::path& top) {
    std::vector<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() &&
            (name[0] == '.' || fs::exists(it->path() / "CMakeCache.txt") || fs::exists(it->path() / "CMakeFiles"))) {
            it.disable_recursion_pending();
            continue;
        }
        entries.push_back(fs::relative(it->path(), top).generic_string() + (it->is_directory() ? "/" : ""));
    }
    return entries;
}

// Whether `path` names an entry: a path with a folder from the top, a bare file name anywhere.
bool PathExists(const std::string& path, const std::vector<std::string>& entries) {
    const bool bare = path.find('/') == std::string::npos;
    const bool wildcards = path.find_first_of("*<") != std::string::npos;
    const std::regex expression = GlobExpression(wildcards ? path : std::string());
    for (const std::string& entry : entries) {
        std::string candidate = entry;
        if (!path.empty() && path.back() != '/' && !candidate.empty() && candidate.back() == '/') candidate.pop_back();
        if (bare) candidate = candidate.substr(candidate.rfind('/', candidate.size() - 2) + 1);
        if (candidate == path || (wildcards && std::regex_match(candidate, expression))) return true;
    }
    return false;
}

// A script's or a build file's text with its '#' comments blanked.
std::string WithoutHashComments(const std::string& text) {
    std::string kept = text;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] != '#' || (i > 0 && !std::isspace(static_cast<unsigned char>(kept[i - 1])))) continue;
        for (; i < kept.size() && kept[i] != '\n'; ++i) kept[i] = ' ';
    }
    return kept;
}

// Every word of the program's code and build files, their comments left out: what a back-quoted name is looked up in.
std::set<std::string> SourceWords(const std::vector<std::string>& entries, const fs::path& top) {
    static const std::regex scanned(R"((\.(h|cpp|cmake|json|txt|sh)|^scripts/[^/.]+)$)");
    std::set<std::string> words;
    for (const std::string& entry : entries) {
        // This file spells doc names out in its cases: it would hide a stale one.
        if (!std::regex_search(entry, scanned) || entry == "tests/layout/docs_names_test.cpp") continue;
        const std::string source = ReadFileText(top / entry);
        const bool cpp = entry.ends_with(".h") || entry.ends_with(".cpp");
        const std::string text = cpp ? CodeOnly(source, Blank::Comments) : WithoutHashComments(source);
        for (size_t at = 0; at < text.size();) {
            if (!IsNameChar(text[at])) {
                ++at;
                continue;
            }
            size_t end = at;
            while (end < text.size() && (IsNameChar(text[end]) || text.compare(end, 2, "::") == 0))
                end += text.compare(end, 2, "::") == 0 ? 2 : 1;
            // A qualified name counts whole and in every run of its parts: `A::B::C` holds `A::B`.
            const std::string word = text.substr(at, end - at);
            for (size_t first = 0; first != std::string::npos;) {
                for (size_t last = word.find("::", first); last != std::string::npos; last = word.find("::", last + 2))
                    words.insert(word.substr(first, last - first));
                words.insert(word.substr(first));
                first = word.find("::", first);
                if (first != std::string::npos) first += 2;
            }
            at = end;
        }
    }
    return words;
}

// A qualified name (`A::B`) must stand so in the sources; of a member chain (`a.b.Call`) each
// part that looks like code (a capital, a digit or an underscore; `page` and `commands` do not).
std::vector<std::string> WordsToFind(const std::string& name) {
    if (name.find("::") != std::string::npos) return {name};
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t dot = name.find('.');; dot = name.find('.', start)) {
        const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (std::any_of(part.begin(), part.end(), [](char c) { return !std::islower(static_cast<unsigned char>(c)); }))
            words.push_back(part);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return words;
}

// The tokens of code: names, "::", and single characters; blanks go.
std::vector<std::string> Tokens(const std::string& code) {
    std::vector<std::string> tokens;
    for (size_t at = 0; at < code.size();) {
        size_t end = at + 1;
        if (IsNameChar(code[at])) {
            while (end < code.size() && IsNameChar(code[end])) ++end;
        } else if (code.compare(at, 2, "::") == 0) {
            end = at + 2;
        } else if (std::isspace(static_cast<unsigned char>(code[at]))) {
            ++at;
            continue;
        }
        tokens.push_back(code.substr(at, end - at));
        at = end;
    }
    return tokens;
}

using TokenSpan = std::span<const std::string>;

bool IsName(const std::string& token) { return !token.empty() && IsNameChar(token[0]) && !std::isdigit(token[0]); }

// Where `( * name ) (` starts in `tokens` at bracket depth 0, a pointer to a function named
// `name`; `( * ) (` matches too (an unnamed one, as in an alias). -1 for none.
ptrdiff_t PointerDeclarator(TokenSpan tokens, bool named) {
    int depth = 0;
    const size_t length = named ? 5 : 4;
    for (size_t i = 0; i + length <= tokens.size(); ++i) {
        if (depth == 0 && tokens[i] == "(" && tokens[i + 1] == "*" && (!named || IsName(tokens[i + 2])) &&
            tokens[i + length - 2] == ")" && tokens[i + length - 1] == "(")
            return static_cast<ptrdiff_t>(i);
        depth += tokens[i] == "(" ? 1 : tokens[i] == ")" ? -1 : 0;
    }
    return -1;
}

// The types that hold something callable, each with whether it is an interface (a class with a
// pure virtual function, reached only through a pointer or a reference).
using CallableTypes = std::map<std::string, bool>;

// Whether a record's body declares a pure virtual function (`virtual ... = 0;`).
bool IsAbstract(TokenSpan body) {
    size_t statement = 0;
    for (size_t i = 0; i + 2 < body.size(); ++i) {
        if (body[i] == ";" || body[i] == "{" || body[i] == "}") statement = i + 1;
        const auto first = body.begin() + static_cast<ptrdiff_t>(statement);
        if (body[i] == "=" && body[i + 1] == "0" && body[i + 2] == ";" &&
            std::find(first, body.begin() + static_cast<ptrdiff_t>(i), "virtual") !=
                body.begin() + static_cast<ptrdiff_t>(i))
            return true;
    }
    return false;
}

// Whether `tokens` (a type, or a record's body) hold something callable: a function pointer, a
// std::function or a type that holds one.
bool HoldsCallable(TokenSpan tokens, const CallableTypes& callableTypes) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "(" && i + 3 < tokens.size() && tokens[i + 1] == "*" &&
            (tokens[i + 2] == ")" || (IsName(tokens[i + 2]) && tokens[i + 3] == ")")))
            return true;
        if (tokens[i] == "function" && i >= 2 && tokens[i - 1] == "::" && tokens[i - 2] == "std") return true;
        if (callableTypes.count(tokens[i])) return true;
    }
    return false;
}

// The end of the bracketed run that `tokens[open]` opens.
size_t ClosingBracket(TokenSpan tokens, size_t open) {
    const std::string opening = tokens[open], closing = opening == "{" ? "}" : ")";
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        depth += tokens[i] == opening ? 1 : tokens[i] == closing ? -1 : 0;
        if (depth == 0) return i;
    }
    return tokens.size();
}

std::set<std::string> CallableGlobals(TokenSpan tokens, const CallableTypes& callableTypes);

// Adds to `callableTypes` the types of `tokens` that hold something callable: function-pointer and
// std::function aliases, and structs or classes with a data member of such a type (a method that
// takes a callable makes none).
void AddCallableTypes(TokenSpan tokens, CallableTypes& callableTypes) {
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        if ((tokens[i] == "using" || tokens[i] == "typedef") && IsName(tokens[i + 1])) {
            size_t end = i;
            while (end < tokens.size() && tokens[end] != ";") ++end;
            const TokenSpan type = tokens.subspan(i + 1, end - i - 1);
            if (tokens[i] == "typedef") {
                const ptrdiff_t at = PointerDeclarator(type, true);
                if (at >= 0) callableTypes.emplace(type[at + 2], false);
            } else if (tokens[i + 2] == "=" && HoldsCallable(type.subspan(2), callableTypes)) {
                callableTypes.emplace(tokens[i + 1], false);
            }
        } else if ((tokens[i] == "struct" || tokens[i] == "class") && IsName(tokens[i + 1]) &&
                   (i == 0 || tokens[i - 1] != "enum")) {
            size_t open = i + 2;
            while (open < tokens.size() && tokens[open] != "{" && tokens[open] != ";" && tokens[open] != "(" &&
                   tokens[open] != ")" && tokens[open] != ">" && tokens[open] != ",")
                ++open;
            if (open >= tokens.size() || tokens[open] != "{") continue;
            const size_t close = ClosingBracket(tokens, open);
            const TokenSpan body = tokens.subspan(open + 1, close - open - 1);
            if (IsAbstract(body)) callableTypes[tokens[i + 1]] = true;
            else if (!CallableGlobals(body, callableTypes).empty()) callableTypes.emplace(tokens[i + 1], false);
        }
    }
}

// The name of the callable variable a namespace-scope statement declares; empty for anything else
// (a type, a function, a constant, a variable holding nothing callable).
std::string CallableVariable(TokenSpan statement, const CallableTypes& callableTypes) {
    static const std::set<std::string> specifiers = {"extern", "static", "inline", "thread_local"};
    static const std::set<std::string> skipped = {"using",     "typedef", "template", "static_assert", "friend",
                                                  "namespace", "enum",    "struct",   "class",         "union",
                                                  "constexpr", "const",   "return"};
    if (statement.size() > 1 && statement[1] == ":" &&
        (statement[0] == "public" || statement[0] == "private" || statement[0] == "protected"))
        statement = statement.subspan(2);
    while (!statement.empty() && specifiers.count(statement[0])) statement = statement.subspan(1);
    if (statement.empty() || skipped.count(statement[0])) return {};
    // The initialiser goes: what is declared stands before it.
    for (size_t i = 0, depth = 0; i < statement.size(); ++i) {
        if (statement[i] == "(") ++depth;
        if (statement[i] == ")") --depth;
        if (depth == 0 && (statement[i] == "=" || statement[i] == "{")) {
            statement = statement.first(i);
            break;
        }
    }
    const ptrdiff_t pointer = PointerDeclarator(statement, true);
    if (pointer >= 0) return statement[pointer + 2];
    // A function ends in its parameters (or their qualifiers); a variable in its name or array size.
    size_t last = statement.size();
    while (last > 0 && statement[last - 1] == "]") {
        while (last > 0 && statement[last - 1] != "[") --last;
        --last;
    }
    if (last < 2 || !IsName(statement[last - 1])) return {};
    // A pointer to a record that holds callables is no table of them; a pointer to an interface is
    // a port written with virtual functions.
    if (statement[last - 2] == "*") {
        const auto pointee = last > 2 ? callableTypes.find(statement[last - 3]) : callableTypes.end();
        return pointee != callableTypes.end() && pointee->second ? statement[last - 1] : std::string();
    }
    return HoldsCallable(statement.first(last - 1), callableTypes) ? statement[last - 1] : std::string();
}

// The mutable namespace-scope variables of `tokens` that hold something callable (the ports); of
// a record's body, its data members that do.
std::set<std::string> CallableGlobals(TokenSpan tokens, const CallableTypes& callableTypes) {
    std::set<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token == ";") {
            const std::string name = CallableVariable(tokens.subspan(start, i - start), callableTypes);
            if (!name.empty()) names.insert(name);
            start = i + 1;
        } else if (token == "}") {
            start = i + 1;  // a namespace ends
        } else if (token == "{") {
            const TokenSpan before = tokens.subspan(start, i - start);
            const bool opensNamespace = (!before.empty() && (before[0] == "namespace" || before[0] == "extern")) ||
                                        (before.size() > 1 && before[0] == "inline" && before[1] == "namespace");
            if (opensNamespace) {
                start = i + 1;
                continue;
            }
            const bool opensType = std::any_of(before.begin(), before.end(), [](const std::string& t) {
                return t == "struct" || t == "class" || t == "union" || t == "enum";
            });
            const bool initialiser = !opensType && (std::find(before.begin(), before.end(), "=") != before.end() ||
                                                    (!before.empty() && before.back() != ")" &&
                                                     std::find(before.begin(), before.end(), "(") == before.end()));
            i = ClosingBracket(tokens, i);
            // A type's or a function's body: what follows starts afresh (after a type's own ';').
            if (!initialiser) start = i + 1;
        }
    }
    return names;
}

// The back-quoted names of the list of ports in docs/architecture.md.
std::set<std::string> PortListNames(const std::string& architecture) {
    const size_t start = architecture.find("\n## Ports");
    const size_t end = architecture.find("\n## ", start + 1);
    if (start == std::string::npos) return {};
    const std::vector<std::string> spans = QuotedSpans(architecture.substr(start, end - start));
    return {spans.begin(), spans.end()};
}

TEST(DocsNames, SpansAreSortedIntoPathsNamesAndProse) {
    struct Case {
        const char* span;
        SpanKind kind;
        const char* subject;
    };
    // clang-format off
    const Case cases[] = {
        {"world/event_run.cpp",         SpanKind::Path,  "world/event_run.cpp"},
        {"tests/<folder>/*.cpp",        SpanKind::Path,  "tests/<folder>/*.cpp"},
        {"cmd_*.cpp",                   SpanKind::Path,  "cmd_*.cpp"},
        {".clang-tidy",                 SpanKind::Path,  ".clang-tidy"},
        {"app/",                        SpanKind::Path,  "app/"},
        {"EventInterpreter::Run",       SpanKind::Name,  "EventInterpreter::Run"},
        {"g_InterpreterState.mainInterpreter.Run()",     SpanKind::Name,  "g_InterpreterState.mainInterpreter.Run"},
        {"WriteSaveFile(SaveWriteMode::SaveCommand, ...)", SpanKind::Name, "WriteSaveFile"},
        {"kCommandAgain",               SpanKind::Name,  "kCommandAgain"},
        {"dev",                         SpanKind::Name,  "dev"},
        {"ZANT_FUZZ=ON",                SpanKind::Other, ""},
        {"cmake --preset dev",          SpanKind::Other, ""},
        {"\\pic",                       SpanKind::Other, ""},
        {"<CUT/...>",                   SpanKind::Other, ""},
        {"../Shared/Data",              SpanKind::Other, ""},
        {"build-test/test-logs/",       SpanKind::Other, ""},
        {"fluid-soundfont-gm",          SpanKind::Other, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string subject;
        EXPECT_EQ(KindOf(c.span, subject), c.kind) << c.span;
        if (c.kind != SpanKind::Other) {
            EXPECT_EQ(subject, c.subject) << c.span;
        }
    }
    EXPECT_EQ(WordsToFind("page.commands.List"), std::vector<std::string>{"List"});
    EXPECT_EQ(WordsToFind("dev"), std::vector<std::string>{});
}

TEST(DocsNames, PathsMatchTheTreeWithTheirWildcards) {
    const std::vector<std::string> entries = {
        "tests/", "tests/save/", "tests/save/a_test.cpp", "commands/", "commands/cmd_picture.cpp", ".clang-format"};
    for (const char* path : {"tests/<folder>/*.cpp", "cmd_*.cpp", "commands/", "tests/save", ".clang-format",
                             "cmd_picture.cpp", "tests/save/"})
        EXPECT_TRUE(PathExists(path, entries)) << path;
    for (const char* path : {"tests/<folder>/*.h", "commands/cmd_text.cpp", "save/", "picture.cpp", "a_test.h"})
        EXPECT_FALSE(PathExists(path, entries)) << path;
}

TEST(DocsNames, ANameLeftOnlyInACommentIsNoSourceWord) {
    const TempFolder tree;
    WriteFileText(tree.path() / "a.cpp",
                  "// g_Stale was here\n/* kOld */ int g_Real = 1;\n"
                  "const char* kUrl = \"http://x\"; int g_After; // g_Trailing\n#define ZANT_MACRO 1\n");
    WriteFileText(tree.path() / "b.sh", "# StaleStep\nrun_step() { echo \"$#\"; }  # OldStep\n");
    const std::set<std::string> words = SourceWords({"a.cpp", "b.sh"}, tree.path());
    for (const char* word : {"g_Real", "kUrl", "g_After", "ZANT_MACRO", "run_step"})
        EXPECT_TRUE(words.count(word)) << word;
    for (const char* word : {"g_Stale", "kOld", "g_Trailing", "StaleStep", "OldStep"})
        EXPECT_FALSE(words.count(word)) << word;
}

TEST(DocsNames, EveryQuotedPathAndNameOfTheDocsExists) {
    const fs::path top = ZANT_SOURCE_DIR;
    const std::vector<std::string> entries = TreeEntries(top);
    const std::set<std::string> words = SourceWords(entries, top);
    ASSERT_GT(words.size(), 5000u) << "the sources were read";
    for (const char* doc : {"README.md", "docs/architecture.md"}) {
        for (const std::string& span : QuotedSpans(ReadFileText(top / doc))) {
            std::string subject;
            const SpanKind kind = KindOf(span, subject);
            if (kind == SpanKind::Path) {
                EXPECT_TRUE(PathExists(subject, entries)) << doc << " names `" << span << "`, which is not in the tree";
            } else if (kind == SpanKind::Name && !kPlaceholderNames.count(subject)) {
                for (const std::string& word : WordsToFind(subject))
                    EXPECT_TRUE(words.count(word))
                        << doc << " names `" << span << "`: no " << word << " in the sources";
            }
        }
    }
}

}  // namespace

namespace {

TEST(DocsNames, TheScanFindsEveryCallableGlobalAndNothingElse) {
    struct Case {
        const char* source;
        std::set<std::string> globals;
    };
    const char* types =
        "struct Hooks { void (*step)() = nullptr; };\n"
        "struct Plain { int x; };\n"
        "using Handler = int (*)(int);\n"
        "struct Row { int code; Handler handler; };\n"
        "struct Clock { std::function<int()> now; };\n"
        "class Renderer { public: virtual ~Renderer() = default; virtual void Draw() = 0; };\n"
        "class Shape { public: virtual int Area() const { return 0; } };\n";
    // clang-format off
    const Case cases[] = {
        {"extern void (*g_Step)();",                                  {"g_Step"}},
        {"int (*g_Clock)() = GetMilliseconds;",                       {"g_Clock"}},
        {"namespace { Hooks g_Hooks; }",                              {"g_Hooks"}},
        {"extern Hooks g_Hooks;",                                     {"g_Hooks"}},
        {"std::array<Row, 1u << 10> g_Index{};",                      {"g_Index"}},
        {"std::function<void()> g_Done = [] { Run(); };",             {"g_Done"}},
        {"Clock g_Clock{Now};",                                       {"g_Clock"}},
        {"void Install(void (*hook)());",                             {}},
        {"Hooks MakeHooks();",                                        {}},
        {"void Run(Hooks& hooks) { Hooks local; static Hooks kept; }", {}},
        {"constexpr Row kRows[] = {{1, nullptr}};",                   {}},
        {"const Hooks kHooks{};",                                     {}},
        {"Plain g_Plain;",                                            {}},
        {"Clock* g_Current = nullptr;",                               {}},
        {"Renderer* g_Renderer = nullptr;",                           {"g_Renderer"}},
        {"std::unique_ptr<Renderer> g_Owned;",                        {"g_Owned"}},
        {"struct Table { Renderer* draw; }; Table g_Table;",          {"g_Table"}},
        {"Shape* g_Shape = nullptr;",                                 {}},
        {"struct Holder { Hooks hooks; };",                           {}},
        {"// Hooks g_Commented;\n/* Hooks g_Block; */",               {}},
        {"const char* kText = \"Hooks g_Quoted;\";",                  {}},
        {"namespace a { namespace b { Hooks g_Deep; } }",             {"g_Deep"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        CallableTypes callableTypes;
        const std::vector<std::string> tokens = Tokens(CodeOnly(std::string(types) + c.source));
        AddCallableTypes(tokens, callableTypes);
        AddCallableTypes(tokens, callableTypes);
        EXPECT_EQ(CallableGlobals(tokens, callableTypes), c.globals) << c.source;
    }
}

TEST(DocsNames, ThePortListNamesEveryCallableGlobalOutsidePlatform) {
    const fs::path top = ZANT_SOURCE_DIR;
    std::vector<std::pair<fs::path, std::vector<std::string>>> codes;
    CallableTypes callableTypes;
    for (const fs::path& folder : ProgramSourceFolders())
        for (const fs::path& file : SourceFilesBelow(folder))
            codes.emplace_back(file, Tokens(CodeOnly(ReadFileText(file))));
    // A record may hold a record that holds a callable: a few rounds settle them.
    for (int round = 0; round < 3; ++round)
        for (const auto& [file, code] : codes) AddCallableTypes(code, callableTypes);
    const std::set<std::string> listed = PortListNames(ReadFileText(top / "docs/architecture.md"));
    ASSERT_FALSE(listed.empty()) << "docs/architecture.md has a section \"## Ports\"";
    std::map<std::string, std::string> found;  // a port by the first file declaring it
    for (const auto& [file, code] : codes) {
        const std::string folder = fs::relative(file, top).begin()->string();
        if (folder == "platform" || folder == "bench" || folder == "fuzz") continue;
        for (const std::string& name : CallableGlobals(code, callableTypes))
            found.emplace(name, fs::relative(file, top).generic_string());
    }
    for (const auto& [name, file] : found)
        EXPECT_TRUE(listed.count(name)) << file << ": the port " << name
                                        << " is missing from the list of ports in docs/architecture.md";
    EXPECT_GT(found.size(), 5u) << "the scan found the ports";
}

}  // namespace
