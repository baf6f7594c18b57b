#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "i18n/message_table.h"
#include "tests/i18n/utf8_decode.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_folder.h"

namespace {

// Reads the C++ wide literal (or adjacent literals) at `pos`; false when something other than a
// literal follows or an escape is not one the messages use.
bool ReadWideLiteral(const std::string& source, size_t pos, std::string& out) {
    bool any = false;
    for (;;) {
        while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos]))) ++pos;
        if (source.compare(pos, 2, "L\"") != 0) return any;
        pos += 2;
        while (pos < source.size() && source[pos] != '"') {
            char c = source[pos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            switch (source[pos++]) {
                case 'r': out += '\r'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case '\'': out += '\''; break;
                case '?': out += '?'; break;
                default: return false;
            }
        }
        ++pos;
        any = true;
    }
}

// A caller whose literal differs from every key by one character shows "<ERROR STRING>" in
// place of its message (or its log line); this finds such literals anywhere in the program's sources.
TEST(CallerKeys, EveryLiteralPassedToTheLookupIsAKey) {
    std::set<std::wstring> keys;
    for (const MessageEntry& e : MessageTable) keys.insert(e.japanese);

    int literals = 0;
    for (const std::filesystem::path& folder : ProgramSourceFolders()) {
        for (const std::filesystem::path& file : SourceFilesBelow(folder)) {
            std::string source = ReadFileText(file);
            for (const char* call : {"TranslateMessageUtf8(", "TranslateMessageWide(", "WriteTestPlayLog("}) {
                for (size_t at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
                    std::string literal;
                    if (!ReadWideLiteral(source, at + std::strlen(call), literal)) continue;
                    ++literals;
                    size_t line = 1 + std::count(source.begin(), source.begin() + at, '\n');
                    EXPECT_TRUE(keys.count(DecodeUtf8(literal)))
                        << file.string() << ":" << line << " passes a text that is no key: " << literal;
                }
            }
        }
    }
    RecordProperty("literals", literals);
}

}  // namespace
